#include "platform/maxsdk/Primitive.h"

#include <map>
#include <string>

#include "platform/maxsdk/CharStream.h"

namespace {

// Made on first use, so it exists before any library's statics publish into it and
// outlives them: it is destroyed after everything constructed after it.
std::map<std::string, Function*>& globalFunctions() {
  static std::map<std::string, Function*> table;
  return table;
}

class CallNeedsFunctionError : public MAXScriptException {
 public:
  void sprin1(CharStream* stream) const override {
    stream->puts("Type error: Call needs function or class, got: ");
    undefined.sprin1(stream);
  }
};

}  // namespace

Function::~Function() = default;

Primitive::Primitive(const char* name, PrimitiveBody body, short flags) : Function(name), body_(body) {
  (void)flags;
  // A later definition of a name hides the earlier one, as a script global would.
  globalFunctions()[name] = this;
}

Primitive::~Primitive() {
  auto& table = globalFunctions();
  const auto it = table.find(name);
  if (it != table.end() && it->second == this) table.erase(it);
}

Function* findGlobalFunction(const char* name) {
  const auto& table = globalFunctions();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

Value* callGlobalFunction(const char* name, Value** arg_list, int count) {
  try {
    Function* function = findGlobalFunction(name);
    if (!function) throw CallNeedsFunctionError();
    return function->apply(arg_list, count);
  } catch (const MAXScriptException& error) {
    CharStream* out = thread_locals().current_stdout;
    out->puts("-- ");
    error.sprin1(out);
    out->puts("\n");
    return nullptr;
  }
}

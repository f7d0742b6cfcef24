// A host that loads orlek as the modelling tool does (dlopen, then its entry
// points by name) and runs the functions it publishes from script lines such as
//   findIndexOfFloats #(1.0, 2.0, 3.0)
// through the script engine's call, reading what the listener shows.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/maxsdk/CharStream.h"
#include "platform/com/Module.h"
#include "platform/maxsdk/PluginEntry.h"
#include "platform/maxsdk/Primitive.h"
#include "platform/maxsdk/Value.h"

namespace {

// The library stays loaded while one of these is alive; it unloads with the last.
class LoadedPlugin {
 public:
  LoadedPlugin() : handle_(dlopen(ORLEK_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) ADD_FAILURE() << dlerror();
  }
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  void* symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }
  template <class Fn>
  Fn entry(const char* name) const {
    return reinterpret_cast<Fn>(symbol(name));
  }

 private:
  void* handle_;
};

// Reads a call as a script writes it: a function name, then its arguments
// (integers, floats, #(...) arrays, undefined, true, false), or "name()" for none.
class CallReader {
 public:
  explicit CallReader(const std::string& text) : text_(text) {}

  std::string name() {
    skipSpace();
    const size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
    return text_.substr(start, at_ - start);
  }

  // The arguments, made on the value stack.
  std::vector<Value*> arguments() {
    std::vector<Value*> args;
    if (take("()")) return args;
    while (skipSpace(), at_ < text_.size()) args.push_back(value());
    return args;
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  bool take(const char* word) {
    skipSpace();
    if (text_.compare(at_, std::strlen(word), word) != 0) return false;
    at_ += std::strlen(word);
    return true;
  }
  Value* value() {
    if (take("#(")) {
      Array* array = Collectable::stack_alloc<Array>();
      if (take(")")) return array;
      do array->append(value());
      while (take(","));
      if (!take(")")) ADD_FAILURE() << "no ) in " << text_;
      return array;
    }
    if (take("undefined")) return &undefined;
    if (take("true")) return &true_value;
    if (take("false")) return &false_value;
    const char* start = text_.c_str() + at_;
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start) {
      ADD_FAILURE() << "cannot read " << start;
      at_ = text_.size();
      return &undefined;
    }
    const std::string written(start, static_cast<size_t>(end - start));
    at_ += written.size();
    // A point, an exponent, or nan and inf: a float.
    if (written.find_first_of(".eEnN") != std::string::npos) return Collectable::stack_alloc<Float>(static_cast<float>(number));
    return Collectable::stack_alloc<Integer>(static_cast<int>(number));
  }

  std::string text_;
  size_t at_ = 0;
};

struct Shown {
  std::string result;    // the result as the listener prints it; empty after an error
  std::string listener;  // what the call printed
};

// Runs one script line as the listener does and returns what it shows.
Shown run(const std::string& line) {
  ValueStackFrame frame;
  StringStream listener;
  CharStream* const before = thread_locals().current_stdout;
  thread_locals().current_stdout = &listener;
  CallReader reader(line);
  const std::string name = reader.name();
  std::vector<Value*> args = reader.arguments();
  Value* result = callGlobalFunction(name.c_str(), args.data(), static_cast<int>(args.size()));
  thread_locals().current_stdout = before;
  Shown shown;
  shown.listener = listener.str();
  if (result) {
    StringStream text;
    result->sprin1(&text);
    shown.result = text.str();
  }
  return shown;
}

const char* const kConvertUndefined = "-- Unable to convert: undefined to type: Float\n";

TEST(OrlekHost, EntryPointsAndDescription) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded());
  const auto description = plugin.entry<LibDescriptionFn>("LibDescription");
  const auto numberClasses = plugin.entry<LibNumberClassesFn>("LibNumberClasses");
  const auto classDesc = plugin.entry<LibClassDescFn>("LibClassDesc");
  const auto version = plugin.entry<LibVersionFn>("LibVersion");
  const auto init = plugin.entry<LibInitFn>("LibInit");
  ASSERT_TRUE(description && numberClasses && classDesc && version && init);
  EXPECT_NE(plugin.symbol("DllMain"), nullptr);
  EXPECT_NE(plugin.symbol("_ZN20VertexNormalsControlC1Ev"), nullptr) << "the exported class's constructor";
  // Hidden: the tool sees the entry points and the exported class, nothing else.
  EXPECT_EQ(plugin.symbol("_ZN15FloatTupleIndex7indexOfERKSt6vectorIfSaIfEE"), nullptr);

  init();
  ASSERT_NE(description(), nullptr);
  EXPECT_STREQ(description(), "MAXScript Orlek Extension (Vossel)");
  EXPECT_EQ(version(), 0x32C82300u);
  EXPECT_EQ(numberClasses(), 0);
  for (int i : {-1, 0, 1, 100}) EXPECT_EQ(classDesc(i), nullptr) << i;
}

TEST(OrlekHost, NoDescriptionWithoutModuleHandle) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded());
  const auto dllMain = plugin.entry<BOOL (*)(HINSTANCE, DWORD, void*)>("DllMain");
  ASSERT_NE(dllMain, nullptr);
  EXPECT_EQ(dllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(plugin.entry<LibDescriptionFn>("LibDescription")(), nullptr);
}

// The loader finds a module's strings from any address inside it.
TEST(OrlekHost, StringResourcesFromTheModuleHandle) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded());
  const HINSTANCE inside = plugin.symbol("LibInit");
  ASSERT_NE(inside, nullptr);
  const struct {
    HINSTANCE module;
    UINT id;
    int bufferMax;
    int copied;
    const char* text;
  } cases[] = {
    {inside, 102, 256, 34, "MAXScript Orlek Extension (Vossel)"},
    {inside, 102, 10, 9, "MAXScript"},  // cut short, still terminated
    {inside, 102, 1, 0, ""},
    {inside, 101, 256, 0, ""},
    {nullptr, 102, 256, 0, ""},
  };
  for (const auto& c : cases) {
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(c.module, c.id, buffer, c.bufferMax), c.copied) << c.id << " into " << c.bufferMax;
    EXPECT_STREQ(buffer, c.text) << c.id << " into " << c.bufferMax;
  }
}

TEST(OrlekHost, FunctionsArePublishedWhileLoadedAndTheIndexLivesAsLong) {
  EXPECT_EQ(findGlobalFunction("findIndexOfFloats"), nullptr);
  {
    LoadedPlugin plugin;
    ASSERT_TRUE(plugin.loaded());
    EXPECT_NE(findGlobalFunction("findIndexOfFloats"), nullptr);
    EXPECT_NE(findGlobalFunction("clearIndexOfFloats"), nullptr);
    EXPECT_EQ(run("findIndexOfFloats #(1.0)").result, "0");
    EXPECT_EQ(run("findIndexOfFloats #(2.0)").result, "1");
  }
  EXPECT_EQ(findGlobalFunction("findIndexOfFloats"), nullptr);
  EXPECT_EQ(findGlobalFunction("clearIndexOfFloats"), nullptr);
  const Shown gone = run("findIndexOfFloats #(2.0)");
  EXPECT_EQ(gone.result, "");
  EXPECT_EQ(gone.listener, "-- Type error: Call needs function or class, got: undefined\n");

  LoadedPlugin again;
  EXPECT_EQ(run("findIndexOfFloats #(2.0)").result, "0") << "a new load starts with an empty index";
}

TEST(OrlekHost, IndexesTuplesAsScriptsCallIt) {
  LoadedPlugin plugin;
  ASSERT_TRUE(plugin.loaded());
  // Run in order on one index.
  const struct {
    const char* line;
    const char* result;
    const char* listener;
  } cases[] = {
    {"findIndexOfFloats #()", "0", ""},  // empty, on an empty index
    {"clearIndexOfFloats()", "true", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.0)", "0", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.5)", "1", ""},
    {"findIndexOfFloats #(1.000001, 2.0, 3.0)", "0", ""},  // within the tolerance
    {"findIndexOfFloats #(1, 2, 3)", "0", ""},             // integers are numbers too
    {"findIndexOfFloats #(1.0, 2.00002, 3.0)", "2", ""},   // just beyond it
    {"findIndexOfFloats #(1.0, 2.0, 3.5)", "1", ""},
    // Lengths differ, common elements equal: distinct tuples, each keeping its number.
    {"findIndexOfFloats #(1.0, 2.0)", "3", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.0, 4.0)", "4", ""},
    {"findIndexOfFloats #(1.0)", "5", ""},
    {"findIndexOfFloats #()", "6", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.0, 4.0)", "4", ""},
    {"findIndexOfFloats #(1.000002, 2.0)", "3", ""},
    {"findIndexOfFloats #(1.0)", "5", ""},
    {"findIndexOfFloats #()", "6", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.0)", "0", ""},
    // Wrong calls: false, or the engine's error; the index does not change.
    {"findIndexOfFloats 5", "false", "Necesito un argumento\n"},
    {"findIndexOfFloats undefined", "false", "Necesito un argumento\n"},
    {"findIndexOfFloats #(1) #(2)", "false", ""},
    {"findIndexOfFloats()", "false", ""},
    {"findIndexOfFloats #(1.0, undefined)", "", kConvertUndefined},
    {"findIndexOfFloats #(1.0, true)", "", "-- Unable to convert: true to type: Float\n"},
    {"findIndexOfFloats #(1.0, #(2.5, 3))", "", "-- Unable to convert: #(2.5, 3) to type: Float\n"},
    {"findIndexOfFloats #(9.0)", "7", ""},
    // Clearing: the first tuple after it gets 0, whatever the arguments.
    {"clearIndexOfFloats 1 #(2)", "true", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.5)", "0", ""},
    {"findIndexOfFloats #(1.0, 2.0, 3.0)", "1", ""},
    // Near tuples share a number by the order they are first seen in.
    {"clearIndexOfFloats()", "true", ""},
    {"findIndexOfFloats #(0.0)", "0", ""},
    {"findIndexOfFloats #(0.000008)", "0", ""},
    {"findIndexOfFloats #(0.000016)", "1", ""},
    {"clearIndexOfFloats()", "true", ""},
    {"findIndexOfFloats #(0.000008)", "0", ""},
    {"findIndexOfFloats #(0.0)", "0", ""},
    {"findIndexOfFloats #(0.000016)", "0", ""},
    // A NaN matches only a NaN: it takes nothing after it and is taken by nothing before.
    {"clearIndexOfFloats()", "true", ""},
    {"findIndexOfFloats #(1.0, 0.0, 0.0)", "0", ""},
    {"findIndexOfFloats #(1.0, nan, 0.0)", "1", ""},
    {"findIndexOfFloats #(nan)", "2", ""},
    {"findIndexOfFloats #(5.0)", "3", ""},
    {"findIndexOfFloats #(-7.5)", "4", ""},
    {"findIndexOfFloats #(1.0, 3.0, 0.0)", "5", ""},
    {"findIndexOfFloats #(1.0, -nan, 0.0)", "1", ""},  // any NaN is the same NaN
    {"findIndexOfFloats #(nan)", "2", ""},
    {"findIndexOfFloats #(inf)", "6", ""},
    {"findIndexOfFloats #(inf)", "6", ""},
    {"findIndexOfFloats #(1.0, nan, 0.5)", "7", ""},    // the elements after the NaN still count
    {"findIndexOfFloats #(1.0, 0.0, 0.0)", "0", ""},
    {"findIndexOfFloats #(5.0)", "3", ""},
  };
  for (const auto& c : cases) {
    const Shown shown = run(c.line);
    EXPECT_EQ(shown.result, c.result) << c.line;
    EXPECT_EQ(shown.listener, c.listener) << c.line;
  }
}

}  // namespace

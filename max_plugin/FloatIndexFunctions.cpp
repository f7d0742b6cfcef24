// The two script functions, published when the library loads:
//   findIndexOfFloats #(x, y, ...)  the tuple's number (see FloatTupleIndex.h), or false
//   clearIndexOfFloats ...          forgets every tuple (arguments ignored), true
#include <vector>

#include "max_plugin/FloatTupleIndex.h"
#include "platform/maxsdk/CharStream.h"
#include "platform/maxsdk/Primitive.h"
#include "platform/maxsdk/Value.h"

namespace {

// Lives as long as the library is loaded.
FloatTupleIndex floatTupleIndex;

Value* findIndexOfFloats_cf(Value** arg_list, int count) {
  if (count != 1) return &false_value;
  Value* arg = arg_list[0];
  if (arg->tag != &Array_class) {
    thread_locals().current_stdout->puts("Necesito un argumento\n");
    return &false_value;
  }
  const Array* tuple = static_cast<Array*>(arg);
  std::vector<float> key;
  key.reserve(static_cast<std::size_t>(tuple->size()));
  // A non-number raises the engine's conversion error here, before the index changes.
  for (int i = 1; i <= tuple->size(); ++i) key.push_back(tuple->get(i)->to_float());
  return Collectable::stack_alloc<Integer>(floatTupleIndex.indexOf(key));
}

Value* clearIndexOfFloats_cf(Value** /*arg_list*/, int /*count*/) {
  floatTupleIndex.clear();
  return &true_value;
}

Primitive findIndexOfFloats_pf("findIndexOfFloats", findIndexOfFloats_cf, 0);
Primitive clearIndexOfFloats_pf("clearIndexOfFloats", clearIndexOfFloats_cf, 0);

}  // namespace

#include "game/core/EventParams.h"

const std::string* EventParams::findString(std::string_view key) const {
  const auto it = find(key);
  if (it == end()) return nullptr;
  const std::string* value = boost::any_cast<std::string>(&it->second);
  // Same contract as get(): a present value of the wrong type is an error, not "absent".
  if (value == nullptr) throw boost::bad_any_cast();
  return value;
}

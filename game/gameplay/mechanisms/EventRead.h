#pragma once
// Reads an event parameter without trusting its type: events also come from
// level scripts, and a value of an unexpected type counts as missing.
#include <string>
#include <string_view>

#include <boost/any.hpp>

#include "game/core/EventParams.h"

/// The value under key when it has type T, else def.
template <class T>
T eventParamOr(const EventParams& params, std::string_view key, const T& def) {
  const auto it = params.find(key);
  if (it == params.end()) return def;
  const T* value = boost::any_cast<T>(&it->second);
  return value != nullptr ? *value : def;
}

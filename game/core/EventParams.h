#pragma once
// Named values of any type carried by an event. Senders fill the map directly
// (params["damage"] = 3.0f); readers use get() with a default. The types in
// use are int, float, bool, std::string, Entity*, Vector3 and
// std::vector<Vector3>.
#include <map>
#include <string>
#include <string_view>

#include <boost/any.hpp>

// std::less<> lets look-ups by string literal or string_view skip building a
// std::string, which keeps per-frame reads free of allocation.
class EventParams : public std::map<std::string, boost::any, std::less<>> {
 public:
  /// The value stored under key, or def when the key is absent; a value of another type throws boost::bad_any_cast.
  template <class T>
  T get(std::string_view key, const T& def) const {
    const auto it = find(key);
    if (it == end()) return def;
    return boost::any_cast<T>(it->second);
  }
  /// The string stored under key, or def when absent; a value of another type throws boost::bad_any_cast.
  std::string get(std::string_view key, const char* def) const { return get<std::string>(key, def); }

  /// Pointer to the string stored under key, null when absent; throws boost::bad_any_cast for another type.
  const std::string* findString(std::string_view key) const;
};

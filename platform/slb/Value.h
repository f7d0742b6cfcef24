#pragma once
// Conversions between Lua values and C++ arguments and results.
//   string  <- a string or a number (a number is converted)
//   int     <- a number, truncated towards zero, past the type's range its nearest end;
//   float/double <- a number. A number that is not finite (or, for a float, past its range)
//   is refused by the caller before the value is used: see numberRefused.
//   bool    <- any value, by Lua truth (only nil and false are false)
//   T, const T&, T&  <- an object of the class bound for T (a value is copied)
//   T*      <- such an object or nil
// Results: a class value is pushed as a new Lua-owned copy; a pointer or a
// reference is pushed as a reference that Lua never frees (nil for null).
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/slb/Object.h"

namespace SLB {

template <class T, class Enable = void>
struct Value {
  // Class types by value: copied in and out.
  using Type = T;
  static T get(lua_State* L, int idx, const char* what, int argNo) {
    return *static_cast<T*>(checkObject(L, idx, typeKey<T>(), false, what, argNo));
  }
  static void push(lua_State* L, const T& v) {
    Box* box = pushEmptyBox(L, typeKey<T>());
    box->ptr = new T(v);
    box->destroy = &destroyObject<T>;
  }
};

template <class T>
struct Value<const T&, std::enable_if_t<std::is_class_v<T>>> {
  using Type = const T&;
  static const T& get(lua_State* L, int idx, const char* what, int argNo) {
    return *static_cast<T*>(checkObject(L, idx, typeKey<T>(), false, what, argNo));
  }
  static void push(lua_State* L, const T& v) { Value<T>::push(L, v); }
};

template <class T>
struct Value<T&, std::enable_if_t<std::is_class_v<T> && !std::is_const_v<T>>> {
  using Type = T&;
  static T& get(lua_State* L, int idx, const char* what, int argNo) {
    return *static_cast<T*>(checkObject(L, idx, typeKey<T>(), false, what, argNo));
  }
  static void push(lua_State* L, T& v) { pushObject(L, &v, typeKey<T>(), nullptr); }
};

template <class T>
struct Value<T*, std::enable_if_t<std::is_class_v<T>>> {
  using Type = T*;
  using Bare = std::remove_const_t<T>;
  static T* get(lua_State* L, int idx, const char* what, int argNo) {
    return static_cast<T*>(checkObject(L, idx, typeKey<Bare>(), true, what, argNo));
  }
  static void push(lua_State* L, T* v) { pushObject(L, const_cast<Bare*>(v), typeKey<Bare>(), nullptr); }
};

template <>
struct Value<bool> {
  using Type = bool;
  static bool get(lua_State* L, int idx, const char*, int) { return lua_toboolean(L, idx) != 0; }
  static void push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  using Type = T;
  static T get(lua_State* L, int idx, const char* what, int argNo) {
    if (lua_type(L, idx) != LUA_TNUMBER) argumentError(L, idx, what, argNo, "a number");
    const double d = std::trunc(lua_tonumber(L, idx));
    // Out-of-range values saturate instead of being undefined.
    if (!(d >= static_cast<double>(std::numeric_limits<T>::min()))) return std::numeric_limits<T>::min();
    if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(d);
  }
  static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  using Type = T;
  static T get(lua_State* L, int idx, const char* what, int argNo) {
    if (lua_type(L, idx) != LUA_TNUMBER) argumentError(L, idx, what, argNo, "a number");
    const lua_Number d = lua_tonumber(L, idx);
    // A number past T's range is refused (numberRefused); the cast itself stays defined.
    return std::fabs(d) <= static_cast<lua_Number>(std::numeric_limits<T>::max()) ? static_cast<T>(d) : T(0);
  }
  static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <>
struct Value<std::string> {
  using Type = std::string;
  static std::string get(lua_State* L, int idx, const char* what, int argNo) {
    const int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) argumentError(L, idx, what, argNo, "a string");
    size_t len = 0;
    const char* s = lua_tolstring(L, idx, &len);
    return std::string(s, len);
  }
  static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};

template <>
struct Value<const char*> {
  using Type = const char*;
  static const char* get(lua_State* L, int idx, const char* what, int argNo) {
    const int t = lua_type(L, idx);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) argumentError(L, idx, what, argNo, "a string");
    return lua_tostring(L, idx);  // stays on the stack for the whole call
  }
  static void push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v); else lua_pushnil(L);
  }
};

/// Whether the number at idx is one a parameter of type V (as Normalize gives it) refuses:
/// for a number type, NaN and the infinities, and for a float a number past its range, which
/// would become one. Anything else (a value of another type included) is for get to judge.
template <class V>
bool numberRefused(lua_State* L, int idx) {
  if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    const lua_Number d = lua_tonumber(L, idx);
    if constexpr (std::is_floating_point_v<V>) {
      return !(std::fabs(d) <= static_cast<lua_Number>(std::numeric_limits<V>::max()));
    } else {
      return !std::isfinite(d);
    }
  } else {
    (void)L;
    (void)idx;
    return false;
  }
}

/// Maps a parameter or result type to the Value that converts it: plain values
/// passed by const reference (numbers, strings) convert as the value itself.
template <class A>
struct Normalize {
  using Bare = std::remove_cv_t<std::remove_reference_t<A>>;
  static constexpr bool byValue = !std::is_reference_v<A> || (std::is_const_v<std::remove_reference_t<A>> &&
                                                              (!std::is_class_v<Bare> || std::is_same_v<Bare, std::string>));
  using type = std::conditional_t<byValue, Bare, A>;
};

/// The Value for a parameter or result type.
template <class A>
using ValueOf = Value<typename Normalize<A>::type>;

}  // namespace SLB

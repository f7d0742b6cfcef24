#pragma once
// The Lua C functions behind bound methods, static functions, constructors and
// properties. Each function pointer or member pointer travels as upvalue 1 of
// its closure (a userdata copy), and the display name ("Class:method") as
// upvalue 2, so nothing outside the Lua state is referenced once installed.
// After every call the script's bounds are looked at (Script::afterEngineCall):
// kCreates marks a function that makes something in the engine, which counts
// against the run's creation limit.
#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <tuple>
#include <utility>

#include "platform/slb/Script.h"
#include "platform/slb/Value.h"

namespace SLB {

namespace detail {

template <class P>
P& upvalueData(lua_State* L) {
  return *static_cast<P*>(lua_touserdata(L, lua_upvalueindex(1)));
}

inline const char* upvalueName(lua_State* L) { return lua_tostring(L, lua_upvalueindex(2)); }

/// Tells the refusal of the number at idx: "<what>: <subject> is <number>, not a finite
/// number[ as a float]; <consequence>", after the script's place. (A finite number is
/// refused only by a float, past whose range it lies.)
inline void refuseNumber(lua_State* L, int idx, const char* what, const char* subject, const char* consequence) {
  const lua_Number d = lua_tonumber(L, idx);
  char number[32];
  if (std::isnan(d)) {
    std::snprintf(number, sizeof number, "nan");  // 0/0 prints as -nan: the sign says nothing
  } else {
    std::snprintf(number, sizeof number, "%.9g", static_cast<double>(d));
  }
  std::string text = what;
  text.append(": ").append(subject).append(" is ").append(number).append(", not a finite number");
  if (std::isfinite(d)) text.append(" as a float");
  text.append("; ").append(consequence);
  Script::refuseCall(L, text);
}

/// The first argument (1-based) that is a number the function cannot take as finite, or 0.
template <class... Args, size_t... I>
int refusedArgument(lua_State* L, int first, std::index_sequence<I...>) {
  int refused = 0;
  // The comma sequences the checks from the first argument on.
  ((refused == 0 && numberRefused<typename Normalize<Args>::type>(L, first + static_cast<int>(I))
        ? static_cast<void>(refused = static_cast<int>(I) + 1)
        : static_cast<void>(0)),
   ...);
  (void)L;
  (void)first;
  return refused;
}

/// Converts the arguments starting at `first`, calls f with them and pushes the result.
/// A C++ exception from f becomes a Lua error; it never crosses the Lua library. A number
/// that is not finite refuses the call: it is told in one line with the script's place, f
/// is not called, and the script goes on with no result (false where f answers a bool).
template <class R, class... Args, class F, size_t... I>
int callWith(lua_State* L, int first, const char* what, F&& f, std::index_sequence<I...> seq) {
  // Braced initialisation converts left to right, so the first bad argument is reported.
  std::tuple<typename ValueOf<Args>::Type...> args{ValueOf<Args>::get(L, first + static_cast<int>(I), what,
                                                                     static_cast<int>(I) + 1)...};
  (void)args;
  if (const int refused = refusedArgument<Args...>(L, first, seq)) {
    const std::string subject = "argument " + std::to_string(refused);
    refuseNumber(L, first + refused - 1, what, subject.c_str(), "the call is refused");
    if constexpr (std::is_same_v<R, bool>) {
      lua_pushboolean(L, 0);
      return 1;
    } else {
      return 0;
    }
  }
  std::string failure;
  try {
    if constexpr (std::is_void_v<R>) {
      f(std::get<I>(args)...);
      return 0;
    } else {
      decltype(auto) result = f(std::get<I>(args)...);
      ValueOf<R>::push(L, result);
      return 1;
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  return luaL_error(L, "%s: %s", what, failure.c_str());
}

/// Methods: the object is checked as a T (the class being bound), which may
/// derive from the class that declares the member function.
template <bool kCreates, class T, class Fn>
struct Invoker;

template <bool kCreates, class T, class B, class R, class... Args>
struct Invoker<kCreates, T, R (B::*)(Args...)> {
  using Fn = R (B::*)(Args...);
  static int call(lua_State* L) {
    Fn fn = upvalueData<Fn>(L);
    const char* what = upvalueName(L);
    checkArgCount(L, static_cast<int>(sizeof...(Args)) + 1, what, 1);
    T* self = static_cast<T*>(checkObject(L, 1, typeKey<T>(), false, what, 0));
    const int results = callWith<R, Args...>(L, 2, what, [self, fn](auto&&... a) -> R {
      return (self->*fn)(std::forward<decltype(a)>(a)...);
    }, std::index_sequence_for<Args...>{});
    Script::afterEngineCall(L, kCreates);
    return results;
  }
};

template <bool kCreates, class T, class B, class R, class... Args>
struct Invoker<kCreates, T, R (B::*)(Args...) const> {
  using Fn = R (B::*)(Args...) const;
  static int call(lua_State* L) {
    Fn fn = upvalueData<Fn>(L);
    const char* what = upvalueName(L);
    checkArgCount(L, static_cast<int>(sizeof...(Args)) + 1, what, 1);
    const T* self = static_cast<const T*>(checkObject(L, 1, typeKey<T>(), false, what, 0));
    const int results = callWith<R, Args...>(L, 2, what, [self, fn](auto&&... a) -> R {
      return (self->*fn)(std::forward<decltype(a)>(a)...);
    }, std::index_sequence_for<Args...>{});
    Script::afterEngineCall(L, kCreates);
    return results;
  }
};

/// Free and static functions.
template <bool kCreates, class Fn>
struct StaticInvoker;

template <bool kCreates, class R, class... Args>
struct StaticInvoker<kCreates, R (*)(Args...)> {
  using Fn = R (*)(Args...);
  static int call(lua_State* L) {
    Fn fn = upvalueData<Fn>(L);
    const char* what = upvalueName(L);
    checkArgCount(L, static_cast<int>(sizeof...(Args)), what, 0);
    const int results = callWith<R, Args...>(L, 1, what, [fn](auto&&... a) -> R {
      return fn(std::forward<decltype(a)>(a)...);
    }, std::index_sequence_for<Args...>{});
    Script::afterEngineCall(L, kCreates);
    return results;
  }
};

/// Pushes a closure calling the method fn on a T, named `what` in error messages.
template <class T, bool kCreates, class Fn>
void pushMethod(lua_State* L, Fn fn, const std::string& what) {
  new (lua_newuserdata(L, sizeof(Fn))) Fn(fn);
  lua_pushlstring(L, what.data(), what.size());
  lua_pushcclosure(L, &Invoker<kCreates, T, Fn>::call, 2);
}

/// Pushes a closure calling the function fn, named `what` in error messages.
template <bool kCreates, class Fn>
void pushStatic(lua_State* L, Fn fn, const std::string& what) {
  new (lua_newuserdata(L, sizeof(Fn))) Fn(fn);
  lua_pushlstring(L, what.data(), what.size());
  lua_pushcclosure(L, &StaticInvoker<kCreates, Fn>::call, 2);
}

/// The __call of a class table: makes a default-constructed object that Lua owns.
template <class T, bool kCreates>
int construct(lua_State* L) {
  const char* what = upvalueName(L);
  checkArgCount(L, 1, what, 1);  // the class table itself comes first
  Box* box = pushEmptyBox(L, typeKey<T>());
  std::string failure;
  try {
    box->ptr = new T();
    box->destroy = &destroyObject<T>;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!box->ptr) return luaL_error(L, "%s: %s", what, failure.c_str());
  Script::afterEngineCall(L, kCreates);
  return 1;
}

template <class T, class P>
int getProperty(lua_State* L) {
  using Member = P T::*;
  Member m = upvalueData<Member>(L);
  const T* self = static_cast<const T*>(checkObject(L, 1, typeKey<T>(), false, upvalueName(L), 0));
  ValueOf<const P&>::push(L, self->*m);
  return 1;
}

template <class T, class P>
int setProperty(lua_State* L) {
  using Member = P T::*;
  Member m = upvalueData<Member>(L);
  const char* what = upvalueName(L);
  T* self = static_cast<T*>(checkObject(L, 1, typeKey<T>(), false, what, 0));
  // (object, key, value) as __newindex passes them
  const typename ValueOf<P>::Type value = ValueOf<P>::get(L, 3, what, 1);
  if (numberRefused<typename Normalize<P>::type>(L, 3)) {
    refuseNumber(L, 3, what, "the value", "it is refused");
    return 0;
  }
  self->*m = value;
  return 0;
}

template <class T, class P>
void pushGetter(lua_State* L, P T::*m, const std::string& what) {
  using Member = P T::*;
  new (lua_newuserdata(L, sizeof(Member))) Member(m);
  lua_pushlstring(L, what.data(), what.size());
  lua_pushcclosure(L, &getProperty<T, P>, 2);
}

template <class T, class P>
void pushSetter(lua_State* L, P T::*m, const std::string& what) {
  using Member = P T::*;
  new (lua_newuserdata(L, sizeof(Member))) Member(m);
  lua_pushlstring(L, what.data(), what.size());
  lua_pushcclosure(L, &setProperty<T, P>, 2);
}

}  // namespace detail
}  // namespace SLB

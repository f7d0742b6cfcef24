#pragma once
// Typed front of a class registration:
//   SLB::Class<Vector3>(manager, "Location").constructor().property("x", &Vector3::x)
//       .method("create", &Vector3::create);
// A function that makes something in the engine (an entity, a texture, a sound) is
// bound with SLB::creates, so each call counts against the run's creation limit:
//   .method("createBot", &LogicController::createBot, SLB::creates)
#include <string>

#include "platform/slb/Invoker.h"
#include "platform/slb/Manager.h"

namespace SLB {

/// The mark of a bound function (or constructor) that makes something in the engine.
struct Creates {};
inline constexpr Creates creates{};

template <class T>
class Class {
 public:
  /// Registers (again) the class `name` for T in the manager.
  Class(Manager& manager, const std::string& name)
      : info(manager.registerClass(name, typeKey<T>())), name(name) {}

  /// Lets Lua make default-constructed objects, which Lua then owns.
  Class& constructor() { return makeConstructor<false>(); }
  /// The same for objects of the engine, each counted as a thing the run made.
  Class& constructor(Creates) { return makeConstructor<true>(); }

  /// Binds a member function of T (or of a base of T), called from Lua as obj:member(...).
  template <class Fn>
  Class& method(const std::string& member, Fn fn) {
    return addMethod<false>(member, fn);
  }
  /// The same for a function that makes something in the engine.
  template <class Fn>
  Class& method(const std::string& member, Fn fn, Creates) {
    return addMethod<true>(member, fn);
  }

  /// Binds a free or static function, called from Lua as Class.member(...).
  template <class Fn>
  Class& staticFunction(const std::string& member, Fn fn) {
    return addStatic<false>(member, fn);
  }
  /// The same for a function that makes something in the engine.
  template <class Fn>
  Class& staticFunction(const std::string& member, Fn fn, Creates) {
    return addStatic<true>(member, fn);
  }

  /// Binds a data member of T (or of a base of T), read and written as obj.member.
  template <class P, class B>
  Class& property(const std::string& member, P B::*declared) {
    static_assert(std::is_base_of_v<B, T>, "the property must be a member of the bound class");
    P T::*m = declared;
    const std::string what = name + "." + member;
    info.addProperty(
        member, [m, what](lua_State* L) { detail::pushGetter(L, m, what); },
        [m, what](lua_State* L) { detail::pushSetter(L, m, what); });
    return *this;
  }

 private:
  template <bool kCreates>
  Class& makeConstructor() {
    const std::string what = name + "()";
    info.setConstructor([what](lua_State* L) {
      lua_pushnil(L);  // upvalue 1 unused; upvalue 2 is the name
      lua_pushlstring(L, what.data(), what.size());
      lua_pushcclosure(L, &detail::construct<T, kCreates>, 2);
    });
    return *this;
  }

  template <bool kCreates, class Fn>
  Class& addMethod(const std::string& member, Fn fn) {
    const std::string what = name + ":" + member;
    info.addMethod(member, [fn, what](lua_State* L) { detail::pushMethod<T, kCreates>(L, fn, what); });
    return *this;
  }

  template <bool kCreates, class Fn>
  Class& addStatic(const std::string& member, Fn fn) {
    const std::string what = name + "." + member;
    auto f = +fn;  // a captureless lambda becomes a plain function pointer
    info.addStatic(member, [f, what](lua_State* L) { detail::pushStatic<kCreates>(L, f, what); });
    return *this;
  }

  ClassInfo& info;
  std::string name;
};

}  // namespace SLB

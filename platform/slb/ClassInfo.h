#pragma once
// The description of one bound class, kept by a Manager and installed into
// every script state that the manager's scripts open.
#include <functional>
#include <string>
#include <vector>

#include <lua.hpp>

namespace SLB {

/// Pushes one Lua value (a closure) onto the stack of a state.
using Pusher = std::function<void(lua_State*)>;

class ClassInfo {
 public:
  /// A class named `name` for the C++ type with the given type key.
  ClassInfo(std::string name, const void* type);

  /// The Lua name of the class.
  const std::string& getName() const { return name; }
  /// The type key of the C++ class.
  const void* getType() const { return type; }

  /// Makes the class constructible from Lua (`SLB.Name()`); push gives the __call closure.
  void setConstructor(Pusher push) { constructor = std::move(push); }
  /// Adds (or replaces) a method called with the object first.
  void addMethod(const std::string& member, Pusher push);
  /// Adds (or replaces) a function of the class table, called without an object.
  void addStatic(const std::string& member, Pusher push);
  /// Adds (or replaces) a property read and written through the object.
  void addProperty(const std::string& member, Pusher getter, Pusher setter);

  /// Builds the class's metatable and class table in L and stores the class table
  /// in the table at index slbTable under the class name.
  void install(lua_State* L, int slbTable) const;

 private:
  struct Member {
    std::string name;
    Pusher push;
    Pusher pushSetter;  // properties only
  };
  static void put(std::vector<Member>& list, Member m);

  std::string name;
  const void* type;
  Pusher constructor;
  std::vector<Member> methods;
  std::vector<Member> statics;
  std::vector<Member> properties;
};

}  // namespace SLB

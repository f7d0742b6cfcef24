#pragma once
// How bound C++ objects live in Lua: one full userdata per pushed object, a
// "box" holding the pointer, the class's type key and, for objects that Lua
// owns, the function that deletes them when the box is collected.
#include <lua.hpp>

namespace SLB {

/// A unique key per C++ type, used to find the class's metatable in a state.
template <class T>
const void* typeKey() {
  static const char key = 0;
  return &key;
}

/// Deletes an object made for Lua; stored in the boxes of owned objects.
template <class T>
void destroyObject(void* p) {
  delete static_cast<T*>(p);
}

/// The userdata block behind every bound object.
struct Box {
  void* ptr;                    ///< the C++ object
  const void* type;             ///< typeKey of its class
  void (*destroy)(void*);       ///< non-null when Lua owns the object
};

/// Pushes a box for ptr (nil for null); Lua deletes it with destroy when collected, if given.
void pushObject(lua_State* L, void* ptr, const void* type, void (*destroy)(void*));

/// Pushes an empty owned box of the class and returns it, so the caller can fill
/// it after every Lua call that might fail has been made (nothing leaks).
Box* pushEmptyBox(lua_State* L, const void* type);

/// The object at idx when it is of the class; nil gives null when nilAllowed;
/// anything else raises a Lua error naming `what` and the argument number.
void* checkObject(lua_State* L, int idx, const void* type, bool nilAllowed, const char* what, int argNo);

/// Raises "<what>: argument <argNo> must be <expected> (got <actual>)"; argNo 0 is the object.
[[noreturn]] void argumentError(lua_State* L, int idx, const char* what, int argNo, const char* expected);

/// Raises an error unless the call has exactly `expected` values on the stack.
void checkArgCount(lua_State* L, int expected, const char* what, int offset);

/// The name of the value at idx as error messages show it (class name for our objects).
const char* typeNameAt(lua_State* L, int idx);

}  // namespace SLB

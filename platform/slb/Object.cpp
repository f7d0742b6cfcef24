/*
 * Pushes bound objects into Lua as boxes whose metatable sits in the registry under the class's
 * type key, and checks values coming back by comparing their metatable with that one. Error
 * messages name classes by the metatable's __name, else Lua's type name.
 */
#include "platform/slb/Object.h"

namespace SLB {

namespace {

// The name of the class whose metatable is on top of the stack, or nullptr.
const char* metatableName(lua_State* L) {
  lua_getfield(L, -1, "__name");
  const char* name = lua_tostring(L, -1);
  lua_pop(L, 1);  // the string stays alive: the metatable holds it
  return name;
}

// The class name of the type key's metatable in this state, or a generic phrase when there is none
// or it lacks __name; the stack is left as found.
const char* expectedName(lua_State* L, const void* type) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, type);
  const char* name = lua_istable(L, -1) ? metatableName(L) : nullptr;
  lua_pop(L, 1);
  return name ? name : "a bound object";
}

}  // namespace

Box* pushEmptyBox(lua_State* L, const void* type) {
  lua_rawgetp(L, LUA_REGISTRYINDEX, type);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    luaL_error(L, "a C++ object of a class that is not registered with this script was handed to Lua");
  }
  Box* box = static_cast<Box*>(lua_newuserdata(L, sizeof(Box)));
  box->ptr = nullptr;
  box->type = type;
  box->destroy = nullptr;
  // The metatable lay under the box; after the swap lua_setmetatable pops it onto the box, leaving
  // only the box.
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
  return box;
}

void pushObject(lua_State* L, void* ptr, const void* type, void (*destroy)(void*)) {
  if (!ptr) {
    lua_pushnil(L);
    return;
  }
  Box* box = pushEmptyBox(L, type);
  box->ptr = ptr;
  box->destroy = destroy;
}

const char* typeNameAt(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TUSERDATA && lua_getmetatable(L, idx)) {
    const char* name = metatableName(L);
    lua_pop(L, 1);
    if (name) return name;
  }
  return luaL_typename(L, idx);
}

void argumentError(lua_State* L, int idx, const char* what, int argNo, const char* expected) {
  if (argNo == 0) {
    luaL_error(L, "%s: the object must be %s (got %s)", what, expected, typeNameAt(L, idx));
  }
  luaL_error(L, "%s: argument %d must be %s (got %s)", what, argNo, expected, typeNameAt(L, idx));
  for (;;) {}  // luaL_error does not return
}

void checkArgCount(lua_State* L, int expected, const char* what, int offset) {
  const int given = lua_gettop(L);
  if (given != expected) {
    // Counts exclude offset leading values: expected 3, offset 1 and 2 given reads "expects 2
    // arguments, got 1".
    luaL_error(L, "%s: expects %d argument%s, got %d", what, expected - offset,
               expected - offset == 1 ? "" : "s", given - offset);
  }
}

void* checkObject(lua_State* L, int idx, const void* type, bool nilAllowed, const char* what, int argNo) {
  if (nilAllowed && lua_isnil(L, idx)) return nullptr;
  if (lua_type(L, idx) == LUA_TUSERDATA && lua_getmetatable(L, idx)) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, type);
    // Metatable identity, not name, decides the class; a box with a null ptr fails like a wrong
    // type.
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    if (same) {
      Box* box = static_cast<Box*>(lua_touserdata(L, idx));
      if (box->ptr) return box->ptr;
    }
  }
  const char* expected = expectedName(L, type);
  if (nilAllowed) {
    lua_pushfstring(L, "%s or nil", expected);
    // The formatted string stays on the stack, alive until the error is raised.
    expected = lua_tostring(L, -1);
  }
  argumentError(L, idx, what, argNo, expected);
}

}  // namespace SLB

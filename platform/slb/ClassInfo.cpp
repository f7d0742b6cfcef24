/*
 * Collects a bound class's members by name. install turns them into two things: an object
 * metatable stored in the registry under the type key, and a class table placed in the SLB table.
 * Objects are read through an __index closure over the methods and getters tables. They are
 * written through a __newindex closure over the setters and the class name, and are freed,
 * compared and printed through the Box their userdata holds.
 */
#include "platform/slb/ClassInfo.h"

#include "platform/slb/Object.h"

namespace SLB {

namespace {

// __index: methods first, then property getters; unknown keys read as nil.
int indexObject(lua_State* L) {
  // Methods win over a property of the same name because their table is searched first.
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  // With no getter either, the nil already on top is the result.
  if (lua_isnil(L, -1)) return 1;
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// __newindex: only properties can be written.
int newindexObject(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_isnil(L, -1)) {
    return luaL_error(L, "%s has no property '%s'", lua_tostring(L, lua_upvalueindex(2)),
                      luaL_tolstring(L, 2, nullptr));
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 2);
  lua_pushvalue(L, 3);
  lua_call(L, 3, 0);
  return 0;
}

int collectObject(lua_State* L) {
  Box* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (box && box->destroy && box->ptr) {
    void* p = box->ptr;
    // ptr is cleared before destroy runs, so a box collected again destroys nothing.
    box->ptr = nullptr;
    box->destroy(p);
  }
  return 0;
}

// Two boxes compare equal when they hold the same object.
int equalObjects(lua_State* L) {
  const Box* a = static_cast<const Box*>(lua_touserdata(L, 1));
  const Box* b = static_cast<const Box*>(lua_touserdata(L, 2));
  // Two boxes holding one object are equal; a non-userdata operand makes the test false.
  lua_pushboolean(L, a && b && a->ptr == b->ptr);
  return 1;
}

int objectToString(lua_State* L) {
  const Box* box = static_cast<const Box*>(lua_touserdata(L, 1));
  lua_pushfstring(L, "%s: %p", typeNameAt(L, 1), box ? box->ptr : nullptr);
  return 1;
}

}  // namespace

ClassInfo::ClassInfo(std::string name_, const void* type_) : name(std::move(name_)), type(type_) {}

// A repeated name replaces the entry in place, so re-registering a member keeps its order.
void ClassInfo::put(std::vector<Member>& list, Member m) {
  for (Member& existing : list) {
    if (existing.name == m.name) {
      existing = std::move(m);
      return;
    }
  }
  list.push_back(std::move(m));
}

void ClassInfo::addMethod(const std::string& member, Pusher push) { put(methods, {member, std::move(push), {}}); }

void ClassInfo::addStatic(const std::string& member, Pusher push) { put(statics, {member, std::move(push), {}}); }

void ClassInfo::addProperty(const std::string& member, Pusher getter, Pusher setter) {
  put(properties, {member, std::move(getter), std::move(setter)});
}

void ClassInfo::install(lua_State* L, int slbTable) const {
  // Made absolute because the tables pushed below would shift a negative index.
  slbTable = lua_absindex(L, slbTable);

  // The metatable shared by every object of the class; found again by type key.
  lua_newtable(L);
  const int mt = lua_gettop(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_setfield(L, mt, "__name");

  lua_newtable(L);  // methods
  for (const Member& m : methods) {
    m.push(L);
    lua_setfield(L, -2, m.name.c_str());
  }
  lua_newtable(L);  // getters
  for (const Member& p : properties) {
    p.push(L);
    lua_setfield(L, -2, p.name.c_str());
  }
  // The two tables on top become upvalues 1 and 2 and leave the stack.
  lua_pushcclosure(L, &indexObject, 2);
  lua_setfield(L, mt, "__index");

  lua_newtable(L);  // setters
  for (const Member& p : properties) {
    p.pushSetter(L);
    lua_setfield(L, -2, p.name.c_str());
  }
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, &newindexObject, 2);
  lua_setfield(L, mt, "__newindex");

  lua_pushcfunction(L, &collectObject);
  lua_setfield(L, mt, "__gc");
  lua_pushcfunction(L, &equalObjects);
  lua_setfield(L, mt, "__eq");
  lua_pushcfunction(L, &objectToString);
  lua_setfield(L, mt, "__tostring");
  // Pops the metatable into the registry, keyed by the type key pointer.
  lua_rawsetp(L, LUA_REGISTRYINDEX, type);

  // The class table: static functions, and __call when Lua may construct.
  lua_newtable(L);
  for (const Member& s : statics) {
    s.push(L);
    lua_setfield(L, -2, s.name.c_str());
  }
  if (constructor) {
    lua_newtable(L);
    constructor(L);
    lua_setfield(L, -2, "__call");
    // This table becomes the class table's metatable, so calling SLB.Name() runs the constructor
    // with the class table first.
    lua_setmetatable(L, -2);
  }
  // Pops the class table, leaving the stack as it was on entry.
  lua_setfield(L, slbTable, name.c_str());
}

}  // namespace SLB

#pragma once
// Reads back what a test script left in a global.
#include <string>

#include "platform/slb/Script.h"

namespace slbtest {

/// The global name of script as Lua's tostring shows it, "nil" when unset; the stack left empty.
inline std::string global(SLB::Script& script, const char* name) {
  lua_State* L = script.getState();
  lua_getglobal(L, name);
  std::string r = lua_isnil(L, -1) ? "nil" : luaL_tolstring(L, -1, nullptr);
  lua_settop(L, 0);
  return r;
}

}  // namespace slbtest

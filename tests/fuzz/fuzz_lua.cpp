// Lua files as the level host loads them: text chunks only, parsed and never run.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lua_State* state = luaL_newstate();
  if (!state) return 0;
  luaL_loadbufferx(state, reinterpret_cast<const char*>(data), size, "=fuzz.lua", "t");
  lua_close(state);
  return 0;
}

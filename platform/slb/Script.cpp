#include "platform/slb/Script.h"

#include <cstdio>
#include <cstdlib>

#include "platform/slb/Manager.h"

namespace SLB {

namespace {

// The message handler of every protected call: the error text plus a traceback.
int traceback(lua_State* L) {
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      msg = lua_tostring(L, -1);
    } else {
      msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// print: the values through tostring, separated by tabs, to standard output.
int print(lua_State* L) {
  const int n = lua_gettop(L);
  for (int i = 1; i <= n; ++i) {
    size_t len = 0;
    const char* s = luaL_tolstring(L, i, &len);
    if (i > 1) std::fputc('\t', stdout);
    std::fwrite(s, 1, len, stdout);
    lua_pop(L, 1);
  }
  std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}

// SLB.using(t): every field of t becomes a global of the same name.
int usingTable(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushglobaltable(L);
  lua_pushnil(L);
  while (lua_next(L, 1)) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, -4);
  }
  return 0;
}

// Instructions between two looks at the budget: rare enough to cost nothing.
constexpr int kHookStep = 10000;

// load, text only: a precompiled chunk can break the interpreter's memory safety.
// The original load is the upvalue; an env argument is passed on only when given.
int loadText(lua_State* L) {
  const int args = lua_gettop(L) >= 4 ? 4 : 3;
  lua_settop(L, args);
  lua_pushliteral(L, "t");
  lua_replace(L, 3);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, args, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

Script::Script(const Manager* manager_) : manager(manager_) {
  errorReporter = [](const std::string& text) { std::fprintf(stderr, "lua: %s\n", text.c_str()); };
}

Script::~Script() {
  if (!state) return;
  lua_sethook(state, nullptr, 0, 0);  // finalizers run however the last run ended
  lua_close(state);
}

void* Script::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
  Limits* limits = static_cast<Limits*>(ud);
  const size_t old = block ? oldSize : 0;  // without a block, oldSize names the object's type
  if (newSize == 0) {
    std::free(block);
    limits->memoryUsed -= old;
    return nullptr;
  }
  if (newSize > old && newSize - old > limits->memoryCap - limits->memoryUsed) {
    limits->memoryRefused = true;
    return nullptr;
  }
  void* grown = std::realloc(block, newSize);
  if (!grown) {
    limits->memoryRefused = true;
    return nullptr;
  }
  limits->memoryUsed = limits->memoryUsed - old + newSize;
  return grown;
}

void Script::countHook(lua_State* L, lua_Debug*) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  Limits* limits = static_cast<Limits*>(ud);
  limits->spent += kHookStep;
  if (limits->spent < limits->budget && !limits->budgetExceeded) return;
  // From now on every instruction fails, so a pcall inside the script cannot swallow the stop.
  limits->budgetExceeded = true;
  lua_sethook(L, &countHook, LUA_MASKCOUNT, 1);
  luaL_error(L, "script stopped: it ran over its budget of %d instructions", static_cast<int>(
      limits->budget < 0x7fffffff ? limits->budget : 0x7fffffff));
}

void Script::endRun() {
  lua_sethook(state, nullptr, 0, 0);
  // What a stopped run held and no longer reaches is given back now, not at some later step.
  if (limits.memoryRefused) lua_gc(state, LUA_GCCOLLECT, 0);
}

void Script::startRun() {
  limits.spent = 0;
  limits.budgetExceeded = false;
  limits.memoryRefused = false;
  lua_sethook(state, &countHook, LUA_MASKCOUNT, kHookStep);
}

std::string Script::failureText(int status) {
  lua_State* L = state;
  std::string text;
  if (status == LUA_ERRMEM || (limits.memoryRefused && status != LUA_OK && !limits.budgetExceeded)) {
    char line[96];
    std::snprintf(line, sizeof(line), "script stopped: it ran over its memory limit of %zu KB",
                  limits.memoryCap >> 10);
    text = line;
  } else {
    text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message";
  }
  lua_pop(L, 1);
  return text;
}

// Runs inside a protected call, so a failure while opening is an ordinary error.
int Script::openState(lua_State* L) {
  const Manager* manager = static_cast<const Manager*>(lua_touserdata(L, 1));
  static const luaL_Reg kLibraries[] = {
      {"_G", luaopen_base}, {LUA_STRLIBNAME, luaopen_string}, {LUA_TABLIBNAME, luaopen_table},
      {LUA_MATHLIBNAME, luaopen_math}};
  for (const luaL_Reg& lib : kLibraries) {
    luaL_requiref(L, lib.name, lib.func, 1);
    lua_pop(L, 1);
  }
  lua_pushnil(L);
  lua_setglobal(L, "dofile");
  lua_pushnil(L);
  lua_setglobal(L, "loadfile");
  lua_getglobal(L, "load");
  lua_pushcclosure(L, &loadText, 1);
  lua_setglobal(L, "load");
  lua_newtable(L);
  const int slb = lua_gettop(L);
  lua_pushcfunction(L, &usingTable);
  lua_setfield(L, slb, "using");
  if (manager) {
    for (const auto& cls : manager->getClasses()) cls->install(L, slb);
  }
  lua_setglobal(L, "SLB");
  lua_pushcfunction(L, &print);
  lua_setglobal(L, "print");
  return 0;
}

lua_State* Script::getState() {
  if (state) return state;
  lua_State* L = lua_newstate(&allocate, &limits);
  if (!L) {
    storeError("cannot open a Lua state (out of memory)");
    return nullptr;
  }
  lua_atpanic(L, [](lua_State* P) -> int {
    std::fprintf(stderr, "lua: unprotected error: %s\n", lua_tostring(P, -1) ? lua_tostring(P, -1) : "?");
    std::abort();
  });
  lua_pushcfunction(L, &openState);
  lua_pushlightuserdata(L, const_cast<Manager*>(manager));
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    storeError(std::string("cannot open the Lua state: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    lua_close(L);
    return nullptr;
  }
  state = L;
  return state;
}

void Script::storeError(std::string text) {
  lastError = std::move(text);
  if (errorReporter) errorReporter(lastError);
}

// Called with the loaded chunk (or the load error) on top of the stack.
bool Script::run(int loadStatus) {
  lua_State* L = state;
  if (loadStatus != LUA_OK) {
    // A compile error has no stack worth tracing; keep the message as Lua gives it.
    storeError(lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load the chunk");
    lua_pop(L, 1);
    return false;
  }
  lua_pushcfunction(L, &traceback);
  lua_insert(L, -2);
  const int handler = lua_gettop(L) - 1;
  startRun();
  const int status = lua_pcall(L, 0, 0, handler);
  if (status != LUA_OK) storeError(failureText(status));
  endRun();
  lua_remove(L, handler);
  return status == LUA_OK;
}

bool Script::doFile(const std::string& path) {
  if (!getState()) return false;
  return run(luaL_loadfilex(state, path.c_str(), "t"));
}

bool Script::doString(const std::string& code, const std::string& hint) {
  if (!getState()) return false;
  chunk.assign("--");
  chunk.append(hint).append("\n").append(code);
  return run(luaL_loadbufferx(state, chunk.data(), chunk.size(), chunk.c_str(), "t"));
}

// Protected: looks the global up and calls it; returns false when it is not a function.
int Script::callByName(lua_State* L) {
  const char* name = static_cast<const char*>(lua_touserdata(L, 1));
  const int args = lua_gettop(L) - 1;
  lua_getglobal(L, name);
  if (!lua_isfunction(L, -1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  lua_insert(L, 2);  // the function goes below its arguments
  lua_call(L, args, 0);
  lua_pushboolean(L, 1);
  return 1;
}

Script::CallResult Script::callFunction(const char* name) { return call(name, nullptr, nullptr); }

Script::CallResult Script::callFunction(const char* name, const std::string& argument) {
  return call(name, &argument, nullptr);
}

Script::CallResult Script::callFunction(const char* name, double argument) { return call(name, nullptr, &argument); }

Script::CallResult Script::call(const char* name, const std::string* text, const double* number) {
  if (!getState()) return CallResult::Failed;
  lua_State* L = state;
  lua_pushcfunction(L, &traceback);
  const int handler = lua_gettop(L);
  lua_pushcfunction(L, &callByName);
  lua_pushlightuserdata(L, const_cast<char*>(name));  // no allocation outside the protected call
  int args = 1;
  if (text) {
    lua_pushlstring(L, text->data(), text->size());
    ++args;
  } else if (number) {
    lua_pushnumber(L, *number);
    ++args;
  }
  startRun();
  const int status = lua_pcall(L, args, 1, handler);
  CallResult result = CallResult::Done;
  if (status != LUA_OK) {
    storeError(failureText(status));
    result = CallResult::Failed;
  } else if (!lua_toboolean(L, -1)) {
    // Handlers are optional: a script defines only the events it cares about, so a missing
    // one is no error and is not reported (the caller sees Missing).
    result = CallResult::Missing;
  }
  lua_settop(L, handler - 1);
  endRun();
  return result;
}

}  // namespace SLB

#include "platform/slb/Script.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/StopSignals.h"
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

// Instructions between two looks at the bounds: rare enough to cost nothing.
constexpr int kHookStep = 10000;

long long steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long toNanoseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return seconds >= 1e9 ? 1'000'000'000LL * 1'000'000'000LL : std::llround(seconds * 1e9);
}

long long g_defaultTimeLimit = toNanoseconds(Script::kDefaultTimeLimit);

// The call stack, read without allocating anything in the state: the allocator reads it
// when it refuses memory, and a stop is told with it even when no message handler runs
// (a finalizer's error, a memory error). Where the innermost Lua function is, as
// luaL_where gives it ("file:line: "), or nothing.
void appendPlace(std::string& out, lua_State* L) {
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (lua_getinfo(L, "Sl", &ar) && ar.currentline > 0) {
      out.append(ar.short_src).append(":").append(std::to_string(ar.currentline)).append(": ");
      return;
    }
  }
}

// Levels on the stack, found as luaL_traceback finds them: a deep one is not walked per level.
int countLevels(lua_State* L) {
  lua_Debug ar;
  int known = 1;
  int past = 1;
  while (lua_getstack(L, past, &ar)) {
    known = past;
    past *= 2;
  }
  while (known < past) {
    const int middle = (known + past) / 2;
    if (lua_getstack(L, middle, &ar)) {
      known = middle + 1;
    } else {
      past = middle;
    }
  }
  return past - 1;
}

// The stack from level 0 in luaL_traceback's form (its first 12 levels and last 10).
std::string tracebackText(lua_State* L) {
  constexpr int kFirst = 12;
  constexpr int kLast = 10;
  std::string out = "stack traceback:";
  const int levels = countLevels(L);
  lua_Debug ar;
  for (int level = 0; lua_getstack(L, level, &ar); ++level) {
    if (level == kFirst && levels - kLast > level + 1) {
      out.append("\n\t...");
      level = levels - kLast - 1;
      continue;
    }
    if (!lua_getinfo(L, "Slnt", &ar)) continue;
    out.append("\n\t").append(ar.short_src).append(":");
    if (ar.currentline > 0) out.append(std::to_string(ar.currentline)).append(":");
    out.append(" in ");
    if (ar.namewhat && *ar.namewhat) {
      out.append("function '").append(ar.name ? ar.name : "?").append("'");
    } else if (*ar.what == 'm') {
      out.append("main chunk");
    } else if (*ar.what == 'C') {
      out.append("?");
    } else {
      out.append("function <").append(ar.short_src).append(":").append(std::to_string(ar.linedefined)).append(">");
    }
    if (ar.istailcall) out.append("\n\t(...tail calls...)");
  }
  return out;
}

// Lua's pcall and xpcall end so: the status first, then what the call returned or its error.
int finishProtected(lua_State* L, bool ok) {
  if (!lua_checkstack(L, 1)) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    lua_pushliteral(L, "stack overflow");
    return 2;
  }
  lua_pushboolean(L, ok);
  lua_replace(L, 1);
  return lua_gettop(L);
}

// load (and loadstring, the same in Lua 5.2), text only: a precompiled chunk can break
// the interpreter's memory safety, and string.dump, which makes one, is gone too.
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
  limits.timeLimit = g_defaultTimeLimit;
  limits.clock = &steadyNanoseconds;
  limits.stopQuery = &platform::stopRequested;
  limits.script = this;
}

void Script::setTimeLimit(double seconds) { limits.timeLimit = toNanoseconds(seconds); }

void Script::setDefaultTimeLimit(double seconds) { g_defaultTimeLimit = toNanoseconds(seconds); }

Script::~Script() {
  if (!state) return;
  // Finalizers run at the close too: on a budget of their own, however the last run ended.
  limits.depth = 0;
  startRun();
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
  void* grown = nullptr;
  if (newSize <= old || newSize - old <= limits->memoryCap - limits->memoryUsed) grown = std::realloc(block, newSize);
  if (!grown) {
    limits->memoryRefused = true;
    lua_State* L = limits->owner;
    if (limits->depth > 0 && L) {
      // Lua collects and asks again once while its collector runs: a second refusal of the
      // same request ends the run, which stays stopped (its pcalls and handlers go past).
      const bool final = (block == limits->refusedBlock && newSize == limits->refusedSize) ||
                         !lua_gc(L, LUA_GCISRUNNING, 0);
      limits->refusedBlock = block;
      limits->refusedSize = newSize;
      if (final) {
        if (limits->stopped == Stop::None) limits->stopped = Stop::Memory;
        noteStop(L, *limits);
        lua_sethook(L, &countHook, LUA_MASKCOUNT, 1);
      }
    }
    return nullptr;
  }
  if (newSize > old) limits->refusedSize = 0;
  limits->memoryUsed = limits->memoryUsed - old + newSize;
  return grown;
}

Script::Stop Script::Limits::overrun() const {
  // The request first: a program that is asked to end says so rather than a bound.
  if (stopQuery && stopQuery()) return Stop::Request;
  if (created > creationLimit) return Stop::Creations;
  if (timeLimit > 0 && clock() - started > timeLimit) return Stop::Time;
  return Stop::None;
}

Script::Limits& Script::limitsOf(lua_State* L) {
  void* ud = nullptr;
  lua_getallocf(L, &ud);
  return *static_cast<Limits*>(ud);
}

void Script::noteStop(lua_State* L, Limits& limits) {
  if (!limits.stopText.empty()) return;
  std::string& text = limits.stopText;
  appendPlace(text, L);
  text.append("script stopped: ");
  char line[192];
  switch (limits.stopped) {
    case Stop::Instructions:
      std::snprintf(line, sizeof(line), "it ran over its budget of %lld instructions", limits.budget);
      break;
    case Stop::Time:
      std::snprintf(line, sizeof(line), "it ran over its time limit of %.14g s",
                    static_cast<double>(limits.timeLimit) / 1e9);
      break;
    case Stop::Creations:
      std::snprintf(line, sizeof(line),
                    "it created more than %d things in the engine (entities, bots, cameras, "
                    "textures, sounds, particles, commands) in one call",
                    limits.creationLimit);
      break;
    case Stop::Memory:
      std::snprintf(line, sizeof(line), "it ran over its memory limit of %zu KB", limits.memoryCap >> 10);
      break;
    default:
      std::snprintf(line, sizeof(line), "the program is asked to end");
      break;
  }
  text.append(line);
  limits.stopTrace = tracebackText(L);
}

void Script::raiseStop(lua_State* L, Limits& limits) {
  // From now on every instruction fails, so a pcall inside the script cannot swallow the stop.
  lua_sethook(L, &countHook, LUA_MASKCOUNT, 1);
  noteStop(L, limits);
  lua_pushlstring(L, limits.stopText.data(), limits.stopText.size());
  lua_error(L);
  std::abort();  // lua_error does not return
}

void Script::passStopOn(lua_State* L) {
  Limits& limits = limitsOf(L);
  if (limits.depth > 0 && limits.stopped != Stop::None) raiseStop(L, limits);
}

// pcall as Lua's, except that the error of a stopped run goes on out.
int Script::protectedCall(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushnil(L);
  lua_insert(L, 1);
  const int status = lua_pcall(L, lua_gettop(L) - 2, LUA_MULTRET, 0);
  passStopOn(L);
  return finishProtected(L, status == LUA_OK);
}

// xpcall as Lua's, with the script's message handler behind a guard: Lua calls the handler
// for the error that a stop raises, from inside the count hook, where hooks are off. The
// guard hands a stopped run's error on untouched, so no script code runs then.
int Script::protectedCallWithHandler(lua_State* L) {
  const int n = lua_gettop(L);
  luaL_argcheck(L, n >= 2, 2, "value expected");
  if (lua_isfunction(L, 2)) {
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, &guardedHandler, 1);
    lua_replace(L, 2);
  }
  lua_pushvalue(L, 1);  // the function and the handler change places
  lua_copy(L, 2, 1);
  lua_replace(L, 2);
  const int status = lua_pcall(L, n - 2, LUA_MULTRET, 1);
  passStopOn(L);
  return finishProtected(L, status == LUA_OK);
}

int Script::guardedHandler(lua_State* L) {
  if (limitsOf(L).stopped != Stop::None) {
    lua_settop(L, 1);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

// Our Lua counts pattern matching steps and runs finalizers under this hook too
// (cmake/lua5.2/), so nothing a script starts escapes the bounds.
void Script::countHook(lua_State* L, lua_Debug*) {
  Limits& limits = limitsOf(L);
  if (limits.stopped == Stop::None) {
    limits.spent += kHookStep;
    limits.stopped = limits.spent >= limits.budget ? Stop::Instructions : limits.overrun();
    if (limits.stopped == Stop::None) return;
  }
  raiseStop(L, limits);
}

void Script::afterEngineCall(lua_State* L, bool created) {
  void* ud = nullptr;
  if (lua_getallocf(L, &ud) != &allocate) return;  // a state of somebody else's: unbounded
  Limits* limits = static_cast<Limits*>(ud);
  if (limits->depth == 0) return;
  if (created) ++limits->created;
  if (limits->stopped == Stop::None) {
    limits->stopped = limits->overrun();
    if (limits->stopped == Stop::None) return;
  }
  raiseStop(L, *limits);
}

void Script::refuseCall(lua_State* L, const std::string& text) {
  std::string line;
  appendPlace(line, L);
  line.append(text);
  void* ud = nullptr;
  Limits* limits = lua_getallocf(L, &ud) == &allocate ? static_cast<Limits*>(ud) : nullptr;
  if (limits == nullptr || limits->script == nullptr) {
    std::fprintf(stderr, "lua: %s\n", line.c_str());  // a state of somebody else's
    return;
  }
  if (++limits->refusals > kToldRefusals) return;
  if (limits->script->errorReporter) limits->script->errorReporter(line);
}

// A run started while another is under way (a script calling into the engine, which calls
// back into the script) goes on the outer run's budget and hook: the outer run stays bounded
// after the inner one ends, and the inner one can have no more than what is left.
bool Script::startRun() {
  const bool outerRefused = limits.memoryRefused;
  limits.memoryRefused = false;
  if (limits.depth++ > 0) return outerRefused;
  limits.spent = 0;
  limits.created = 0;
  limits.refusals = 0;
  limits.started = limits.timeLimit > 0 ? limits.clock() : 0;
  limits.stopped = Stop::None;
  limits.stopText.clear();
  limits.stopTrace.clear();
  limits.refusedSize = 0;
  lua_sethook(state, &countHook, LUA_MASKCOUNT, kHookStep);
  return false;
}

void Script::endRun(bool outerRefused) {
  const bool refused = limits.memoryRefused;
  limits.memoryRefused = outerRefused || refused;
  if (--limits.depth > 0) return;
  if (limits.refusals > kToldRefusals && errorReporter) {
    const int more = limits.refusals - kToldRefusals;
    errorReporter(more == 1 ? std::string("1 more call of this run was refused for a number that is not finite")
                            : std::to_string(more) + " more calls of this run were refused for numbers that are not finite");
  }
  if (refused) {
    // What a stopped run held and no longer reaches is given back now, not at some later
    // step; the finalizers this runs are bounded as a run of their own, and protected: one
    // that fails is reported, never the end of the program.
    startRun();
    lua_pushcfunction(state, &collect);
    const int status = lua_pcall(state, 0, 0, 0);
    if (status != LUA_OK) storeError(failureText(status));
    --limits.depth;
  }
  lua_sethook(state, nullptr, 0, 0);
}

int Script::collect(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

std::string Script::failureText(int status) {
  lua_State* L = state;
  const char* message = lua_tostring(L, -1);
  std::string text;
  if (limits.stopped != Stop::None && !limits.stopText.empty()) {
    // A stop is told as it was first raised, with the stack then: a finalizer's error and a
    // memory error pass no message handler, and a pcall or xpcall of the script passed the
    // stop on from where it stood.
    const bool finalizer = status == LUA_ERRGCMM || (message && std::strncmp(message, "error in __gc", 13) == 0);
    if (finalizer) text = "error in __gc metamethod (";
    text.append(limits.stopText);
    if (finalizer) text.append(")");
    text.append("\n").append(limits.stopTrace);
  } else if (status == LUA_ERRMEM) {
    char line[96];
    std::snprintf(line, sizeof(line), "script stopped: it ran over its memory limit of %zu KB",
                  limits.memoryCap >> 10);
    text = line;
  } else {
    text = message ? message : "error without a message";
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
  lua_pushvalue(L, -1);
  lua_setglobal(L, "load");
  lua_setglobal(L, "loadstring");
  lua_getglobal(L, "string");
  lua_pushnil(L);
  lua_setfield(L, -2, "dump");
  lua_pop(L, 1);
  lua_pushcfunction(L, &protectedCall);
  lua_setglobal(L, "pcall");
  lua_pushcfunction(L, &protectedCallWithHandler);
  lua_setglobal(L, "xpcall");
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
  limits.owner = L;
  lua_atpanic(L, [](lua_State* P) -> int {
    std::fprintf(stderr, "lua: unprotected error: %s\n", lua_tostring(P, -1) ? lua_tostring(P, -1) : "?");
    std::abort();
  });
  lua_pushcfunction(L, &openState);
  lua_pushlightuserdata(L, const_cast<Manager*>(manager));
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    storeError(std::string("cannot open the Lua state: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    limits.owner = nullptr;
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

// Runs job on the stack top inside one protected call under the budget: loading, the
// arguments' allocations and the collection steps they start (which may run finalizers)
// are all inside it, so nothing fails outside a protected call.
int Script::run(lua_CFunction job, void* data) {
  lua_State* L = state;
  lua_pushcfunction(L, &traceback);
  const int handler = lua_gettop(L);
  lua_pushcfunction(L, job);
  lua_pushlightuserdata(L, data);  // no allocation outside the protected call
  const bool outerRefused = startRun();
  const int status = lua_pcall(L, 1, 1, handler);
  std::string failure;
  int result = 1;
  if (status != LUA_OK) {
    failure = failureText(status);
    result = -1;
  } else if (lua_type(L, -1) == LUA_TSTRING) {
    // A compile error has no stack worth tracing; keep the message as Lua gives it.
    failure = lua_tostring(L, -1);
    result = -1;
  } else {
    result = lua_toboolean(L, -1) ? 1 : 0;
  }
  lua_settop(L, handler - 1);
  endRun(outerRefused);
  if (result < 0) storeError(std::move(failure));
  return result;
}

namespace {

struct Chunk {
  const char* path;  // a file, or else the buffer
  const char* buffer;
  size_t size;
};

// Protected: loads the chunk (text only) and runs it; returns the load error's text, or true.
int loadAndRun(lua_State* L) {
  const Chunk* chunk = static_cast<const Chunk*>(lua_touserdata(L, 1));
  const int status = chunk->path ? luaL_loadfilex(L, chunk->path, "t")
                                 : luaL_loadbufferx(L, chunk->buffer, chunk->size, chunk->buffer, "t");
  if (status != LUA_OK) {
    if (!lua_isstring(L, -1)) lua_pushliteral(L, "cannot load the chunk");
    return 1;
  }
  lua_call(L, 0, 0);
  lua_pushboolean(L, 1);
  return 1;
}

struct Call {
  const char* name;
  const std::string* text;
  const double* number;
};

// Protected: looks the global up and calls it; returns false when it is not a function.
int callByName(lua_State* L) {
  const Call* call = static_cast<const Call*>(lua_touserdata(L, 1));
  lua_getglobal(L, call->name);
  if (!lua_isfunction(L, -1)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  int args = 0;
  if (call->text) {
    lua_pushlstring(L, call->text->data(), call->text->size());
    ++args;
  } else if (call->number) {
    lua_pushnumber(L, *call->number);
    ++args;
  }
  lua_call(L, args, 0);
  lua_pushboolean(L, 1);
  return 1;
}

}  // namespace

bool Script::doFile(const std::string& path) {
  if (!getState()) return false;
  Chunk file{path.c_str(), nullptr, 0};
  return run(&loadAndRun, &file) > 0;
}

bool Script::doString(const std::string& code, const std::string& hint) {
  if (!getState()) return false;
  // Lua has read the text once the chunk is loaded, so a nested run may reuse the buffer.
  chunk.assign("--");
  chunk.append(hint).append("\n").append(code);
  Chunk buffer{nullptr, chunk.c_str(), chunk.size()};
  return run(&loadAndRun, &buffer) > 0;
}

Script::CallResult Script::callFunction(const char* name) { return call(name, nullptr, nullptr); }

Script::CallResult Script::callFunction(const char* name, const std::string& argument) {
  return call(name, &argument, nullptr);
}

Script::CallResult Script::callFunction(const char* name, double argument) { return call(name, nullptr, &argument); }

Script::CallResult Script::call(const char* name, const std::string* text, const double* number) {
  if (!getState()) return CallResult::Failed;
  Call request{name, text, number};
  const int result = run(&callByName, &request);
  // Handlers are optional: a script defines only the events it cares about, so a missing
  // one is no error and is not reported (the caller sees Missing).
  return result > 0 ? CallResult::Done : result == 0 ? CallResult::Missing : CallResult::Failed;
}

std::string Script::where() {
  if (state == nullptr || limits.depth == 0) return std::string();
  lua_Debug ar;
  for (int level = 0; lua_getstack(state, level, &ar) != 0; ++level) {
    if (lua_getinfo(state, "Sl", &ar) != 0 && ar.currentline > 0)
      return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
  }
  return std::string();
}

}  // namespace SLB

// Scripts over our Lua build (cmake/Lua52.cmake): loading damaged text, the library's
// indices at the ends of int, and the bounds of every run, nested ones, finalizers, the
// library's loops in C and the engine's work for the script (its time, what it makes, a
// stop request) included.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/slb/Class.h"
#include "platform/slb/Manager.h"
#include "platform/slb/Script.h"
#include "tests/platform/slb/ScriptGlobal.h"

namespace {

// The engine side a script calls, which calls back into the same script (as the
// menu's and the level's controllers do).
struct Host {
  static SLB::Script* script;
  static void call(const std::string& name) { script->callFunction(name.c_str()); }
  static void run(const std::string& code) { script->doString(code, "host"); }
};
SLB::Script* Host::script = nullptr;

// The engine as a runaway loop sees it: calls that take time on a clock the test steps,
// calls that make things, and the program's stop request.
struct Engine {
  static long long now;  // nanoseconds
  static int made;
  static int calls;
  static int stopAtCall;  // the call at which the stop request arrives; 0: never
  static bool stopRequested;
  static long long clock() { return now; }
  static bool askStop() { return stopRequested; }
  static void work(double seconds) {
    now += static_cast<long long>(seconds * 1e9);
    if (++calls == stopAtCall) stopRequested = true;
  }
  static void make() { ++made; }
  static void reset() {
    now = 0;
    made = calls = stopAtCall = 0;
    stopRequested = false;
  }
};
long long Engine::now = 0;
int Engine::made = 0;
int Engine::calls = 0;
int Engine::stopAtCall = 0;
bool Engine::stopRequested = false;

// What a script made through a bound constructor.
struct Thing {
  Thing() { ++Engine::made; }
};

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SLB::Class<Host>(manager, "Host").staticFunction("call", &Host::call).staticFunction("run", &Host::run);
    Host::script = &script;
    script.setErrorReporter([this](const std::string& e) { reported.push_back(e); });
    script.setInstructionBudget(2'000'000);
    script.setMemoryLimit(size_t{16} << 20);
  }
  std::string global(const char* name) { return slbtest::global(script, name); }
  bool anyReported(const std::string& part) const {
    for (const std::string& r : reported)
      if (r.find(part) != std::string::npos) return true;
    return false;
  }

  SLB::Manager manager;
  SLB::Script script{&manager};
  std::vector<std::string> reported;
};

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A name of more than 40 characters right after a function's `end` was freed by the
// next collection step while the parser still used it. The sanitizer build catches
// the read; here the chunks must load, and the one that runs must see its own name.
TEST_F(ScriptTest, LongNamesAfterAFunctionBodyOutliveCollections) {
  const char* path = "tests/fuzz/seeds/lua/mangled-logic-controller.lua";
  const std::string mangled = readFile(path);
  ASSERT_FALSE(mangled.empty()) << path;
  // As the fuzz program found it: a fresh state with Lua's own allocator.
  lua_State* L = luaL_newstate();
  EXPECT_NE(luaL_loadbufferx(L, mangled.data(), mangled.size(), "=mangled", "t"), LUA_OK);
  lua_close(L);
  EXPECT_FALSE(script.doFile(path));

  // A collection at every step, so the freed name would be reused at once.
  ASSERT_TRUE(script.doString("collectgarbage('setpause', 0) collectgarbage('setstepmul', 1000000) collectgarbage()"));
  const std::string name(60, 'n');
  EXPECT_TRUE(script.doString("local function f() end " + name + " = 7 local x = " + name + " r = x"))
      << script.getLastError();
  EXPECT_EQ(global("r"), "7");
}

TEST_F(ScriptTest, NestedRunsShareTheOuterRunsBudget) {
  ASSERT_TRUE(script.doString(
      "calls = 0 function tick() calls = calls + 1 end "
      "function spin() while true do end end "
      // The menu's case: a handler wrapped by a script that calls back through the engine.
      "function callsBackThenSpins() SLB.Host.call('tick') while true do end end "
      "function runsBackThenSpins() SLB.Host.run('tick()') while true do end end "
      "function innerSpins() SLB.Host.call('spin') calls = calls + 100 end "
      "function nestsDeep(n) if n > 0 then SLB.Host.run('nestsDeep(' .. (n - 1) .. ')') else while true do end end end "
      "function deep() nestsDeep(5) end"))
      << script.getLastError();
  for (const char* function : {"callsBackThenSpins", "runsBackThenSpins", "innerSpins", "deep"}) {
    script.clearLastError();
    EXPECT_EQ(script.callFunction(function), SLB::Script::CallResult::Failed) << function;
    EXPECT_NE(script.getLastError().find("ran over its budget"), std::string::npos)
        << function << ": " << script.getLastError();
    // The next run starts with a full budget and finds the stack as it was.
    EXPECT_EQ(script.callFunction("tick"), SLB::Script::CallResult::Done) << function;
    EXPECT_EQ(lua_gettop(script.getState()), 0) << function;
  }
  // The inner run that ran away stopped its caller too: the outer went no further.
  EXPECT_EQ(global("calls"), "6");
}

TEST_F(ScriptTest, FinalizersAreBoundedAndTheirErrorsReported) {
  ASSERT_TRUE(script.doString(
      "function spinner() return setmetatable({}, {__gc = function() while true do end end}) end "
      "function thrower() return setmetatable({}, {__gc = function() error('finalizer failed') end}) end "
      "function collects() spinner() collectgarbage() end "
      "function churns() spinner() local t for i = 1, 200000 do t = {} end end "
      // What the finalizer belongs to is held until the memory runs out.
      "function hoardWith(make) local keep, t = make(), {} "
      "  while true do t[#t + 1] = string.rep('x', 1000000) .. #t end end "
      "function hoardsSpinner() hoardWith(spinner) end "
      "function hoardsThrower() hoardWith(thrower) end "
      "function tick() ticks = (ticks or 0) + 1 end "
      // Growing u leaves the collector in debt, which g's call pays: a finalizer then runs
      // as g is entered, before its first instruction, and the stop there reads the stack.
      "function entersWhileCollecting() local function g() end "
      "  for i = 1, 1e7 do setmetatable({}, {__gc = function() while true do end end}) "
      "    local u = {} for k = 1, 64 do u[k] = k end g() end end"))
      << script.getLastError();
  struct Case {
    const char* function;
    const char* lastError;  // what the call itself failed with
    const char* reported;   // what the collection after it reported, if anything
    bool spins;             // its finalizer never returns: the budget stops it
  };
  const Case cases[] = {
      {"collects", "__gc metamethod", nullptr, true},  // the collection a script asks for
      {"churns", "__gc metamethod", nullptr, true},    // the collection steps of its allocations
      // The full collection after a call over the memory limit runs finalizers bounded
      // and protected: the spinning one is stopped, the failing one reported.
      {"hoardsSpinner", "ran over its memory limit", "__gc metamethod", true},
      {"hoardsThrower", "ran over its memory limit", "finalizer failed", false},
  };
  for (const Case& c : cases) {
    reported.clear();
    EXPECT_EQ(script.callFunction(c.function), SLB::Script::CallResult::Failed) << c.function;
    EXPECT_NE(script.getLastError().find(c.lastError), std::string::npos) << c.function << ": " << script.getLastError();
    if (c.reported) {
      EXPECT_TRUE(anyReported(c.reported)) << c.function;
    }
    EXPECT_EQ(anyReported("ran over its budget"), c.spins) << c.function;
    // Told with the finalizer's place and the stack there, though no message handler ran.
    if (c.spins) {
      EXPECT_TRUE(anyReported("error in __gc metamethod ([string \"--[SLB]...\"]:2: script stopped: it ran over its "
                              "budget of 2000000 instructions)\nstack traceback:\n\t[string"))
          << c.function << ": " << script.getLastError();
    }
    script.doString("collectgarbage()");  // leftovers of the case go now
    EXPECT_EQ(script.callFunction("tick"), SLB::Script::CallResult::Done) << c.function << ": " << script.getLastError();
    EXPECT_LE(script.getMemoryInUse(), size_t{16} << 20);
  }
  EXPECT_EQ(global("ticks"), "4");
  for (int round = 0; round < 20; ++round) {
    EXPECT_EQ(script.callFunction("entersWhileCollecting"), SLB::Script::CallResult::Failed);
    EXPECT_NE(script.getLastError().find("error in __gc metamethod ([string \"--[SLB]...\"]:"), std::string::npos)
        << script.getLastError();
  }

  // Closing the state runs what is left on a budget of its own, however the last run ended.
  SLB::Script closing(nullptr);
  closing.setErrorReporter(nullptr);
  closing.setInstructionBudget(2'000'000);
  EXPECT_TRUE(closing.doString("keep = setmetatable({}, {__gc = function() while true do end end})"));
  EXPECT_FALSE(closing.doString("while true do end"));
}

TEST_F(ScriptTest, LibraryLoopsInCCountOnTheBudget) {
  ASSERT_TRUE(script.doString("s = string.rep('a', 3000) p = string.rep('.-', 8) .. 'b' "
                              "long = string.rep('a', 1000000) needle = string.rep('a', 500000) .. 'b' "
                              "opens = string.rep('(', 100000)"));
  struct Case {
    const char* code;
    bool stopped;
  };
  const Case cases[] = {
      {"r = string.find(s, p)", true},
      {"r = string.match(s, p)", true},
      {"for m in string.gmatch(s, p) do end", true},
      {"r = string.gsub(s, p, '')", true},
      {"r = string.find(long, needle, 1, true)", true},  // a plain search compares bytes
      {"r = string.find(long, needle)", true},           // a pattern without specials searches plainly
      {"r = string.find(opens, '%b()')", true},
      {"r = string.find(long .. long, '(a*)%1b')", true},
      // table.insert and table.remove move every element after the position, up to the
      // length the table claims.
      {"local t = {} for i = 1, 100000 do table.insert(t, 1, i) end", true},
      {"table.insert(setmetatable({}, {__len = function() return 2 ^ 30 end}), 1, 'x')", true},
      {"table.remove(setmetatable({}, {__len = function() return 2 ^ 30 end}), 1)", true},
      // Work in proportion to the text or the table stays well within the budget.
      {"local t = {} for i = 1, 1000 do table.insert(t, 1, i) end table.sort(t) r = #table.concat(t)", false},
      {"r = select(2, string.gsub(string.rep('ab', 100000), 'b', 'c'))", false},
      {"r = string.find(string.rep('a', 100000) .. 'b', 'a-b')", false},
      {"r = #string.rep('', 2000000000)", false},  // copies of nothing are no work
  };
  for (const Case& c : cases) {
    script.clearLastError();
    EXPECT_EQ(script.doString(c.code), !c.stopped) << c.code << ": " << script.getLastError();
    if (c.stopped) {
      EXPECT_NE(script.getLastError().find("ran over its budget"), std::string::npos)
          << c.code << ": " << script.getLastError();
    }
  }
  EXPECT_EQ(global("r"), "0");
}

// Indices and counts at the ends of int and past them, through the table and string
// libraries. Lua works on them in int, where the sanitized build stops on any overflow,
// and a script holding the constant -2^31 stopped as its chunk compiled.
TEST_F(ScriptTest, IndicesAndCountsAtTheEndsOfIntAreTakenWithoutOverflow) {
  ASSERT_TRUE(script.doString(
      // L(n, held): held, claiming length n; show(pcall(...)): the outcome as one line.
      "function L(n, held) return setmetatable(held or {}, {__len = function() return n end}) end "
      "function show(ok, ...) local s = ok and 'ok' or 'error' "
      "  for i = 1, select('#', ...) do s = s .. ' ' .. tostring((select(i, ...))) end "
      // an argument's error without the name Lua finds for the function
      "  return (s:gsub(\" to '[%w_.]+' %(\", ' (')) end"))
      << script.getLastError();
  struct Case {
    const char* code;  // a chunk returning what show() makes of a pcall
    const char* expected;
  };
  const Case cases[] = {
      {"return show(pcall(unpack, {}, -2^31, 2^31 - 1))", "error too many results to unpack"},
      {"return show(pcall(unpack, {1, 2, 3}, -2^31, -2^31))", "ok nil"},
      {"return show(pcall(unpack, {[2^31 - 1] = 'last'}, 2^31 - 1, 2^31 - 1))", "ok last"},
      {"return show(pcall(unpack, {[2^31 - 2] = 'a', [2^31 - 1] = 'b'}, 2^31 - 2))", "ok"},
      {"return show(pcall(unpack, L(2^31 - 1, {[2^31 - 2] = 'a', [2^31 - 1] = 'b'}), 2^31 - 2))", "ok a b"},
      // Number keys whose hash adds the halves of their bits past int.
      {"local t = {[-2^31] = 'a', [1/3] = 'b', [2^31 - 2] = 'c', [-1/3] = 'd'} "
       "return show(true, t[-2^31], t[1/3], t[2^31 - 2], t[-1/3])",
       "ok a b c d"},
      {"local t = {} for _, k in ipairs({1/3, 2^31 - 2, 2^52 + 0.5, 1e300, -2^63}) do t[k] = k end "
       "local n = 0 for k, v in pairs(t) do n = n + (k == v and 1 or 0) end return show(true, n)",
       "ok 5"},
      // A length of the largest int has no place after it; one below it has that one.
      {"local t = L(2^31 - 1) return show(pcall(table.insert, t, 'x')) .. ' ' .. tostring(rawget(t, -2^31))",
       "error bad argument #1 (table too long) nil"},
      {"return show(pcall(table.insert, L(2^31 - 1), 1, 'x'))", "error bad argument #1 (table too long)"},
      {"local t = L(2^31 - 2) table.insert(t, 'x') return show(true, rawget(t, 2^31 - 1))", "ok x"},
      {"local t = L(2^31 - 2) table.insert(t, 2^31 - 1, 'x') return show(true, rawget(t, 2^31 - 1))", "ok x"},
      {"return show(pcall(table.insert, L(2^31 - 2), 2^31, 'x'))",
       "error bad argument #2 (position out of bounds)"},
      // table.remove below the largest length moves the last element down.
      {"local t = L(2^31 - 1, {[2^31 - 2] = 'a', [2^31 - 1] = 'b'}) "
       "return show(pcall(table.remove, t, 2^31 - 2)) .. ' ' .. tostring(t[2^31 - 2]) .. ' ' .. tostring(t[2^31 - 1])",
       "ok a b nil"},
      {"return show(pcall(table.remove, L(2^31 - 1, {[2^31 - 1] = 'b'})))", "ok b"},
      {"return show(pcall(table.remove, L(2^31 - 2), 2^31 - 1))", "ok nil"},
      {"return show(pcall(table.remove, L(3), 5))", "error bad argument #1 (position out of bounds)"},
      {"return show(pcall(table.remove, L(-2^31), 1))", "error bad argument #1 (position out of bounds)"},
      // table.sort's middle of 1 and the largest int is 2^30.
      {"local seen = {} local t = L(2^31 - 1, {[1] = 1, [2^30] = 2, [2^31 - 1] = 3}) "
       "local ok = pcall(table.sort, t, function(a, b) seen[#seen + 1] = tostring(a) .. '<' .. tostring(b) "
       "  if #seen == 3 then error('enough') end return false end) "
       "return show(ok, table.concat(seen, ' '))",
       "error 3<1 2<1 3<2"},
      {"return show(pcall(table.concat, {1, 2, 3}, ',', 2^31 - 1, 2^31 - 1))",
       "error invalid value (nil) at index 2147483647 in table for 'concat'"},
      {"return show(pcall(table.concat, {1, 2, 3}, ',', -2^31, -2^31))",
       "error invalid value (nil) at index -2147483648 in table for 'concat'"},
      {"return show(pcall(table.maxn, {[2^63] = 1, [-2^31] = 2, [1e300] = 3}))", "ok 1e+300"},
      {"return show(pcall(select, -2^31, 1, 2))", "error bad argument #1 (index out of range)"},
      {"return show(pcall(select, 2^31 - 1, 1, 2))", "ok"},
      {"return show(pcall(string.sub, 'hello', -2^31, 2^31 - 1))", "ok hello"},
      {"return show(pcall(string.byte, 'hello', 2^31 - 1, -2^31))", "ok"},
      {"return show(pcall(string.find, 'hello', 'l', -2^31))", "ok 3 3"},
      {"return show(pcall(string.find, 'hello', 'l', 2^31 - 1, true))", "ok nil"},
      {"return show(pcall(string.rep, 'ab', -2^31, ','))", "ok "},
  };
  for (const Case& c : cases) {
    script.clearLastError();
    EXPECT_TRUE(script.doString(std::string("r = (function() ") + c.code + " end)()")) << c.code << ": "
                                                                                   << script.getLastError();
    EXPECT_EQ(global("r"), c.expected) << c.code;
  }

  // Every call with every such number: each returns or fails as a Lua error (or stops at
  // the budget or the memory limit, for a table claiming that length or a string that
  // long), and the state goes on.
  const char* const numbers[] = {"-2^31", "2^31", "2^31 - 1", "-2^31 - 1", "2^31 - 2", "2^63", "-2^63",
                                 "1e300", "-1e300", "0/0", "1/0", "-1/0", "1/3"};
  const char* const calls[] = {
      "table.insert({1, 2, 3}, V, 'x')", "table.insert(L(V), 'x')", "table.insert(L(V), V, 'x')",
      "table.remove({1, 2, 3}, V)", "table.remove(L(V))", "table.remove(L(V), V)",
      "table.concat({1, 2, 3}, ',', V)", "table.concat({1, 2, 3}, ',', 1, V)", "table.concat({1, 2, 3}, ',', V, V)",
      "table.concat(L(V))", "table.unpack({1, 2, 3}, V)", "table.unpack({1, 2, 3}, 1, V)", "unpack({1, 2, 3}, V, V)",
      "unpack({}, V, 2^31 - 1)", "unpack(L(V), V)", "table.pack(V, V)", "table.sort(L(V))",
      "table.sort(L(V), function(a, b) return false end)", "table.sort({3, 1, 2, [V] = 0})", "table.maxn({[V] = 1, 2})",
      "select(V, 1, 2, 3)", "string.sub('hello', V)", "string.sub('hello', 2, V)", "string.sub('hello', V, V)",
      "string.rep('ab', V)", "string.rep('', V, '')", "string.rep('ab', V, ',')", "string.byte('hello', V)",
      "string.byte('hello', 1, V)", "string.byte('hello', V, V)", "string.char(V)", "string.char(65, V)",
      "string.format('%d', V)", "string.format('%x', V)", "string.format('%c', V)", "string.format('%5.1f', V)",
      "string.format('%99.99f', V)", "string.format('%g', V)", "string.format('%q', V)",
      "string.find('hello', 'l', V)", "string.find('hello', 'l', V, true)", "string.find('hello', '', V)",
      "string.match('hello', '.', V)", "string.gsub('hello', 'l', 'L', V)", "string.gsub('hello', '', '-', V)",
      "({1, 2, 3})[V]", "(function() local t = {} t[V] = V return t[V] end)()", "next({[V] = 1}, V)",
      "ipairs({[V] = 1})", "math.floor(V)", "math.fmod(V, 3)", "math.random(V)", "math.random(1, V)",
      "tostring(V)", "tonumber('10', V)", "(function() for i = V, V do end end)()",
      "(function() for i = 1, 3, V do end end)()",
  };
  for (const char* call : calls) {
    for (const char* number : numbers) {
      std::string code = call;
      for (size_t at; (at = code.find('V')) != std::string::npos;) code.replace(at, 1, std::string("(") + number + ")");
      script.clearLastError();
      if (!script.doString("r = show(pcall(function() return " + code + " end))")) {
        EXPECT_NE(script.getLastError().find("script stopped: it ran over its "), std::string::npos)
            << code << ": " << script.getLastError();
      }
      EXPECT_EQ(lua_gettop(script.getState()), 0) << code;
    }
  }
  EXPECT_TRUE(script.doString("r = show(true, unpack({1, 2, 3}, 2))"));
  EXPECT_EQ(global("r"), "ok 2 3");
}

}  // namespace

namespace {

class EngineBoundsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    Engine::reset();
    SLB::Class<Host>(manager, "Host")
        .staticFunction("call", &Host::call)
        .staticFunction("run", &Host::run)
        .staticFunction("work", &Engine::work)
        .staticFunction("make", &Engine::make, SLB::creates);
    SLB::Class<Thing>(manager, "Thing").constructor(SLB::creates);
    script.setClock(&Engine::clock);
    script.setStopQuery(&Engine::askStop);
    script.setTimeLimit(5);
    script.setCreationLimit(10);
  }
  // Runs code as a fresh run; the stop's text when it was stopped, else empty.
  std::string stopOf(const std::string& code) {
    script.clearLastError();
    const bool done = script.doString(code);
    EXPECT_EQ(done, script.getLastError().empty()) << code;
    EXPECT_EQ(lua_gettop(script.getState()), 0) << code;
    return script.getLastError();
  }
};

// A loop of engine calls spends a few instructions a turn: it is stopped within one call
// of the time limit, however long each call takes, and the next run has the whole limit.
TEST_F(EngineBoundsTest, TheTimeLimitCountsTheEnginesWork) {
  ASSERT_TRUE(script.doString("function spin() while true do end end"));
  struct Case {
    const char* code;
    bool stopped;
    double clockAfter;  // seconds on the engine's clock when the run ended
  };
  const Case cases[] = {
      {"while true do SLB.Host.work(1) end", true, 6},
      {"while true do SLB.Host.work(0.001) end", true, 5.001},
      {"SLB.Host.work(4.5) done = true", false, 4.5},
      // A pcall in the script cannot swallow the stop.
      {"while true do pcall(SLB.Host.work, 1) end", true, 6},
      // A run started inside another shares its time: here the inner one goes over.
      {"SLB.Host.work(3) SLB.Host.run('SLB.Host.work(3)') reached = true", true, 6},
      {"SLB.Host.work(3) SLB.Host.run('SLB.Host.work(1)') SLB.Host.work(3) reached = true", true, 7},
  };
  for (const Case& c : cases) {
    Engine::now = 0;
    const std::string stop = stopOf(c.code);
    EXPECT_EQ(stop.find("script stopped: it ran over its time limit of 5 s") != std::string::npos, c.stopped)
        << c.code << ": " << stop;
    EXPECT_EQ(Engine::now, static_cast<long long>(c.clockAfter * 1e9)) << c.code;
  }
  EXPECT_EQ(global("reached"), "nil");
  EXPECT_EQ(global("done"), "true");

  // The count hook reads the clock too: time that passes while Lua alone runs (a clock
  // read a second later each time) stops a loop far short of the instruction budget.
  static long long reads;
  reads = 0;
  script.setClock([]() -> long long { return ++reads * 1'000'000'000LL; });
  EXPECT_NE(stopOf("local x = 0 for i = 1, 1000000 do x = x + 1 end").find("time limit"), std::string::npos);
  EXPECT_LT(reads, 10);
}

// What the engine makes for one run is limited, through bound functions and constructors,
// nested runs included; a pcall cannot go on past the limit, and the next run starts afresh.
TEST_F(EngineBoundsTest, TheCreationLimitCountsWhatTheEngineMakes) {
  struct Case {
    const char* code;
    int made;  // by the run; more than 10 means it was stopped
  };
  const Case cases[] = {
      {"for i = 1, 10 do SLB.Host.make() end", 10},
      {"for i = 1, 1e8 do SLB.Host.make() end", 11},
      {"for i = 1, 1e8 do local t = SLB.Thing() end", 11},
      {"for i = 1, 1e8 do pcall(SLB.Host.make) end", 11},
      {"for i = 1, 6 do SLB.Host.make() end SLB.Host.run('for i = 1, 6 do SLB.Host.make() end') reached = true", 11},
      {"for i = 1, 10 do SLB.Thing() end SLB.Host.work(0)", 10},  // work makes nothing
  };
  for (const Case& c : cases) {
    Engine::made = 0;
    const std::string stop = stopOf(c.code);
    EXPECT_EQ(Engine::made, c.made) << c.code;
    EXPECT_EQ(stop.find("script stopped: it created more than 10 things in the engine") != std::string::npos,
              c.made > 10)
        << c.code << ": " << stop;
    // The stop names where the script was, with the traceback.
    if (c.made > 10) {
      EXPECT_NE(stop.find("stack traceback"), std::string::npos) << stop;
    }
  }
  EXPECT_EQ(global("reached"), "nil");
}

// Once a run is stopped nothing of it runs on: not xpcall's message handler (which Lua
// calls for the stop's own error, from inside the count hook, where hooks are off), not a
// pcall or an xpcall around it, nor a loop around those. The run ends reported as any stop,
// from where the stop first stood, with the traceback from there.
TEST_F(EngineBoundsTest, AStoppedRunsHandlersAndProtectedCallsStopToo) {
  ASSERT_TRUE(script.doString(
      "function spin() while true do end end "
      "function handlerSpins(m) handled = (handled or 0) + 1 while true do end end "
      "function hoard() local t = {} while true do t[#t + 1] = string.rep('x', 100000) .. #t end end"));
  struct Case {
    const char* code;
    const char* stop;
    int stopAtCall = 0;  // the engine call at which a stop request arrives
  };
  const Case cases[] = {
      {"xpcall(spin, handlerSpins)", "it ran over its budget"},
      {"while true do xpcall(spin, handlerSpins) end", "it ran over its budget"},
      {"while true do pcall(xpcall, spin, handlerSpins) end", "it ran over its budget"},
      {"xpcall(spin, function() while true do pcall(spin) end end)", "it ran over its budget"},
      {"xpcall(spin, function() return setmetatable({}, {__tostring = spin}) end)", "it ran over its budget"},
      {"xpcall(function() while true do SLB.Host.work(1) end end, handlerSpins)", "it ran over its time limit"},
      {"xpcall(function() while true do SLB.Host.make() end end, handlerSpins)", "it created more than 10 things"},
      {"xpcall(hoard, handlerSpins)", "it ran over its memory limit of 16384 KB"},
      {"while true do pcall(hoard) end", "it ran over its memory limit of 16384 KB"},
      {"xpcall(function() while true do SLB.Host.work(0) end end, handlerSpins)", "the program is asked to end", 3},
      {"xpcall(spin, error)", "it ran over its budget"},
      // A handler entered for an ordinary error runs on the call's budget, and is stopped.
      {"xpcall(error, spin)", "it ran over its budget"},
      {"xpcall(error, function() return xpcall(spin, handlerSpins) end)", "it ran over its budget"},
      {"for i = 1, 1e9 do string.gsub('abc', '.', function() pcall(spin) end) end", "it ran over its budget"},
      // Stopped deep in a recursion: the traceback has the first levels and the last.
      {"local function f(n) if n > 0 then return 1 + f(n - 1) end xpcall(spin, handlerSpins) end f(20000)",
       "it ran over its budget"},
      // The engine calls back into the script, which is stopped there: the caller stops too.
      {"xpcall(function() SLB.Host.call('spin') end, handlerSpins)", "it ran over its budget"},
  };
  for (const Case& c : cases) {
    Engine::reset();
    Engine::stopAtCall = c.stopAtCall;
    const std::string stop = stopOf(c.code);
    EXPECT_NE(stop.find(std::string("]:2: script stopped: ") + c.stop), std::string::npos)
        << c.code << ": " << stop;
    const size_t trace = stop.find("\nstack traceback:\n\t");
    EXPECT_NE(trace, std::string::npos) << c.code << ": " << stop;
    EXPECT_NE(stop.find("]:2: in ", trace), std::string::npos) << c.code << ": " << stop;
    EXPECT_EQ(stop.find("\n\t...\n") != std::string::npos, std::string(c.code).find("f(20000)") != std::string::npos)
        << c.code << ": " << stop;
    EXPECT_EQ(global("handled"), "nil") << c.code;
  }
}

// A stop request (a stop signal, in the game) ends the run under way: in the engine's
// calls at once, in Lua at the hook's next look; it is not mistaken for a bound.
TEST_F(EngineBoundsTest, AStopRequestEndsTheRunUnderWay) {
  script.setTimeLimit(1e6);
  ASSERT_TRUE(script.doString("function slow() while true do SLB.Host.work(1) end end"));
  Engine::stopAtCall = 3;
  EXPECT_EQ(script.callFunction("slow"), SLB::Script::CallResult::Failed);
  EXPECT_NE(script.getLastError().find("script stopped: the program is asked to end"), std::string::npos)
      << script.getLastError();
  EXPECT_EQ(Engine::calls, 3);

  // Lua alone, with the request still unanswered: stopped long before its instruction budget.
  EXPECT_NE(stopOf("spins = 0 while true do spins = spins + 1 end").find("asked to end"), std::string::npos);
  EXPECT_LT(std::stoi(global("spins")), 10000);

  // Once the request is answered, scripts run again.
  Engine::stopRequested = false;
  EXPECT_EQ(stopOf("SLB.Host.work(1) SLB.Host.make() ok = true"), "");
  EXPECT_EQ(global("ok"), "true");
}

}  // namespace

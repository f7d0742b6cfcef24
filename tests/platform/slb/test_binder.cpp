// The binder over a real Lua state: conversions, checks, ownership and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/slb/Class.h"
#include "platform/slb/Manager.h"
#include "platform/slb/Script.h"
#include "tests/platform/slb/ScriptGlobal.h"

namespace {

struct Vec {
  float x = 0, y = 0, z = 0;
  void create(float a, float b, float c) { x = a; y = b; z = c; }
};

// Bound under its derived type, with members declared in the base (as Vector3 over D3DXVECTOR3).
struct Derived : Vec {};

struct Counted {
  static int alive;
  Counted() { ++alive; }
  Counted(const Counted&) { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

struct Probe {
  std::string s = "-";
  int i = -100;
  float f = -100;
  bool b = false;
  Vec v;
  Probe* p = nullptr;
  bool enabled = true;
  float speed = 1;

  void setString(const std::string& x) { s = x; }
  void setInt(int x) { i = x; }
  void setFloat(float x) { f = x; }
  void setBool(bool x) { b = x; }
  void setVec(const Vec& x) { v = x; }
  void setPtr(Probe* x) { p = x; }
  Vec getVec() const { return v; }
  Probe* maybe(bool some) { return some ? this : nullptr; }
  bool moveTo(double x) {
    f = static_cast<float>(x);
    return true;
  }
  std::string join(const std::string& a, int n, bool flag) { return a + std::to_string(n) + (flag ? "T" : "F"); }
  void fail() { throw std::runtime_error("engine refused"); }

  static Probe* instance;
  static Probe& get() { return *instance; }
};
Probe* Probe::instance = nullptr;

void registerAll(SLB::Manager& m) {
  SLB::Class<Vec>(m, "Vec").constructor().property("x", &Vec::x).property("y", &Vec::y).property("z", &Vec::z)
      .method("create", &Vec::create);
  SLB::Class<Counted>(m, "Counted").constructor();
  SLB::Class<Derived>(m, "Derived").constructor().property("x", &Vec::x).method("create", &Vec::create);
  SLB::Class<Probe>(m, "Probe")
      .staticFunction("get", &Probe::get)
      .property("enabled", &Probe::enabled)
      .property("speed", &Probe::speed)
      .method("setString", &Probe::setString)
      .method("setInt", &Probe::setInt)
      .method("setFloat", &Probe::setFloat)
      .method("setBool", &Probe::setBool)
      .method("setVec", &Probe::setVec)
      .method("setPtr", &Probe::setPtr)
      .method("getVec", &Probe::getVec)
      .method("maybe", &Probe::maybe)
      .method("moveTo", &Probe::moveTo)
      .method("join", &Probe::join)
      .method("fail", &Probe::fail);
}

class BinderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Probe::instance = &probe;
    registerAll(manager);
    script.setErrorReporter([this](const std::string& e) { reported.push_back(e); });
  }
  // Runs code with P bound to the probe; returns the stored error ("" on success).
  std::string run(const std::string& code) {
    script.clearLastError();
    const bool ok = script.doString("local P = SLB.Probe.get()\n" + code);
    EXPECT_EQ(ok, script.getLastError().empty()) << code;
    return script.getLastError();
  }
  std::string global(const char* name) { return slbtest::global(script, name); }

  Probe probe;
  SLB::Manager manager;
  SLB::Script script{&manager};
  std::vector<std::string> reported;
};

TEST_F(BinderTest, ArgumentConversions) {
  struct Case {
    const char* code;
    const char* field;    // which probe field to read back
    const char* expected;  // its value as text, or the expected error part
    bool error;
  };
  const Case cases[] = {
      {"P:setString('abc')", "s", "abc", false},
      {"P:setString(12)", "s", "12", false},
      {"P:setString(2.5)", "s", "2.5", false},
      {"P:setString(true)", "s", "Probe:setString: argument 1 must be a string (got boolean)", true},
      {"P:setString(nil)", "s", "argument 1 must be a string (got nil)", true},
      {"P:setInt(2.9)", "i", "2", false},
      {"P:setInt(-2.9)", "i", "-2", false},
      {"P:setInt(1e300)", "i", "2147483647", false},
      {"P:setInt('3')", "i", "argument 1 must be a number (got string)", true},
      {"P:setFloat(0.05)", "f", "0.05", false},
      {"P:setFloat({})", "f", "argument 1 must be a number (got table)", true},
      {"P:setBool(0)", "b", "1", false},
      {"P:setBool('')", "b", "1", false},
      {"P:setBool(nil)", "b", "0", false},
      {"P:setBool(false)", "b", "0", false},
      {"local v = SLB.Vec() v:create(1, 2, 3) P:setVec(v)", "v", "1 2 3", false},
      {"P:setVec(P)", "v", "argument 1 must be Vec (got Probe)", true},
      {"P:setVec(nil)", "v", "argument 1 must be Vec (got nil)", true},
      {"P:setPtr(P)", "p", "self", false},
      {"P:setPtr(nil)", "p", "null", false},
      {"P:setPtr(1)", "p", "argument 1 must be Probe or nil (got number)", true},
      {"P:setInt()", "i", "Probe:setInt: expects 1 argument, got 0", true},
      {"P:setInt(1, 2)", "i", "Probe:setInt: expects 1 argument, got 2", true},
      {"P.setInt(5, 6)", "i", "Probe:setInt: the object must be Probe (got number)", true},
      {"SLB.Probe.get(1)", "i", "Probe.get: expects 0 arguments, got 1", true},
      {"P:fail()", "i", "Probe:fail: engine refused", true},
  };
  for (const Case& c : cases) {
    probe = Probe();
    probe.p = &probe;  // so "null" is a visible change
    const std::string err = run(c.code);
    if (c.error) {
      EXPECT_NE(err.find(c.expected), std::string::npos) << c.code << " -> " << err;
      continue;
    }
    ASSERT_EQ(err, "") << c.code;
    const std::string f = c.field;
    std::string got;
    if (f == "s") got = probe.s;
    if (f == "i") got = std::to_string(probe.i);
    if (f == "f") got = std::to_string(probe.f).substr(0, 4);
    if (f == "b") got = std::to_string(probe.b);
    if (f == "v") got = std::to_string(int(probe.v.x)) + " " + std::to_string(int(probe.v.y)) + " " +
                        std::to_string(int(probe.v.z));
    if (f == "p") got = probe.p == &probe ? "self" : probe.p ? "other" : "null";
    EXPECT_EQ(got, c.expected) << c.code;
  }
}

TEST_F(BinderTest, ResultsAndProperties) {
  probe.v.create(4, 5, 6);
  EXPECT_EQ(run("local v = P:getVec() v.x = 9 r1 = v.x .. ' ' .. v.y\n"
                "r2 = tostring(P:maybe(false))\n"
                "r3 = P:maybe(true) == P\n"
                "r4 = P:join(7, 2.9, nil)\n"
                "P.speed = 3 P.enabled = nil r5 = P.speed\n"
                "r6 = P.nothing"),
            "");
  EXPECT_EQ(global("r1"), "9 5");  // a returned value is a copy
  EXPECT_EQ(probe.v.x, 4);
  EXPECT_EQ(global("r2"), "nil");
  EXPECT_EQ(global("r3"), "true");
  EXPECT_EQ(global("r4"), "72F");
  EXPECT_EQ(global("r5"), "3");
  EXPECT_FALSE(probe.enabled);
  EXPECT_EQ(global("r6"), "nil");
  EXPECT_EQ(run("local d = SLB.Derived() d:create(1, 2, 3) d.x = d.x + 1 r7 = d.x"), "");
  EXPECT_EQ(global("r7"), "2");
  // Classes are matched exactly: the binder knows no inheritance.
  EXPECT_NE(run("P:setVec(SLB.Derived())").find("must be Vec (got Derived)"), std::string::npos);
  EXPECT_NE(run("P.nothing = 1").find("Probe has no property 'nothing'"), std::string::npos);
  EXPECT_NE(run("P.speed = 'fast'").find("Probe.speed: argument 1 must be a number"), std::string::npos);
}

TEST_F(BinderTest, NumbersThatAreNotFiniteAreRefusedWithThePlaceAndTheScriptGoesOn) {
  // X is each of NaN, +inf and -inf; each call is refused whole (no argument of it taken), with
  // one line naming the script's place, and the line after it still runs.
  struct Case {
    const char* code;
    const char* told;  // the line after the place
    const char* r;     // the global r after the code: what the call answered
    const char* vec;   // the probe's Vec after the code
  };
  const Case cases[] = {
      {"P:setFloat(X)", "Probe:setFloat: argument 1 is %s, not a finite number; the call is refused", "-", "0 0 0"},
      {"P:setInt(X)", "Probe:setInt: argument 1 is %s, not a finite number; the call is refused", "-", "0 0 0"},
      {"r = P:moveTo(X)", "Probe:moveTo: argument 1 is %s, not a finite number; the call is refused", "false",
       "0 0 0"},
      {"r = P:join('a', X, true)", "Probe:join: argument 2 is %s, not a finite number; the call is refused", "nil",
       "0 0 0"},
      {"local v = SLB.Vec() v:create(1, 2, 3) v:create(4, X, 6) P:setVec(v)",
       "Vec:create: argument 2 is %s, not a finite number; the call is refused", "-", "1 2 3"},
      {"local v = SLB.Vec() v.x = 7 v.z = X P:setVec(v)", "Vec.z: the value is %s, not a finite number; it is refused",
       "-", "7 0 0"},
      {"P.speed = X", "Probe.speed: the value is %s, not a finite number; it is refused", "-", "0 0 0"},
  };
  const struct {
    const char* lua;
    const char* told;
  } values[] = {{"0/0", "nan"}, {"-(0/0)", "nan"}, {"1/0", "inf"}, {"-1/0", "-inf"}, {"-math.huge", "-inf"}};
  const Probe fresh;
  for (const Case& c : cases) {
    for (const auto& value : values) {
      probe = Probe();
      std::string code = c.code;
      code.replace(code.find('X'), 1, value.lua);
      ASSERT_EQ(run("r = '-' after = nil"), "");
      reported.clear();
      EXPECT_EQ(run(code + "\nafter = 1"), "") << code;
      EXPECT_EQ(global("after"), "1") << code;
      char told[160];
      std::snprintf(told, sizeof told, c.told, value.told);
      ASSERT_EQ(reported.size(), 1u) << code;
      EXPECT_EQ(reported[0], std::string("[string \"--[SLB]...\"]:3: ") + told) << code;
      EXPECT_EQ(global("r"), c.r) << code;
      EXPECT_EQ(probe.f, fresh.f) << code;
      EXPECT_EQ(probe.i, fresh.i) << code;
      EXPECT_EQ(probe.speed, fresh.speed) << code;
      EXPECT_EQ(probe.s, fresh.s) << code;
      std::ostringstream vec;
      vec << probe.v.x << " " << probe.v.y << " " << probe.v.z;
      EXPECT_EQ(vec.str(), c.vec) << code;
    }
  }
  EXPECT_TRUE(script.getLastError().empty());

  // A float takes no number past its range (it would be infinite); an int saturates at its ends.
  reported.clear();
  EXPECT_EQ(run("P:setFloat(1e39) P:setFloat(-1e300) P:setInt(1e300) P:setInt(-1e300) r = P:moveTo(1e38)"), "");
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0], "[string \"--[SLB]...\"]:3: Probe:setFloat: argument 1 is 1e+39, not a finite number as "
                         "a float; the call is refused");
  EXPECT_NE(reported[1].find("argument 1 is -1e+300, not a finite number as a float"), std::string::npos);
  EXPECT_EQ(probe.i, -2147483647 - 1);
  EXPECT_EQ(global("r"), "true");
  EXPECT_EQ(probe.f, 1e38f);

  // A loop of refused calls tells its first few, then how many more in one line at the run's end.
  reported.clear();
  EXPECT_EQ(run("for i = 1, 1000 do P:setFloat(0/0) end"), "");
  ASSERT_EQ(reported.size(), static_cast<size_t>(SLB::Script::kToldRefusals) + 1);
  EXPECT_EQ(reported.back(), std::to_string(1000 - SLB::Script::kToldRefusals) +
                                 " more calls of this run were refused for numbers that are not finite");
  reported.clear();
  EXPECT_EQ(run("P:setFloat(0/0)"), "");  // a new run tells again
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(probe.f, 1e38f);
}

TEST_F(BinderTest, LuaOwnsWhatItConstructsOnly) {
  EXPECT_EQ(run("local a = SLB.Counted() keep = SLB.Counted()"), "");
  EXPECT_EQ(Counted::alive, 2);
  EXPECT_EQ(run("collectgarbage() collectgarbage()"), "");
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(run("SLB.Probe.get() P = nil collectgarbage()"), "");  // references are never freed
  EXPECT_EQ(probe.s, "-");
  EXPECT_NE(run("SLB.Probe()").find("attempt to call"), std::string::npos);  // no constructor bound
  {
    SLB::Script other(&manager);
    other.doString("x = SLB.Counted()");
    EXPECT_EQ(Counted::alive, 2);
  }
  EXPECT_EQ(Counted::alive, 1);  // closing a state frees its objects
}

TEST_F(BinderTest, ErrorsAreStoredWithTracebackAndNeverThrown) {
  struct Case {
    const char* code;
    const char* part;
    bool traceback;
  };
  const Case cases[] = {
      {"x = = 1", "unexpected symbol near '='", false},  // compile error: no stack to trace
      {"error('boom')", "boom", true},
      {"undefined_function()", "attempt to call global 'undefined_function'", true},
      {"local function inner() P:setInt() end inner()", "expects 1 argument", true},
      {"P:fail()", "engine refused", true},
      {"error({})", "(error object is a table value)", true},
  };
  for (const Case& c : cases) {
    reported.clear();
    const std::string err = run(c.code);
    EXPECT_NE(err.find(c.part), std::string::npos) << c.code << " -> " << err;
    EXPECT_EQ(err.find("stack traceback") != std::string::npos, c.traceback) << err;
    EXPECT_NE(err.find("[string \"--[SLB]...\"]"), std::string::npos) << err;  // the chunk names its origin
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], err);
  }
  EXPECT_EQ(run("ok = 1"), "");  // the state stays usable
  EXPECT_EQ(global("ok"), "1");

  EXPECT_FALSE(script.doFile("tests/data/no_such_script.lua"));
  EXPECT_NE(script.getLastError().find("no_such_script.lua"), std::string::npos);
}

TEST_F(BinderTest, CallFunctionByName) {
  reported.clear();
  ASSERT_EQ(run("calls = 0 function hit() calls = calls + 1 end function bad() error('bad handler') end"), "");
  EXPECT_EQ(script.callFunction("hit"), SLB::Script::CallResult::Done);
  EXPECT_EQ(global("calls"), "1");
  // A name is only ever looked up, never compiled.
  EXPECT_EQ(script.callFunction("hit() calls = 100 --"), SLB::Script::CallResult::Missing);
  EXPECT_EQ(global("calls"), "1");
  EXPECT_EQ(script.callFunction("nothing_here"), SLB::Script::CallResult::Missing);
  EXPECT_TRUE(reported.empty()) << "an undefined handler is no error";
  EXPECT_EQ(script.callFunction("bad"), SLB::Script::CallResult::Failed);
  EXPECT_NE(script.getLastError().find("bad handler"), std::string::npos);
  EXPECT_NE(script.getLastError().find("stack traceback"), std::string::npos);
}

TEST_F(BinderTest, RegistrationRepeatsAndEachScriptHasItsOwnState) {
  EXPECT_EQ(run("left_over = 1 SLB.using(SLB) r = Probe.get().speed"), "");
  EXPECT_EQ(global("r"), "1");

  registerAll(manager);  // a second boot registers the same classes again
  EXPECT_EQ(manager.getClasses().size(), 4u);
  SLB::Script fresh(&manager);
  fresh.setErrorReporter(nullptr);
  EXPECT_TRUE(fresh.doString("assert(left_over == nil) assert(Probe == nil) SLB.Probe.get():setInt(4)"))
      << fresh.getLastError();
  EXPECT_EQ(probe.i, 4);
  // The first state keeps working after the registry was rebuilt.
  EXPECT_EQ(run("P:setInt(5)"), "");
  EXPECT_EQ(probe.i, 5);
}

// Lua's own way of writing a function out as a precompiled chunk, in a state of its own.
int appendBytes(lua_State*, const void* p, size_t size, void* out) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
  return 0;
}

std::string precompiled(const char* code) {
  lua_State* L = luaL_newstate();
  std::string bytes;
  if (luaL_loadstring(L, code) == LUA_OK) lua_dump(L, &appendBytes, &bytes);
  lua_close(L);
  return bytes;
}

TEST_F(BinderTest, ScriptsReachNoFilesProcessesOrModules) {
  // What a script from a data file has, all of it (the README's scripts paragraph lists it):
  // nothing that reaches outside the state or the interpreter's own memory.
  EXPECT_EQ(run("local names = {} "
                "for _, t in ipairs({{'', _G}, {'string.', string}, {'table.', table}, {'math.', math}}) do "
                "  for k in pairs(t[2]) do names[#names + 1] = t[1] .. k end end "
                "table.sort(names) r = table.concat(names, ' ')"),
            "");
  std::vector<std::string> names = {
      "SLB", "_G", "_VERSION", "assert", "collectgarbage", "error", "getmetatable", "ipairs", "load", "loadstring",
      "math", "next", "pairs", "pcall", "print", "rawequal", "rawget", "rawlen", "rawset", "select",
      "setmetatable", "string", "table", "tonumber", "tostring", "type", "unpack", "xpcall",
      "math.abs", "math.acos", "math.asin", "math.atan", "math.atan2", "math.ceil", "math.cos", "math.cosh",
      "math.deg", "math.exp", "math.floor", "math.fmod", "math.frexp", "math.huge", "math.ldexp", "math.log",
      "math.log10", "math.max", "math.min", "math.modf", "math.pi", "math.pow", "math.rad", "math.random",
      "math.randomseed", "math.sin", "math.sinh", "math.sqrt", "math.tan", "math.tanh",
      "string.byte", "string.char", "string.find", "string.format", "string.gmatch", "string.gsub", "string.len",
      "string.lower", "string.match", "string.rep", "string.reverse", "string.sub", "string.upper",
      "table.concat", "table.insert", "table.maxn", "table.pack", "table.remove", "table.sort", "table.unpack"};
  std::sort(names.begin(), names.end());
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  EXPECT_EQ(global("r"), all);
  EXPECT_EQ(run("r = string.format('%d', math.floor(2.5)) .. table.concat({'a', 'b'})"), "");
  EXPECT_EQ(global("r"), "2ab");
  // load and loadstring compile text, with and without an environment, and never a
  // precompiled chunk, however it is handed over: such a chunk can read and write any memory.
  EXPECT_EQ(run("r = load('return 7')() + loadstring('return 1')() + load('return x', 'c', 't', {x = 1})()"), "");
  EXPECT_EQ(global("r"), "9");
  const std::string bytes = precompiled("return 1");
  ASSERT_EQ(bytes.substr(0, 4), "\x1bLua");
  lua_State* L = script.getState();
  lua_pushlstring(L, bytes.data(), bytes.size());
  lua_setglobal(L, "bytes");
  for (const char* code :
       {"load(bytes)", "loadstring(bytes)", "load(bytes, 'b', 'b')", "loadstring(bytes, 'b', 'bt')",
        "load(bytes, 'b', 'b', {})",
        "load((function() local b = bytes return function() local r = b b = nil return r end end)())"}) {
    EXPECT_EQ(run(std::string("local f, e = ") + code + " r = e"), "") << code;
    EXPECT_NE(global("r").find("attempt to load a binary chunk"), std::string::npos) << code << ": " << global("r");
  }
}

TEST_F(BinderTest, RunawayScriptsAreStoppedAndTheStateGoesOn) {
  script.setInstructionBudget(2'000'000);
  script.setMemoryLimit(size_t{16} << 20);
  ASSERT_EQ(run("calls = 0 function tick() calls = calls + 1 end "
                "function spin() while true do end end "
                "function shielded() while true do pcall(function() while true do end end) end end "
                "function bomb() local t = {} while true do t[#t + 1] = string.rep('x', 1000000) .. #t end end "
                "function hoard() kept = {} while true do kept[#kept + 1] = string.rep('y', 1000000) .. #kept end end"),
            "");
  struct Case {
    const char* function;
    const char* part;
  };
  const Case cases[] = {
      {"spin", "ran over its budget"},
      {"shielded", "ran over its budget"},  // a pcall inside the script does not swallow the stop
      {"bomb", "ran over its memory limit"},
      {"hoard", "ran over its memory limit"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(script.callFunction(c.function), SLB::Script::CallResult::Failed) << c.function;
    EXPECT_NE(script.getLastError().find(c.part), std::string::npos) << c.function << ": " << script.getLastError();
    // Where the script stood, and the stack there, even for memory, which no message handler sees.
    EXPECT_NE(script.getLastError().find("\"]:3: script stopped: "), std::string::npos) << script.getLastError();
    EXPECT_NE(script.getLastError().find("\nstack traceback:\n\t"), std::string::npos) << script.getLastError();
    // The next frame's call runs with a fresh budget.
    EXPECT_EQ(script.callFunction("tick"), SLB::Script::CallResult::Done) << c.function << ": " << script.getLastError();
    EXPECT_LE(script.getMemoryInUse(), size_t{16} << 20);
  }
  EXPECT_EQ(global("calls"), "4");
  // A file or string that runs away at its top level is stopped the same way.
  EXPECT_NE(run("while true do end").find("ran over its budget"), std::string::npos);
  EXPECT_EQ(run("kept = nil collectgarbage() ok = 1"), "");
  EXPECT_EQ(global("ok"), "1");
}

}  // namespace

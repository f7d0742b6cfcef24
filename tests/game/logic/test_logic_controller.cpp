// The logic controller: named switches, key short-cuts, time-scale keys and
// the readers of the locations and short-cut files.
#include "tests/game/logic/LogicFixture.h"

#include "game/core/GameTimer.h"
#include "game/logic/TextInputBuffer.h"
#include "game/logic/XMLLocationsParser.h"
#include "game/logic/XMLShortCutParser.h"

namespace {

class LogicControllerTest : public LogicFixture {};

TEST_F(LogicControllerTest, SwitchTable) {
  LogicController& lc = LogicController::get();
  bool owned = false, other = true, early = false, whole = false;

  lc.registerParam("owned", &owned);
  lc.set("owned", true);
  EXPECT_TRUE(owned);
  EXPECT_TRUE(lc.getValue("owned"));
  lc.registerParam("owned", &other);  // a live registration keeps its name
  lc.set("owned", false);
  EXPECT_FALSE(owned);
  EXPECT_TRUE(other);

  // Read (and written) before it is registered: false, nothing written, then registration works.
  EXPECT_FALSE(lc.getValue("early"));
  lc.set("early", true);
  ASSERT_EQ(lc.getBoolParams().count("early"), 1u);
  EXPECT_EQ(lc.getBoolParams().at("early"), nullptr);
  lc.registerParam("early", &early);
  lc.set("early", true);
  EXPECT_TRUE(early);

  // An owner going away takes its registration with it; another owner's pointer stays.
  lc.unregisterParam("owned", &other);
  EXPECT_EQ(lc.getBoolParams().at("owned"), &owned);
  lc.unregisterParam("owned", &owned);
  lc.set("owned", true);
  EXPECT_FALSE(owned);

  // Unload forgets level registrations but keeps those of whole-run objects.
  lc.registerPersistentParam("whole", &whole);
  lc.clear();
  EXPECT_EQ(lc.getBoolParams().count("early"), 0u);
  lc.set("early", false);
  EXPECT_TRUE(early);
  lc.set("whole", true);
  EXPECT_TRUE(whole);
  lc.unregisterParam("whole", &whole);
  lc.clear();
  EXPECT_EQ(lc.getBoolParams().count("whole"), 0u);

  float f = 1.0f;
  EXPECT_EQ(lc.getFloatValue("f"), 0.0f);
  lc.registerFloatParam("f", &f);
  lc.setParam("f", 0.25f);
  EXPECT_EQ(f, 0.25f);
  lc.unregisterFloatParam("f", &f);
}

TEST_F(LogicControllerTest, ShortCutsToggleTheirSwitches) {
  LogicController& lc = LogicController::get();
  LogicManager::get().boot("testlevel");
  LogicManager::get().boot("testlevel");  // a second boot reads the pairs again, it does not double them
  const auto& cuts = lc.getShortCuts();
  ASSERT_EQ(cuts.size(), 5u);  // alpha, twice, twice, nokey ('?'), digit; empty and non-ASCII keys skipped
  EXPECT_EQ(cuts[3].param, "nokey");
  EXPECT_EQ(cuts[3].key, '?');
  EXPECT_EQ(cuts[4].key, '7');

  bool alpha = false, twice = false, digit = false;
  lc.registerParam("alpha", &alpha);
  lc.registerParam("twice", &twice);
  lc.registerParam("digit", &digit);
  FakeKeys keys;
  lc.setKeyState(&keys);

  keys.keys = {'A', '7'};
  lc.updateKeys();
  EXPECT_TRUE(alpha);
  EXPECT_TRUE(digit);
  keys.keys = {'A', 'T'};
  lc.updateKeys();
  EXPECT_FALSE(alpha);
  EXPECT_FALSE(twice);  // listed twice in the file: toggled back in the same press

  TextInputBuffer::get().textEntryActive = true;
  lc.updateKeys();
  EXPECT_FALSE(alpha);
  TextInputBuffer::get().textEntryActive = false;

  // While a cascade runs, a short-cut only records its "set".
  lc.executeOnCascade = true;
  lc.wait(1.0f);
  keys.keys = {'A'};
  lc.updateKeys();
  EXPECT_FALSE(alpha);
  ASSERT_EQ(lc.getCascade().size(), 2u);
  EXPECT_EQ(lc.getCascade()[1].text, "set(\"alpha\",true)");
  lc.unregisterParam("alpha", &alpha);
  lc.unregisterParam("twice", &twice);
  lc.unregisterParam("digit", &digit);
}

TEST_F(LogicControllerTest, TimeScaleKeysStepByExactlyFiveHundredths) {
  LogicController& lc = LogicController::get();
  GameTimer& timer = GameTimer::get();
  timer.timeScale = 0.1f;
  lc.boot();
  FakeKeys keys;
  lc.setKeyState(&keys);
  keys.buttons = {19};  // left arrow
  lc.updateKeys();
  lc.updateKeys();
  lc.updateKeys();
  EXPECT_NEAR(timer.timeScale, -0.05f, 1e-6f);  // no lower bound
  keys.buttons = {20};
  lc.updateKeys();
  EXPECT_NEAR(timer.timeScale, 0.0f, 1e-6f);
  timer.timeScale = 1.0f;
}

TEST_F(LogicControllerTest, LocationsFile) {
  LogicController& lc = LogicController::get();
  XMLLocationsParser().xmlParseFile("tests/game/logic/data/testlevel_positions.xml");
  struct Case {
    const char* name;
    Vector3 expected;
  };
  const Case cases[] = {
      {"a", {4, 5, 6}},  // the later element of a name wins
      {"nopos", {0, 0, 0}},
      {"two", {7, 8, 0}},
      {"nested", {0, 0, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lc.getLocation(c.name), c.expected) << c.name;
  }
  EXPECT_EQ(lc.getLocations().size(), 4u);  // only "obj" elements count

  lc.clear();
  XMLLocationsParser broken;
  EXPECT_FALSE(broken.xmlParseFile("tests/game/logic/data/broken_positions.xml"));
  EXPECT_EQ(lc.getLocation("before"), Vector3(1, 1, 1));  // elements before the error are kept
  EXPECT_FALSE(XMLLocationsParser().xmlParseFile("tests/game/logic/data/none_positions.xml"));
}

}  // namespace

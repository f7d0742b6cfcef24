// The event monitor: its line list, the periodic orientation lines, its debug
// text and the expiry of old lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventMonitor.h"
#include "game/core/EventNames.h"
#include "game/core/services/IDebugDraw.h"
#include "game/core/services/RenderCamera.h"

namespace {

// One recorded drawDebugText call, kept whole so a test can check the position, colour and text of
// each line the monitor draws.
struct TextCall {
  float x, y;
  uint32_t colour;
  std::string text;
};

// Stub that drops every drawing call except text, which it appends to texts in call order; the
// header line is therefore texts[0].
class RecordingDraw : public IDebugDraw {
 public:
  void setWorldTransform(const D3DXMATRIX&) override {}
  void drawDebugAxes() override {}
  void drawDebugViewCone(float, uint32_t, float) override {}
  void drawDebugFrustum(const CameraComp&, uint32_t) override {}
  void drawDebugText(float x, float y, uint32_t colour, const char* text) override {
    texts.push_back({x, y, colour, text});
  }
  std::vector<TextCall> texts;
};

class EventMonitorTest : public ::testing::Test {
 protected:
  // The monitor starts with six empty lines, as the removal test shows. Installing draw here
  // routes drawAndExpire's text into the recorder.
  void SetUp() override {
    monitor = EntityManager::get().createEventMonitor(true);
    IDebugDraw::install(&draw);
  }
  // Uninstalling matters because draw is a member and dies with the fixture. Clearing the
  // dispatcher and the entity manager drops the monitor's subscription and the monitor itself, so
  // the next test's fresh monitor gets a list of its own.
  void TearDown() override {
    IDebugDraw::install(nullptr);
    RenderCamera::install(nullptr);
    EventDispatcher::get().clear();
    EntityManager::get().clear();
  }
  // The "type" parameter is set only when one is given; the monitor then shows the line as "name:
  // type", as with "b: x" below.
  void send(const std::string& name, const char* type = nullptr) {
    Event e(name);
    if (type != nullptr) e.params["type"] = std::string(type);
    EventDispatcher::get().sendEvent(e);
  }
  // Copies the monitor's lines into a vector so a whole list can be compared in one EXPECT_EQ.
  std::vector<std::string> lines() const { return {monitor->getLines().begin(), monitor->getLines().end()}; }

  EventMonitor* monitor = nullptr;
  RecordingDraw draw;
};

}  // namespace

TEST_F(EventMonitorTest, KeepsTheLatestEventsNewestFirst) {
  send("a");
  send("b", "x");
  send("c");
  EXPECT_EQ(lines(), (std::vector<std::string>{"c", "b: x", "a", "", "", "", ""}));
  // The threshold is 4 divided by the line count: seven lines give 4 / 7 s per line.
  EXPECT_FLOAT_EQ(monitor->getExpiryThreshold(), 4.0f / 7.0f);
  send("d");  // cut to six, then the new line: never more than seven
  EXPECT_EQ(lines(), (std::vector<std::string>{"d", "c", "b: x", "a", "", "", ""}));
}

TEST_F(EventMonitorTest, DrawsTheListAndDropsTheOldestLineWhenItsTimeIsUp) {
  // Six lines after init, threshold 1 s: drain three of them.
  for (int i = 0; i < 3; ++i) monitor->drawAndExpire(1.01f);
  send("hit");  // four lines now: each lives 4 / 4 = 1 s
  EXPECT_FLOAT_EQ(monitor->getExpiryThreshold(), 1.0f);
  draw.texts.clear();
  monitor->drawAndExpire(0.75f);
  // A header plus the four lines, 15 units apart from y = 100: the fourth line sits at 100 + 4 *
  // 15 = 160.
  ASSERT_EQ(draw.texts.size(), 5u);
  EXPECT_EQ(draw.texts[0].text, "events:");
  EXPECT_EQ(draw.texts[0].x, 10.0f);
  EXPECT_EQ(draw.texts[0].y, 100.0f);
  EXPECT_EQ(draw.texts[0].colour, 0xFF007DFFu);
  EXPECT_EQ(draw.texts[1].text, "hit");
  EXPECT_EQ(draw.texts[1].y, 115.0f);
  EXPECT_EQ(draw.texts[4].y, 160.0f);
  EXPECT_EQ(monitor->getLines().size(), 4u);
  monitor->drawAndExpire(0.5f);  // 1.25 s since the last change
  // The time since the last change passed the 1 s threshold, so one line went: the oldest, at the
  // back.
  EXPECT_EQ(monitor->getLines().size(), 3u);
  EXPECT_EQ(monitor->getLines().front(), "hit");
}

TEST_F(EventMonitorTest, EveryTwoSecondsAddsThePlayerAndCameraOrientation) {
  Entity* player = new Entity();
  player->setTag("player");
  player->setPosition(Vector3(1, 2, 3));
  EntityManager::get().addEntity(player);
  // The camera entity lives on the stack and never enters the manager; the monitor reaches the
  // camera only through the installed RenderCamera callback.
  Entity cameraEntity;
  CameraComp* camera = new CameraComp();
  cameraEntity.addComponent<CameraComp>(camera);
  camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 1, 0));
  RenderCamera::install([camera] { return camera; });

  // 1.5 s is short of the two-second period, so nothing is added yet.
  monitor->advance(1.5f);
  EXPECT_EQ(monitor->getLines().size(), 6u);
  // At 2 s the player line is pushed, then the camera line, which leaves the camera line at the
  // front. A camera at the origin looking at (0, 0, 5) faces (0, 0, 1).
  monitor->advance(0.5f);
  EXPECT_EQ(lines()[0], " -> camera_fr: 0 0 1");
  EXPECT_EQ(lines()[1], "-> p_pos: 1 2 3 -> p_fr: 0 0 1");
  EXPECT_FLOAT_EQ(monitor->getExpiryThreshold(), 0.5f);  // 4 / 8 lines
}

TEST_F(EventMonitorTest, WithoutPlayerOrCameraThePeriodicLinesAreSkipped) {
  // Without a tagged player or an installed camera, both periodic lines are skipped even when the
  // period is up.
  monitor->advance(2.0f);
  EXPECT_EQ(monitor->getLines().size(), 6u);
}

TEST_F(EventMonitorTest, RemovalUnsubscribesWithoutMarkingTheMonitor) {
  // Removal only unsubscribes. The event sent afterwards never reaches the list, which keeps its
  // six initial empty lines.
  monitor->markForRemoval();
  EXPECT_FALSE(monitor->isMarkedForRemoval());
  send("a");
  EXPECT_EQ(lines(), std::vector<std::string>(6, ""));
}

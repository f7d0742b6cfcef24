// Scene files into entities: templates to builders, names, tags, parents and
// poses, the single player, camera properties, and broken data.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityBuilder.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/RenderMutex.h"
#include "game/core/TransformComp.h"
#include "game/core/XMLSceneParser.h"

namespace {

// Records which builder made each entity and what reached it.
struct Seen {
  std::string builder;
  std::vector<std::string> elements;
  float fov = -1, znear = -1, zfar = -1;
  bool ended = false;
  int unlockedCalls = 0;  // builder calls made without the render mutex held
};
std::map<std::string, Seen> g_seen;  // by entity name

template <const char* Kind>
class RecordingBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* e) override { entity_ = e; }
  void endEntity(Entity* e) override { g_seen[e->getName()].ended = true; }
  void onElement(Entity* e, const std::string& elem, const AttributeMap& atts) override {
    Seen& s = g_seen[e->getName()];
    s.builder = Kind;
    s.elements.push_back(elem);
    if (RenderMutex::levelsHeldByThisThread() != 1) ++s.unlockedCalls;
    EntityBuilder::onElement(e, elem, atts);
  }
  void setCameraProperties(float fov, float n, float f) override {
    Seen& s = g_seen[entity_->getName()];
    s.fov = fov, s.znear = n, s.zfar = f;
  }

 private:
  Entity* entity_ = nullptr;
};

constexpr char kHun[] = "Hun", kPo[] = "Po", kTerrain[] = "Terrain", kCamera[] = "Camera", kAtrezzo[] = "Attrezzo";
template <class B>
std::unique_ptr<EntityBuilder> make() {
  return std::unique_ptr<EntityBuilder>(new B);
}

class PlayerBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* e) override {
    e->setTag("player");
    e->setName("player");
  }
};

class SceneParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen.clear();
    EntityManager::get().clear();
    XMLSceneParser::clearBuilders();
    XMLSceneParser::registerBuilder("hun", make<RecordingBuilder<kHun>>);
    XMLSceneParser::registerBuilder("po", make<RecordingBuilder<kPo>>);
    XMLSceneParser::registerBuilder("terrain", make<RecordingBuilder<kTerrain>>);
    XMLSceneParser::registerBuilder("terreno", make<RecordingBuilder<kTerrain>>);
    XMLSceneParser::registerBuilder("camera", make<RecordingBuilder<kCamera>>);
    XMLSceneParser::registerBuilder("atrezzo", make<RecordingBuilder<kAtrezzo>>);
    XMLSceneParser::registerPlayerBuilder(make<PlayerBuilder>);
    Log::setSink([](LogLevel, const char* text) { messages.push_back(text); });
    messages.clear();
  }
  void TearDown() override {
    Log::setSink(nullptr);
    Log::resetOnce();
    XMLSceneParser::clearBuilders();
    EntityManager::get().clear();
  }
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (Entity* e : EntityManager::get().getEntities()) out.push_back(e->getName());
    return out;
  }
  static inline std::vector<std::string> messages;
};

}  // namespace

TEST_F(SceneParserTest, BuildsEntitiesWithNamesTagsBuildersAndOnePlayer) {
  {
    XMLSceneParser parser;
    ASSERT_TRUE(parser.xmlParseFile("tests/data/scenes/parser_a.xml"));
    EXPECT_FALSE(parser.isPlayerBuilt());  // only hun so far
    ASSERT_TRUE(parser.xmlParseFile("tests/data/scenes/parser_b.xml"));
    EXPECT_TRUE(parser.isPlayerBuilt());
  }
  // The player follows the later character directly; the obj without template and its content are gone.
  const std::vector<std::string> expected = {"ground", "rock", "hun_char", "capital", "cam_default", "t1", "",
                                             "orphan", "later", "po_char", "player", "t2", "after_player"};
  EXPECT_EQ(names(), expected);

  struct Case { const char* name; const char* tag; const char* builder; } cases[] = {
      {"hun_char", "hun", kHun},         {"po_char", "po", kPo},       {"capital", "Terrain", kAtrezzo},
      {"t1", "terreno", kTerrain},       {"t2", "terrain", kTerrain},  {"cam_default", "camera", kCamera},
      {"", "light", kAtrezzo}};
  for (const Case& c : cases) {
    Entity* e = EntityManager::get().getEntityByName(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e->getTag(), c.tag) << c.name;
    EXPECT_EQ(g_seen[c.name].builder, c.builder) << c.name;
    EXPECT_TRUE(g_seen[c.name].ended) << c.name;
    EXPECT_EQ(g_seen[c.name].unlockedCalls, 0) << c.name;
  }
  EXPECT_EQ(RenderMutex::levelsHeldByThisThread(), 0);
  // A template the game has no builder for yet is reported once, by name.
  int lightReports = 0;
  for (const std::string& m : messages) lightReports += m.find("\"light\"") != std::string::npos;
  EXPECT_EQ(lightReports, 1);
}

TEST_F(SceneParserTest, PosesAndParentsFollowTheFile) {
  XMLSceneParser parser;
  ASSERT_TRUE(parser.xmlParseFile("tests/data/scenes/parser_a.xml"));
  Entity* ground = EntityManager::get().getEntityByName("ground");
  Entity* rock = EntityManager::get().getEntityByName("rock");
  ASSERT_TRUE(ground && rock);
  EXPECT_EQ(rock->getParentEntity(), ground);
  // The parent keeps the child's world pose.
  const D3DXMATRIX& w = rock->getTransform()->getMatrix();
  EXPECT_FLOAT_EQ(w._41, 12.0f);
  EXPECT_FLOAT_EQ(w._42, 1.0f);
  EXPECT_FLOAT_EQ(w._13, -1.0f);
  // Moving the parent carries the child.
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 20, 0, 5);
  ground->getTransform()->setWorldMatrix(m);
  EXPECT_FLOAT_EQ(rock->getTransform()->getMatrix()._41, 22.0f);
  // A parent that closes later is not found.
  EXPECT_EQ(EntityManager::get().getEntityByName("orphan")->getParentEntity(), nullptr);
}

TEST_F(SceneParserTest, CameraPropertiesDefaultAndOnlyForCameras) {
  XMLSceneParser parser;
  ASSERT_TRUE(parser.xmlParseFile("tests/data/scenes/parser_a.xml"));
  const Seen& cam = g_seen["cam_default"];
  EXPECT_FLOAT_EQ(cam.fov, 70.0f);
  EXPECT_FLOAT_EQ(cam.znear, 3.0f);
  EXPECT_FLOAT_EQ(cam.zfar, 5000.0f);
  // A terrain's properties reach its builder's onElement only.
  const Seen& t1 = g_seen["t1"];
  EXPECT_FLOAT_EQ(t1.fov, -1.0f);
  EXPECT_EQ(t1.elements, (std::vector<std::string>{"obj", "properties"}));
}

TEST_F(SceneParserTest, BrokenFileKeepsTheEarlierEntitiesAndTheHalfBuiltOne) {
  {
    XMLSceneParser parser;
    EXPECT_FALSE(parser.xmlParseFile("tests/data/scenes/parser_broken.xml"));
    EXPECT_FALSE(parser.xmlParseFile("tests/data/scenes/does_not_exist.xml"));
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"whole", "cut_short"}));
  EXPECT_FALSE(g_seen["cut_short"].ended);
  EXPECT_FLOAT_EQ(EntityManager::get().getEntityByName("cut_short")->getTransform()->getMatrix()._43, 3.0f);
}

// A level's files one after another: a broken one is named once with its line and what of
// it stays, and the file after it starts outside the obj the fault cut (not inside it).
TEST_F(SceneParserTest, ABrokenSceneFileIsNamedAndTheNextOneStartsAfresh) {
  {
    XMLSceneParser parser;
    EXPECT_FALSE(parser.parseSceneFile("tests/data/scenes/parser_broken.xml"));
    EXPECT_FALSE(parser.parseSceneFile("tests/data/scenes/does_not_exist.xml"));
    EXPECT_TRUE(parser.parseSceneFile("tests/data/scenes/parser_b.xml"));
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"whole", "cut_short", "po_char", "t2", "after_player"}));
  EXPECT_TRUE(g_seen["po_char"].ended);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("tests/data/scenes/parser_broken.xml:", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("the level keeps the objects read before the fault, \"cut_short\" unfinished"),
            std::string::npos)
      << messages[0];
}

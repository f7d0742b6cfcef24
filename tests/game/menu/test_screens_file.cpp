// The screens file: read, merged, written escaped and atomically, read back the same.
#include "tests/game/menu/MenuFixture.h"

#include "game/menu/ScreenFileHandler.h"

namespace {

class ScreensFileTest : public MenuFixture {};

TEST_F(ScreensFileTest, TheSampleFileReadsAndWritesBackByteForByte) {
  const std::string sample = readFile("data/menu/screens/nerith.xml");
  ASSERT_FALSE(sample.empty());
  MenuController& c = MenuController::get();
  c.screensFile = "data/menu/screens/nerith.xml";
  ASSERT_TRUE(c.loadMenu());
  EXPECT_GT(c.definitions.size(), 5u);
  c.screensFile = dir + "/copy.xml";
  ASSERT_TRUE(c.saveMenu());
  EXPECT_EQ(readFile(c.screensFile), sample);
}

TEST_F(ScreensFileTest, MergesDefaultsAndEscapesNamesThatRoundTrip) {
  writeFile(dir + "/nerith.xml",
            "<menu>\n"
            "\t<menu_properties name=\"x\" />\n"
            "\t<resources>\n"
            "\t\t<resource name=\"logo\" type=\"0\" position=\"10 20 0\" />\n"
            "\t\t<resource />\n"
            "\t\t<resource name=\"&lt;odd&gt; &amp; &quot;name&quot; \xc3\xa9\" alias=\"a'b\" type=\"2\" "
            "resolution=\"640 384 0\" />\n"
            "\t\t<resource name=\"logo\" type=\"1\" position=\"1.5 2.25 0\" />\n"
            "\t</resources>\n"
            "</menu>\n");
  MenuController& c = MenuController::get();
  c.targetResolution = Vector3(1, 2, 3);
  ASSERT_TRUE(c.loadMenu());
  // menu_properties without targetResolution sets the default, not "unchanged".
  EXPECT_FLOAT_EQ(c.targetResolution.x, 1280.0f);
  EXPECT_FLOAT_EQ(c.targetResolution.y, 768.0f);
  ASSERT_EQ(c.definitions.size(), 3u);
  // The later "logo" replaced the first in place.
  EXPECT_EQ(c.definitions[0].name, "logo");
  EXPECT_EQ(c.definitions[0].type, 1);
  EXPECT_FLOAT_EQ(c.definitions[0].position.y, 2.25f);
  EXPECT_EQ(c.definitions[1].name, "noname_in_xml");
  EXPECT_EQ(c.definitions[1].alias, "noname_in_xml");
  EXPECT_FLOAT_EQ(c.definitions[1].resolution.y, 768.0f);
  EXPECT_FLOAT_EQ(c.definitions[1].fade.value, 1.0f);
  const std::string odd = c.definitions[2].name;
  EXPECT_EQ(odd, "<odd> & \"name\" \xe9");  // texts are 8-bit in memory, UTF-8 in the file

  const std::vector<MenuResource> before = c.definitions;
  c.screensFile = dir + "/written.xml";
  ASSERT_TRUE(c.saveMenu());
  const std::string written = readFile(c.screensFile);
  EXPECT_NE(written.find("&lt;odd&gt; &amp; &quot;name&quot;"), std::string::npos);
  c.definitions.clear();
  ASSERT_TRUE(c.loadMenu());
  ASSERT_EQ(c.definitions.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(c.definitions[i].name, before[i].name);
    EXPECT_EQ(c.definitions[i].alias, before[i].alias);
    EXPECT_EQ(c.definitions[i].type, before[i].type);
    EXPECT_EQ(c.definitions[i].position, before[i].position);
    EXPECT_EQ(c.definitions[i].resolution, before[i].resolution);
  }
  // And the second write is the first, byte for byte.
  ASSERT_TRUE(c.saveMenu());
  EXPECT_EQ(readFile(c.screensFile), written);
}

TEST_F(ScreensFileTest, AnUnwritablePathIsReportedAndTheOldFileStays) {
  MenuController& c = MenuController::get();
  c.definitions.resize(1);
  c.screensFile = dir + "/no/such/folder/nerith.xml";
  EXPECT_FALSE(c.saveMenu());
  // A missing file reads nothing and keeps the defaults.
  c.definitions.clear();
  EXPECT_FALSE(c.loadMenu());
  EXPECT_TRUE(c.definitions.empty());
  EXPECT_FLOAT_EQ(c.targetResolution.x, 1280.0f);

  // closeGame still quits when the save fails.
  c.closeGame();
  EXPECT_EQ(quits, 1);
}

// A screens file that does not read holds more than the menu got from it: a quit
// must leave it as it is, until it is mended and reads again.
TEST_F(ScreensFileTest, ADamagedFileSurvivesAQuitUnchanged) {
  std::string damaged = readFile("data/menu/screens/nerith.xml");
  ASSERT_GT(damaged.size(), 977u);
  damaged.replace(961, 16, std::string(16, '\0'));
  writeFile(dir + "/nerith.xml", damaged);
  MenuController& c = MenuController::get();
  EXPECT_FALSE(c.loadMenu());
  c.closeGame();
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(readFile(dir + "/nerith.xml"), damaged);

  // Mended, it reads and is written again.
  const std::string sample = readFile("data/menu/screens/nerith.xml");
  writeFile(dir + "/nerith.xml", sample);
  ASSERT_TRUE(c.loadMenu());
  c.definitions.resize(1);
  ASSERT_TRUE(c.saveMenu());
  EXPECT_NE(readFile(dir + "/nerith.xml"), sample);
}

}  // namespace

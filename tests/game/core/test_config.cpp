/*
 * Tests how Config reads its settings from XML text held in memory and from files, which defaults
 * each element applies, and how far a failed read gets. Each test builds a small document, feeds
 * it through xmlParseStream, xmlParseFile or load, and compares the fields through expectValues.
 * Two tests write temporary files under /tmp, with the process id in the name, and remove them at
 * the end. The last test swaps the global log sink for a collector and puts the previous sink back
 * afterwards. Config::get is checked to hand back the same object on every call.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/core/Config.h"
#include "game/core/Log.h"

#include <cstring>
#include <vector>

namespace {

// The settings one case expects, in the order expectValues compares them; language is compared as
// text against Config's string.
struct Values {
  bool fullscreen;
  int x, y;
  bool inverted;
  int quality;
  const char* language;
};

// Checks every field in turn and tags each failure with what, so a failing case inside a loop
// names its own document.
void expectValues(const Config& c, const Values& v, const std::string& what) {
  EXPECT_EQ(c.fullscreen, v.fullscreen) << what;
  EXPECT_EQ(c.x_res, v.x) << what;
  EXPECT_EQ(c.y_res, v.y) << what;
  EXPECT_EQ(c.inverted, v.inverted) << what;
  EXPECT_EQ(c.graphicQuality, v.quality) << what;
  EXPECT_EQ(c.language, v.language) << what;
}

// Each element applies its defaults only when it is present, and only for the attributes it lacks.
// An empty config keeps the start values; a screen holding only x_res gets y_res 768; an empty
// mouse makes inverted true; empty video and language give quality 1 and "es". In the last case,
// "yes" reads as true, "1280.9" is cut to 1280, a root not named config still parses, and the
// unknown element is skipped.
TEST(Config, ElementsApplyTheirOwnDefaults) {
  struct Case {
    const char* doc;
    Values expected;
  } const cases[] = {
      {"<config/>", {false, 0, 0, false, 0, ""}},
      {"<config><screen x_res=\"1920\"/></config>", {false, 1920, 768, false, 0, ""}},
      {"<config><mouse/></config>", {false, 0, 0, true, 0, ""}},
      {"<config><video/><language/></config>", {false, 0, 0, false, 1, "es"}},
      {"<cfg><language language=\"en\"/><screen fullscreen=\"yes\" x_res=\"1280.9\" y_res=\"720\"/>"
       "<mouse inverted=\"false\"/><video graphicQuality=\"2\"/><other x_res=\"5\"/></cfg>",
       {true, 1280, 720, false, 2, "en"}},
  };
  // A fresh Config for each case keeps values read from one document out of the next.
  for (const Case& c : cases) {
    Config cfg;
    std::istringstream in(c.doc);
    // The second argument is the source name the parser puts in its messages, as the log test at
    // the end shows.
    EXPECT_TRUE(cfg.xmlParseStream(in, "config"));
    expectValues(cfg, c.expected, c.doc);
  }
}

// A missing file returns false and leaves the start values. In the malformed document the mouse
// element is never closed, so video is read inside it and the error comes at the end. Everything
// read before that point stays: 800x600, inverted from "1", and video's default quality 1.
TEST(Config, MissingOrMalformedFileKeepsWhatWasRead) {
  Config missing;
  EXPECT_FALSE(missing.xmlParseFile("tests/none/config.xml"));
  expectValues(missing, {false, 0, 0, false, 0, ""}, "missing");

  Config bad;
  std::istringstream in("<config><screen x_res=\"800\" y_res=\"600\"/><mouse inverted=\"1\"><video/></config>");
  EXPECT_FALSE(bad.xmlParseStream(in, "bad"));
  expectValues(bad, {false, 800, 600, true, 1, ""}, "bad");
}

// The pid in the path keeps concurrent runs of the suite from sharing one file.
TEST(Config, SaveReadsBackTheSameSettings) {
  const std::string path = "/tmp/nerith_config_" + std::to_string(getpid()) + ".xml";
  Config out;
  out.fullscreen = true;
  out.x_res = 1920;
  out.y_res = 1080;
  out.inverted = false;
  out.graphicQuality = 3;
  out.language = "en";
  // The file is read back from the path set here, not from the name passed to save.
  out.setFileName(path);
  out.save("ignored.xml");
  Config in;
  // On failure the parser's error text is printed beside the assertion.
  ASSERT_TRUE(in.xmlParseFile(path)) << in.getErrorText();
  expectValues(in, {true, 1920, 1080, false, 3, "en"}, "round trip");
  std::remove(path.c_str());
}

// The configuration is written at every settings change: a damaged file keeps
// what it holds (and is named with its line), a missing one is written fresh.
TEST(Config, ADamagedFileIsNeverWrittenOverAMissingOneIsWritten) {
  const std::string path = "/tmp/nerith_config_damaged_" + std::to_string(getpid()) + ".xml";
  const std::string damaged = "<config>\n\t<screen x_res=\"800\" />\n\t<mouse inverted=\n</config>\n";
  { std::ofstream(path) << damaged; }
  Config cfg;
  EXPECT_FALSE(cfg.load(path));
  EXPECT_EQ(cfg.getErrorLine(), 4);  // where the stray "<" stands
  EXPECT_TRUE(Config::isDamagedFile(path));
  // Saving over a file that failed to load must leave it byte for byte as it was; the read-back
  // below checks exactly that.
  cfg.save("");
  std::ifstream back(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), std::istreambuf_iterator<char>()), damaged);

  // Once the file is gone, load fails without marking it damaged, so save writes a new file at the
  // path given to load.
  std::remove(path.c_str());
  Config fresh;
  EXPECT_FALSE(fresh.load(path));
  EXPECT_FALSE(Config::isDamagedFile(path));
  fresh.x_res = 640;
  fresh.save("");
  Config in;
  ASSERT_TRUE(in.load(path)) << in.getErrorText();
  EXPECT_EQ(in.x_res, 640);
  std::remove(path.c_str());
}

TEST(Config, ShippedFileReads) {
  Config cfg;
  // The path is relative, so this test depends on being run from the directory that holds data/.
  ASSERT_TRUE(cfg.xmlParseFile("data/config.xml")) << cfg.getErrorText();
  EXPECT_GT(cfg.x_res, 0);
  EXPECT_GT(cfg.y_res, 0);
  EXPECT_FALSE(cfg.language.empty());
  EXPECT_EQ(&Config::get(), &Config::get());
}

}  // namespace

namespace {

TEST(Config, EveryTruncationOfTheFileFailsCleanly) {
  const std::string doc =
      "<config>\n\t<screen fullscreen=\"true\" x_res=\"1920\" y_res=\"1080\" />\n\t<mouse inverted=\"false\" />\n"
      "\t<video graphicQuality=\"2\" />\n\t<language language=\"en\" />\n</config>\n";
  // Each length from 0 to size-1 is tried. Only len = size-1, which drops just the final newline,
  // still holds the whole document and parses.
  for (size_t len = 0; len < doc.size(); ++len) {
    Config cfg;
    std::istringstream in(doc.substr(0, len));
    const bool ok = cfg.xmlParseStream(in, "cut");
    // Only a cut inside the trailing line end still holds the whole document.
    EXPECT_EQ(ok, len >= doc.size() - 1) << len;
    if (!ok) {
      // rfind with start position 0 can only match at index 0, so this is a prefix check.
      EXPECT_EQ(cfg.getErrorText().rfind("XML Parser error '", 0), 0u) << len;
    }
    // Whatever was read is a value the full file also holds, or the untouched start value.
    EXPECT_TRUE(cfg.x_res == 0 || cfg.x_res == 1920) << len;
    EXPECT_TRUE(cfg.language.empty() || cfg.language == "en") << len;
  }
}

}  // namespace

namespace {

// Filled by collect; the sink is a plain function pointer, so the lines it receives have to go
// into a global.
std::vector<std::string> g_logged;
void collect(LogLevel, const char* text) { g_logged.emplace_back(text); }

// A number the settings file holds damaged is one error line with its place, and the
// element's default stands in (a screen size then goes on to the display's check).
TEST(Config, ADamagedNumberIsNamedWithItsPlaceAndTheDefaultStandsIn) {
  struct Case {
    const char* attribute;
    const char* text;
    const char* what;
  } const cases[] = {
      {"x_res", "1e39", "is not a finite number"},
      {"x_res", "nan", "is not a finite number"},
      {"y_res", "inf", "is not a finite number"},
      {"y_res", "-inf", "is not a finite number"},
      {"x_res", "abc", "is not a number"},
      {"y_res", "", "is not a number"},
      {"x_res", "3e9", "is out of range for a whole number (-2147483648 to 2147483647)"},
      {"y_res", "-2147483904", "is out of range for a whole number (-2147483648 to 2147483647)"},
      {"graphicQuality", "1e39", "is not a finite number"},
      {"graphicQuality", "high", "is not a number"},
  };
  // setSink returns the sink it replaces; that sink is put back at the end of the test.
  const Log::Sink before = Log::setSink(&collect);
  for (const Case& c : cases) {
    // graphicQuality belongs to the video element; x_res and y_res belong to screen.
    const std::string element = std::strcmp(c.attribute, "graphicQuality") == 0 ? "video" : "screen";
    const std::string doc = std::string("<config>\n<") + element + " " + c.attribute + "=\"" + c.text + "\"/>\n</config>\n";
    g_logged.clear();
    Config cfg;
    std::istringstream in(doc);
    // A bad number is reported but still counts as a successful parse.
    EXPECT_TRUE(cfg.xmlParseStream(in, "data/config.xml"));
    // The default that takes the bad value's place: 1 for video quality, 1280 for x_res, 768 for
    // y_res.
    const int expected = element == "video" ? 1 : std::strcmp(c.attribute, "x_res") == 0 ? 1280 : 768;
    const int read = element == "video" ? cfg.graphicQuality : std::strcmp(c.attribute, "x_res") == 0 ? cfg.x_res : cfg.y_res;
    EXPECT_EQ(read, expected) << doc;
    ASSERT_EQ(g_logged.size(), 1u) << doc;
    // Exactly one line per bad value, formatted as source:line: element attribute="text" reason;
    // using default.
    EXPECT_EQ(g_logged[0], "data/config.xml:2: " + element + " " + c.attribute + "=\"" + c.text + "\" " + c.what +
                               "; using " + std::to_string(expected))
        << doc;
  }
  // Whole numbers as save writes them (floats) and as a person writes them read unreported.
  g_logged.clear();
  Config cfg;
  // "1920.000000" is how save writes a number and " 1080" has a leading space; both must read
  // without a log line.
  std::istringstream in("<config><screen x_res=\"1920.000000\" y_res=\" 1080\"/><video graphicQuality=\"2\"/></config>");
  EXPECT_TRUE(cfg.xmlParseStream(in, "data/config.xml"));
  EXPECT_EQ(cfg.x_res, 1920);
  EXPECT_EQ(cfg.y_res, 1080);
  EXPECT_EQ(cfg.graphicQuality, 2);
  EXPECT_TRUE(g_logged.empty());
  Log::setSink(before);
}

}  // namespace

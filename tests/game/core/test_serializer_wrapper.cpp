/*
 * Tests the XML serializer base class by deriving small record classes that write attributes
 * through the writer methods in save and read them back in onStartElement, which load calls with
 * each element's AttributeMap. A save must open the file, nest openElement and closeElement calls,
 * write attributes inside an open element and end with closeFile, which reports whether the write
 * succeeded. The fixture creates a fresh temporary folder before each test and deletes it
 * afterwards. Further tests cover float formatting, remembered file names, values kept from a
 * malformed file, errors sent through a swapped log sink, unbalanced element calls and the
 * directory listing helpers.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "game/core/DirectoryListing.h"
#include "game/core/Log.h"
#include "game/core/SerializerWrapper.h"

namespace {

// Reads in binary so the exact bytes are compared, including tabs and newlines; a file that does
// not open gives an empty string because the iterator range is then empty.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tuning record with one value of every writer type.
class Tuning : public SerializerWrapper {
 public:
  // Only the "properties" element carries values, and each getter is given the current member as
  // its default, so an attribute absent from the file leaves that field unchanged.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override {
    if (elem != "properties") return;
    a = atts.getFloat("a", a);
    b = atts.getFloat("b", b);
    n = atts.getInt("n", n);
    flag = atts.getBool("flag", flag);
    text = atts.getString("text", text);
    // readVector3 fills the three components itself, with pos as the fallback, unlike getVector2
    // below, which returns the value; both reading styles are exercised.
    atts.readVector3("pos", pos.x, pos.y, pos.z, pos);
    dir = atts.getVector2("dir", dir);
  }
  void onEndElement(const std::string&) override {}
  // An empty name falls back to the remembered file name; "tuning" holds no attributes and wraps
  // "properties", whose true flag makes it the element the write calls fill and close as an empty
  // tag.
  void save(const std::string& name) override {
    openFile(name.empty() ? getFileName() : name);
    openElement("tuning", false);
    openElement("properties", true);
    writeFloat("a", a);
    writeFloat("b", b);
    writeInt("n", n);
    writeBool("flag", flag);
    writeString("text", text);
    writeVector3("pos", pos);
    writeVector2("dir", dir);
    closeElement();
    closeElement();
    // Kept so tests can see whether the whole write, including its final step, succeeded.
    lastSaveOk = closeFile();
  }
  float a = 0, b = 0;
  int n = 0;
  bool flag = false;
  std::string text;
  D3DXVECTOR3 pos{0, 0, 0};
  D3DXVECTOR2 dir{0, 0};
  bool lastSaveOk = false;
};

// Writes only two floats, to check the exact layout.
class TwoFloats : public SerializerWrapper {
 public:
  void onStartElement(const std::string&, const AttributeMap&) override {}
  void onEndElement(const std::string&) override {}
  // Writes a fixed tree three levels deep, holder over properties and over group over item, so the
  // expected text can check the indentation at each depth.
  void save(const std::string& name) override {
    openFile(name);
    openElement("holder", false);
    openElement("properties", true);
    writeFloat("x", 1.5f);
    writeFloat("y", 2.0f);
    closeElement();
    openElement("group", false);
    openElement("item", true);
    writeBool("on", true);
    closeElement();
    closeElement();
    closeElement();
    closeFile();
  }
};

class SerializerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array; a
    // null result stops the test before dir_ is used.
    char tmpl[] = "/tmp/nerith_ser_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // A recursive remove, because some tests create folders inside the temporary folder.
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// One tab per nesting level; an element opened with true closes as " />" on its own line, an
// element with children gets a separate end tag; 2.0f is written as "2" without trailing zeros.
TEST_F(SerializerTest, WritesTheIndentedLayout) {
  TwoFloats t;
  t.save(path("two.xml"));
  EXPECT_EQ(readAll(path("two.xml")),
            "<holder>\n"
            "\t<properties x=\"1.5\" y=\"2\" />\n"
            "\t<group>\n"
            "\t\t<item on=\"true\" />\n"
            "\t</group>\n"
            "</holder>\n");
}

// Cases reach the int minimum and maximum, a negative zero, the largest float, the smallest
// denormal, 16777217 (which as a float is 16777216), markup characters that need escaping, control
// characters, non-ASCII bytes and an empty string.
TEST_F(SerializerTest, EveryWriterRoundTripsThroughItsGetter) {
  struct Case {
    float a, b;
    int n;
    bool flag;
    std::string text;
  } const cases[] = {
      {1.5f, 2.0f, 0, true, "plain"},
      {0.1234567f, 1e-7f, -2147483647 - 1, false, "a&b <c> \"q\" 'x'"},
      {1280.0f, -0.0f, 2147483647, true, "ma\xF1" "ana \xE9t\xE9 \xAC"},
      {3.40282347e38f, std::numeric_limits<float>::denorm_min(), 7, false, "tab\there\nnew line\r"},
      {16777217.0f, 0.1f, 1, true, ""},
      {2.0f, 3.0f, 4, false, "del\x7F" "end"},
  };
  for (const Case& c : cases) {
    Tuning out;
    out.a = c.a;
    out.b = c.b;
    out.n = c.n;
    out.flag = c.flag;
    out.text = c.text;
    // The same vector values in every case, chosen to need many digits to read back exactly.
    out.pos = D3DXVECTOR3(0.3f, -1e-5f, 123456.789f);
    out.dir = D3DXVECTOR2(0.7f, 1.0f / 3.0f);
    out.save(path("t.xml"));
    ASSERT_TRUE(out.lastSaveOk);

    Tuning in;
    // Starts the flag at the opposite of the expected value, so a flag that was never read fails
    // instead of matching by default.
    in.flag = !c.flag;
    // On failure the message shows the parser's error text and the file as written.
    ASSERT_TRUE(in.load(path("t.xml"))) << in.getErrorText() << readAll(path("t.xml"));
    EXPECT_EQ(in.a, c.a);
    EXPECT_EQ(in.b, c.b);
    EXPECT_EQ(in.n, c.n);
    EXPECT_EQ(in.flag, c.flag);
    EXPECT_EQ(in.text, c.text);
    EXPECT_EQ(in.pos, out.pos);
    EXPECT_EQ(in.dir, out.dir);
  }
}

// What a file gave the game is what the game writes back, whatever the file held.
TEST_F(SerializerTest, TextReadFromAFileIsWrittenBackUnchanged) {
  // The attribute holds character references; the loaded bytes are pinned below, then a save and
  // reload must give those same bytes back, so whatever the loader produced survives the writer.
  std::ofstream(path("in.xml")) << "<t><properties text=\"&#x17F;&#x100;&#x7F;&#xE9;&#x20AC;x\"/></t>";
  Tuning first;
  ASSERT_TRUE(first.load(path("in.xml")));
  EXPECT_EQ(first.text, "??\x7F\xE9?x");
  first.save(path("out.xml"));
  ASSERT_TRUE(first.lastSaveOk);
  Tuning second;
  ASSERT_TRUE(second.load(path("out.xml"))) << second.getErrorText();
  EXPECT_EQ(second.text, first.text);
}

// formatFloat gives the shortest decimal text that parses back to the same float: 1/3 needs eight
// significant digits, "0.33333334", while 0.1 needs one, and a small value comes out in exponent
// form, "1e-07".
TEST(SerializerWrapperFloat, ShortestTextThatReadsBack) {
  struct Case {
    float value;
    const char* text;
  } const cases[] = {{1280.0f, "1280"}, {0.5f, "0.5"}, {2.0f, "2"}, {1e-7f, "1e-07"}, {0.1f, "0.1"},
                     {0.1234567f, "0.1234567"}, {1.0f / 3.0f, "0.33333334"}};
  for (const Case& c : cases) EXPECT_EQ(SerializerWrapper::formatFloat(c.value), c.text);
}

// A new object reports isLoaded true before any load; a failed load turns it false yet still
// records the path, and load("") afterwards reuses the name given to setFileName.
TEST_F(SerializerTest, LoadRemembersTheNameEvenWhenTheFileIsMissing) {
  Tuning t;
  EXPECT_TRUE(t.isLoaded());
  EXPECT_FALSE(t.load(path("missing.xml")));
  EXPECT_FALSE(t.isLoaded());
  EXPECT_EQ(t.getFileName(), path("missing.xml"));

  { std::ofstream(path("set.xml")) << "<tuning><properties a=\"4\"/></tuning>"; }
  t.setFileName(path("set.xml"));
  EXPECT_TRUE(t.load(""));
  EXPECT_EQ(t.a, 4.0f);
  EXPECT_EQ(t.getFileName(), path("set.xml"));
}

// The parser calls back as it reads, so both start tags have already run and set a and b before
// the mismatched end tag makes load return false.
TEST_F(SerializerTest, MalformedFileKeepsValuesReadBeforeTheError) {
  { std::ofstream(path("bad.xml")) << "<tuning><properties a=\"4\"/><properties b=\"5\"></tuning>"; }
  Tuning t;
  t.b = 9;
  EXPECT_FALSE(t.load(path("bad.xml")));
  EXPECT_EQ(t.a, 4.0f);
  EXPECT_EQ(t.b, 5.0f);  // the second start tag ran before the mismatched end
  EXPECT_NE(t.getErrorText().find("mismatched tag"), std::string::npos);
}

// Collects only Error-level messages while recordErrors is the installed sink; each test clears it
// first and restores the previous sink after.
std::vector<std::string> g_errors;
void recordErrors(LogLevel level, const char* text) {
  if (level == LogLevel::Error) g_errors.push_back(text);
}

// keep.xml is a folder holding a file, so saving to that path must fail; the test wants one logged
// error naming the path, the folder's file intact, and dir_ still holding a single entry.
TEST_F(SerializerTest, FailedSaveIsReportedAndLeavesNoTrace) {
  // A folder where the file should go: the final rename must fail.
  ASSERT_EQ(mkdir(path("keep.xml").c_str(), 0755), 0);
  std::ofstream(path("keep.xml/inside")) << "precious";
  g_errors.clear();
  // setSink returns the sink it replaces, which is put back right after the save so later tests
  // log as before.
  Log::Sink previous = Log::setSink(&recordErrors);
  Tuning t;
  t.save(path("keep.xml"));
  Log::setSink(previous);
  EXPECT_FALSE(t.lastSaveOk);
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_NE(g_errors[0].find("keep.xml"), std::string::npos);
  EXPECT_EQ(readAll(path("keep.xml/inside")), "precious");
  // No temporary file is left beside the target.
  EXPECT_EQ(std::system(("test $(ls -A " + dir_ + " | wc -l) -eq 1").c_str()), 0);
}

// Missing parent folders make closeFile return false and log exactly one error.
TEST_F(SerializerTest, SaveIntoAMissingFolderIsReported) {
  g_errors.clear();
  Log::Sink previous = Log::setSink(&recordErrors);
  Tuning t;
  t.save(path("no/such/folder.xml"));
  Log::setSink(previous);
  EXPECT_FALSE(t.lastSaveOk);
  EXPECT_EQ(g_errors.size(), 1u);
}

// A file that exists and does not read is one error naming it, its line, the fault and what
// stands in; a missing file (the first run's case) and a good one say nothing.
TEST_F(SerializerTest, AFileThatDoesNotReadIsReportedOnceWithItsLineAndFallback) {
  // faultFallback supplies the text that ends each error message after "; ".
  struct Reporting : Tuning {
    std::string faultFallback() const override { return "the defaults stand in"; }
  };
  using namespace std::string_literals;
  struct Case {
    const char* name;
    bool exists;
    std::string text;
    // The s literal keeps the embedded NUL in nul.xml, which a plain char pointer would cut short.
    const char* report;  // after the path; null: no error
  } cases[] = {
      {"missing.xml", false, "", nullptr},
      {"good.xml", true, "<tuning><properties a=\"1\"/></tuning>", nullptr},
      {"empty.xml", true, "", ":1: the file is empty; the defaults stand in"},
      {"cut.xml", true, "<tuning>\n<properties a=\"1\"", ":2: unclosed token; the defaults stand in"},
      {"nul.xml", true, "<tuning>\n\0</tuning>"s, ":2: not well-formed (invalid token); the defaults stand in"},
  };
  Log::Sink previous = Log::setSink(&recordErrors);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Binary mode writes the text byte for byte, NUL included.
    if (c.exists) std::ofstream(path(c.name), std::ios::binary) << c.text;
    g_errors.clear();
    Reporting t;
    // load returns true only for a file that exists and parses; a missing file returns false but
    // logs nothing.
    EXPECT_EQ(t.load(path(c.name)), c.exists && c.report == nullptr);
    if (c.report) {
      ASSERT_EQ(g_errors.size(), 1u);
      // The message is the path, then ":line: fault; fallback"; cut.xml stops inside its second
      // line, so it reads ":2: unclosed token".
      EXPECT_EQ(g_errors[0], path(c.name) + c.report);
    } else {
      EXPECT_TRUE(g_errors.empty());
    }
  }
  Log::setSink(previous);
}

// closeElement with nothing open and a negative indent must not crash; the exact bytes show that
// only the one element "a" is written.
TEST_F(SerializerTest, CloseElementWithoutOpenAndIndentBelowZeroAreHarmless) {
  struct Unbalanced : TwoFloats {
    void save(const std::string& name) override {
      openFile(name);
      closeElement();
      writeIndent(-3);
      openElement("a", true);
      writeIndent(1);
      closeElement();
      closeElement();
      closeFile();
    }
  } u;
  u.save(path("u.xml"));
  EXPECT_EQ(readAll(path("u.xml")), "<a \t\t/>\n");
}

TEST_F(SerializerTest, ListFilesCutsTheExtensionLengthFromTheEndAndPrintsNothing) {
  for (const char* f : {"rock.dds", "rock.dds.bak", "grass.tga", "notes.txt"}) std::ofstream(path(f)) << "x";
  std::vector<std::string> out;
  testing::internal::CaptureStdout();
  listFilesWithExtensions(out, dir_ + "/", {".dds", ".tga"});
  const std::string echoed = testing::internal::GetCapturedStdout();
  // The match may sit anywhere, but the cut is the extension's length from the end.
  EXPECT_EQ(out, (std::vector<std::string>{"grass", "rock", "rock.dds"}));
  EXPECT_EQ(echoed, "") << "a listing is no message";

  out.clear();
  testing::internal::CaptureStderr();
  // A folder that cannot be opened writes something to stderr and adds no names.
  listFilesWithExtensions(out, path("nope/"), {".dds"});
  EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
  EXPECT_TRUE(out.empty());
}

// Each folder's subfolders come before the folder itself, so b/c/ precedes b/; dot folders and
// their contents and plain files are left out, and every path ends with '/'.
TEST_F(SerializerTest, ListDirectoriesDepthFirstSkippingDotFolders) {
  for (const char* d : {"a", "a/b", "a/b/c", "a/d", "a/.svn", "a/.svn/x"}) ASSERT_EQ(mkdir(path(d).c_str(), 0755), 0);
  std::ofstream(path("a/file.txt")) << "x";
  std::vector<std::string> out;
  const std::string a = path("a/");
  listDirectoriesRecursive(out, a, 0);
  EXPECT_EQ(out, (std::vector<std::string>{a + "b/c/", a + "b/", a + "d/"}));

  testing::internal::CaptureStderr();
  listDirectoriesRecursive(out, path("none/"), 0);
  // The exact message for a folder that cannot be opened.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't open the directory " + path("none/") + "\n");
}

}  // namespace

/*
 * Exercises the XML parser base class and the attribute getters through small test subclasses that
 * capture what the parser hands them. RecordingParser flattens each start, text and end callback
 * into one string, so a whole parse compares as one vector. OneElementParser runs a chosen getter
 * on element "e" and keeps its text result. The tests cover callback order, the exact error text
 * for malformed input, missing and block-sized files, exceptions thrown from callbacks, UTF-8 to
 * Latin-1 conversion, and each getter's parsing and fallback rules. The last test swaps the log
 * sink to recordError until it puts the previous sink back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/CXMLParser.h"
#include "game/core/Log.h"
#include "game/core/Vector3.h"
#include "game/core/XmlText.h"

namespace {

// Records every callback as one line: "<name a=v ...", "#text", "/name".
class RecordingParser : public CXMLParser {
 public:
  // Attributes are joined in the map's index order as name=value, with no quoting, so a resolved
  // value such as "q" in quotes shows as y="q".
  void onStartElement(const std::string& elem, const AttributeMap& atts) override {
    std::string line = "<" + elem;
    for (size_t i = 0; i < atts.size(); ++i) line += " " + atts.nameAt(i) + "=" + atts.valueAt(i);
    events.push_back(line);
  }
  void onText(const std::string& text) override {
    // Every entry starts with a one-character prefix, so back()[0] is always readable. Consecutive
    // onText calls append to the same '#' entry, and a start or end event between them begins a
    // new one.
    if (!events.empty() && events.back()[0] == '#') {
      events.back() += text;  // runs of one text node are joined
    } else {
      events.push_back("#" + text);
    }
  }
  void onEndElement(const std::string& elem) override { events.push_back("/" + elem); }
  // The name is only what error messages print for the stream; nullptr prints as <UNNAMED>.
  bool parse(const std::string& doc, const char* name = "doc") {
    std::istringstream in(doc);
    return xmlParseStream(in, name);
  }
  std::vector<std::string> events;
};

TEST(CXMLParser, CallbacksInDocumentOrderWithEntitiesResolved) {
  RecordingParser p;
  // &quot; is resolved inside an attribute value and &amp; inside text, and the empty element <b/>
  // still produces both a start and an end event.
  ASSERT_TRUE(p.parse("<a x=\"1\" y=\"&quot;q&quot;\"><b/>a&amp;b</a>"));
  const std::vector<std::string> expected = {"<a x=1 y=\"q\"", "<b", "/b", "#a&b", "/a"};
  EXPECT_EQ(p.events, expected);
  // A successful parse leaves the error text empty.
  EXPECT_EQ(p.getErrorText(), "");
}

TEST(CXMLParser, MalformedDocumentsGiveTheParserErrorText) {
  struct Case {
    const char* doc;
    const char* name;
    const char* expected;
  } const cases[] = {
      {"", "empty.xml", "XML Parser error 'no element found' at line 1 when processing input stream( empty.xml )\n"},
      {"<a>\n<b></a>", nullptr, "XML Parser error 'mismatched tag' at line 2 when processing input stream( <UNNAMED> )\n"},
      {"<a><b>", "cut.xml", "XML Parser error 'no element found' at line 1 when processing input stream( cut.xml )\n"},
      {"<a x=\"1\" x=\"2\"/>", "dup", "XML Parser error 'duplicate attribute' at line 1 when processing input stream( dup )\n"},
      {"<a>&bogus;</a>", "ent", "XML Parser error 'undefined entity' at line 1 when processing input stream( ent )\n"},
      {"<a/><b/>", "two", "XML Parser error 'junk after document element' at line 1 when processing input stream( two )\n"},
      {"<a>\xff\xfe</a>", "bytes", "XML Parser error 'not well-formed (invalid token)' at line 1 when processing input stream( bytes )\n"},
  };
  // A fresh parser per case keeps one case's error text from carrying into the next.
  for (const Case& c : cases) {
    RecordingParser p;
    EXPECT_FALSE(p.parse(c.doc, c.name)) << c.doc;
    EXPECT_EQ(p.getErrorText(), c.expected) << c.doc;
  }
}

// Events delivered before the error are kept, not rolled back, and a later successful parse on the
// same object clears the old error text.
TEST(CXMLParser, CallbacksBeforeTheErrorHaveRunAndNextParseClearsTheError) {
  RecordingParser p;
  EXPECT_FALSE(p.parse("<root><ok/><bad></root>"));
  // At least <root, <ok and /ok arrive before the mismatched </root>.
  ASSERT_GE(p.events.size(), 3u);
  EXPECT_EQ(p.events[0], "<root");
  EXPECT_EQ(p.events[1], "<ok");
  EXPECT_TRUE(p.parse("<fine/>"));
  EXPECT_EQ(p.getErrorText(), "");
}

// Unlike parser errors, the not-found text has no trailing newline, and no callback runs because
// nothing is read.
TEST(CXMLParser, MissingFileKeepsNotFoundTextAndRunsNoCallback) {
  RecordingParser p;
  EXPECT_FALSE(p.xmlParseFile("tests/no_such_file.xml"));
  EXPECT_EQ(p.getErrorText(), "XML File tests/no_such_file.xml not found");
  EXPECT_TRUE(p.events.empty());
}

TEST(CXMLParser, FileOfExactBlockMultipleParses) {
  // Sizes of exactly 8192 and 16384 bytes and one byte either side of 8192, so a file ending
  // exactly on such a boundary must still parse to the end.
  for (size_t size : {size_t(8192), size_t(16384), size_t(8191), size_t(8193)}) {
    std::string doc = "<r>";
    const std::string tail = "</r>";
    // Filler fills the gap between the two tags: for 8192 bytes that is 8192 - 3 - 4 = 8185 'x'
    // characters.
    doc += std::string(size - doc.size() - tail.size(), 'x');
    doc += tail;
    ASSERT_EQ(doc.size(), size);
    // The process id in the path keeps parallel test runs from writing the same file.
    const std::string path = "/tmp/nerith_xml_block_" + std::to_string(getpid());
    { std::ofstream(path, std::ios::binary) << doc; }
    RecordingParser p;
    EXPECT_TRUE(p.xmlParseFile(path)) << size << " " << p.getErrorText();
    ASSERT_EQ(p.events.size(), 3u);
    // Three events means the text, even if delivered in several pieces, was joined into one entry.
    // Its length is size - 7 characters plus the '#', e.g. 8186 for 8192.
    EXPECT_EQ(p.events[1].size(), size - 7 + 1);  // "#" + the text
    std::remove(path.c_str());
  }
}

// The callback counts start elements and throws on "boom".
TEST(CXMLParser, ExceptionInACallbackStopsTheParseInsteadOfEscaping) {
  struct Throwing : CXMLParser {
    int seen = 0;
    void onStartElement(const std::string& elem, const AttributeMap&) override {
      ++seen;
      if (elem == "boom") throw std::runtime_error("bad value");
    }
  } p;
  std::istringstream in("<a><boom/><after/></a>");
  EXPECT_FALSE(p.xmlParseStream(in, "t"));
  // Two starts, "a" and "boom", are seen; "after" is never reached, so the throw ends the parse.
  EXPECT_EQ(p.seen, 2);
  // The exception's what() text takes the place of the parser's own message in the same error
  // format.
  EXPECT_EQ(p.getErrorText(), "XML Parser error 'bad value' at line 1 when processing input stream( t )\n");
}

TEST(Utf8ToLatin1, ConversionTable) {
  struct Case {
    std::string in;
    std::string out;
  } const cases[] = {
      {"plain", "plain"},
      {"\xC3\xB1", "\xF1"},               // U+00F1
      {"\xE2\x82\xAC", "?"},              // U+20AC has no 8-bit form
      {"\xC5\xBF\xC4\x80", "??"},          // U+017F and U+0100, not DEL and NUL
      {"a\x7F" "b", "a\x7F" "b"},          // DEL is text
      {"a\x80\xBF" "b", "ab"},            // stray continuation bytes
      {"a\xFE\xFF" "b", "ab"},
      {"ab\xE2\x82", "ab"},               // cut-off sequence ends the text
      {"\xC3\xA9\xF0\x9F\x98\x81z", "\xE9?z"},  // 4-byte U+1F601
  };
  // The conversion takes a pointer and a byte count, not a terminated string.
  for (const Case& c : cases) EXPECT_EQ(utf8ToLatin1(c.in.data(), c.in.size()), c.out) << c.in;
}

// Builds an AttributeMap without any parser, setting the pairs in the order given.
AttributeMap makeAtts(std::initializer_list<std::pair<const char*, const char*>> items) {
  AttributeMap m;
  for (const auto& kv : items) m.set(kv.first, kv.second);
  return m;
}

// Only "1" and yes/true in all-lower, all-upper or capitalised form count as true. A leading
// space, mixed case such as "tRUE", "y", "on" or "2" all give false.
TEST(AttributeMap, BoolTable) {
  struct Case {
    const char* value;
    bool expected;
  } const cases[] = {{"1", true},      {"yes", true},   {"YES", true},   {"Yes", true}, {"true", true},
                     {"TRUE", true},   {"True", true},  {"y", false},    {"on", false}, {"false", false},
                     {" true", false}, {"", false},     {"tRUE", false}, {"2", false}};
  for (const Case& c : cases) {
    const AttributeMap m = makeAtts({{"v", c.value}});
    // The default passed is the opposite of the expected result, so a row passes only if the value
    // itself, not the fallback, decided it.
    EXPECT_EQ(m.getBool("v", !c.expected), c.expected) << '"' << c.value << '"';
  }
  // With the attribute missing, the default comes back either way.
  const AttributeMap empty;
  EXPECT_TRUE(empty.getBool("v", true));
  EXPECT_FALSE(empty.getBool("v", false));
}

// Present values follow atoi and atof even when they fail. "12abc" gives 12, "abc" gives 0 rather
// than the default, leading spaces are skipped, and "1280.9" truncates to 1280. The default is
// used only when the attribute is missing.
TEST(AttributeMap, NumbersFollowAtoiAndAtof) {
  const AttributeMap m = makeAtts({{"i1", "12abc"}, {"i2", "abc"}, {"i3", "  -7"}, {"f1", "1e3"}, {"f2", "1280.9"},
                                   {"c", "xyz"}, {"e", ""}, {"s", "ma\xC3\xB1" "ana"}});
  EXPECT_EQ(m.getInt("i1", 5), 12);
  EXPECT_EQ(m.getInt("i2", 5), 0);
  EXPECT_EQ(m.getInt("i3", 5), -7);
  EXPECT_EQ(m.getInt("f2", 5), 1280);
  EXPECT_EQ(m.getInt("missing", 5), 5);
  EXPECT_FLOAT_EQ(m.getFloat("f1", 0), 1000.0f);
  EXPECT_FLOAT_EQ(m.getFloat("missing", 2.5f), 2.5f);
  // getChar returns the first character; an empty value falls back just as a missing one does.
  EXPECT_EQ(m.getChar("c", '?'), 'x');
  EXPECT_EQ(m.getChar("e", '?'), '?');
  EXPECT_EQ(m.getChar("missing", '?'), '?');
  // getString converts the UTF-8 value to Latin-1, so the two-byte sequence becomes the single
  // byte F1.
  EXPECT_EQ(m.getString("s", ""), "ma\xF1" "ana");
  EXPECT_EQ(m.getString("missing", "es"), "es");
}

TEST(AttributeMap, VectorsQuaternionsAndMatrices) {
  const AttributeMap m = makeAtts({{"v", "1 2"}, {"v2", "3"}, {"q", "0.1 0.2 0.3 0.9"}, {"q2", "1 2"},
                                   {"m", "1 0 0 0 1 0 0 0 1 5 6 7"}, {"mshort", "2 3"}});
  const D3DXVECTOR3 v = m.getVector3("v", D3DXVECTOR3(9, 9, 9));
  // getVector3 fills components absent from the text with 0: "1 2" gives (1, 2, 0).
  EXPECT_EQ(v, D3DXVECTOR3(1, 2, 0));
  EXPECT_EQ(m.getVector3("missing", D3DXVECTOR3(9, 8, 7)), D3DXVECTOR3(9, 8, 7));
  // The same getter is overloaded for the game's Vector3 and gives the same result.
  const Vector3 gameVector = m.getVector3("v", Vector3(9, 9, 9));  // the game's own vector type
  EXPECT_EQ(gameVector, Vector3(1, 2, 0));
  D3DXVECTOR3 r(4, 4, 4);
  // With the attribute missing, readVector3 writes all three given defaults into r.
  m.readVector3("missing", 1, 2, 3, r);
  EXPECT_EQ(r, D3DXVECTOR3(1, 2, 3));
  m.readVector3("v", 0, 0, 0, r);
  // readVector3 writes only the components present in the text, so r's z of 3 from the previous
  // call survives.
  EXPECT_EQ(r, D3DXVECTOR3(1, 2, 3));  // z absent from the text keeps its value
  // getVector2 likewise zero-fills: "3" gives (3, 0).
  EXPECT_EQ(m.getVector2("v2", D3DXVECTOR2(5, 5)), D3DXVECTOR2(3, 0));

  D3DXQUATERNION q(9, 9, 9, 9);
  // A missing attribute leaves the quaternion untouched.
  m.getQuaternion("missing", q);
  EXPECT_EQ(q, D3DXQUATERNION(9, 9, 9, 9));
  m.getQuaternion("q", q);
  EXPECT_EQ(q, D3DXQUATERNION(0.1f, 0.2f, 0.3f, 0.9f));

  D3DXMATRIX mat;
  // Every cell is set to 42 so the test can see which cells getMatrix writes.
  for (int i = 0; i < 16; ++i) (&mat._11)[i] = 42.0f;
  // The twelve values fill the first three cells of each row in order (_11 _12 _13, _21 ... _43).
  // The fourth column is forced to 0, 0, 0, 1, so "... 5 6 7" lands in _41 _42 _43 as the
  // translation row.
  m.getMatrix("m", mat);
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ((&mat._11)[i], expected[i]) << i;

  for (int i = 0; i < 16; ++i) (&mat._11)[i] = 42.0f;
  m.getMatrix("missing", mat);  // cells kept, fourth column still set
  EXPECT_EQ(mat._11, 42.0f);
  EXPECT_EQ(mat._43, 42.0f);
  EXPECT_EQ(mat._14, 0.0f);
  EXPECT_EQ(mat._44, 1.0f);
  // A short list writes only as many cells as it has values: "2 3" sets _11 and _12 and leaves _13
  // at 42.
  m.getMatrix("mshort", mat);
  EXPECT_EQ(mat._11, 2.0f);
  EXPECT_EQ(mat._12, 3.0f);
  EXPECT_EQ(mat._13, 42.0f);
}

// Filled by recordError while it is the log sink; each row of the last test clears it first.
std::vector<std::string> g_errors;
void recordError(LogLevel level, const char* text) {
  // Only error-level messages are kept, so other log output does not disturb the one-line checks.
  if (level == LogLevel::Error) g_errors.emplace_back(text);
}

// Runs a getter on the attributes of the second line's element, as a reader does.
class OneElementParser : public CXMLParser {
 public:
  // The getter is stored and runs only for an element named "e"; got stays empty if none appears.
  explicit OneElementParser(std::function<std::string(const AttributeMap&)> get) : get_(std::move(get)) {}
  void onStartElement(const std::string& elem, const AttributeMap& atts) override {
    if (elem == "e") got = get_(atts);
  }
  std::string got;

 private:
  std::function<std::string(const AttributeMap&)> get_;
};

// Uses the stream's default six significant digits, which is why FLT_MAX reads back as
// "3.40282e+38".
std::string floats(const float* v, int n) {
  std::ostringstream out;
  for (int i = 0; i < n; ++i) out << (i ? " " : "") << v[i];
  return out.str();
}

// A number that is not finite as a float, or a whole number past int's range, is one error line
// naming the file, the line, the element and the attribute, and the getter's fallback stands in:
// its default, or for a vector, quaternion or matrix the whole of what it gives when the attribute
// is missing. Finite values keep each getter's own rules.
TEST(AttributeMap, NumbersNotFiniteOrPastIntAreNamedAndFallBack) {
  using Get = std::function<std::string(const AttributeMap&)>;
  const Get getInt = [](const AttributeMap& a) { return std::to_string(a.getInt("v", 7)); };
  const Get getFloat = [](const AttributeMap& a) {
    const float f = a.getFloat("v", 2.5f);
    return floats(&f, 1);
  };
  // getFloatAsInt clamps finite values to int's range, e.g. 1e10 gives INT_MAX, but treats
  // non-finite ones as errors.
  const Get asInt = [](const AttributeMap& a) { return std::to_string(a.getFloatAsInt("v", 3)); };
  const Get vector3 = [](const AttributeMap& a) {
    const D3DXVECTOR3 v = a.getVector3("v", D3DXVECTOR3(9, 8, 7));
    return floats(&v.x, 3);
  };
  const Get readVector3 = [](const AttributeMap& a) {
    D3DXVECTOR3 v(4, 4, 4);
    a.readVector3("v", 1, 2, 3, v);
    return floats(&v.x, 3);
  };
  const Get vector2 = [](const AttributeMap& a) {
    const D3DXVECTOR2 v = a.getVector2("v", D3DXVECTOR2(5, 6));
    return floats(&v.x, 2);
  };
  const Get quaternion = [](const AttributeMap& a) {
    D3DXQUATERNION q(9, 9, 9, 9);
    a.getQuaternion("v", q);
    return floats(&q.x, 4);
  };
  // Cells start as their own index, so the fallback shows which cells a missing attribute keeps.
  // The fourth column still becomes 0, 0, 0, 1 (3, 7 and 11 turn to 0, 15 to 1), while the message
  // lists only the twelve kept cells.
  const Get matrix = [](const AttributeMap& a) {
    D3DXMATRIX m;
    for (int i = 0; i < 16; ++i) (&m._11)[i] = float(i);
    a.getMatrix("v", m);
    return floats(&m._11, 16);
  };
  // Shared message tails; the getter's fallback is printed after "using ".
  const std::string notFinite = "is not a finite number; using ";
  const std::string pastInt = "is out of range for a whole number (-2147483648 to 2147483647); using ";
  const struct {
    const char* text;
    Get get;
    std::string got;
    std::string error;  // after `e v="<text>" `; empty: nothing said
  } rows[] = {
      {"4294967296", getInt, "7", pastInt + "7"},  // atoi: 0
      {"2147483648", getInt, "7", pastInt + "7"},  // atoi: -2147483648
      {"-2147483649", getInt, "7", pastInt + "7"},
      {"99999999999999999999999", getInt, "7", pastInt + "7"},
      {"2147483647", getInt, "2147483647", ""},
      {"-2147483648x", getInt, "-2147483648", ""},
      {"1e39", getFloat, "2.5", notFinite + "2.5"},
      {"-1e39", getFloat, "2.5", notFinite + "2.5"},
      {"nan", getFloat, "2.5", notFinite + "2.5"},
      {" -INFINITY", getFloat, "2.5", notFinite + "2.5"},
      {"3.40282347e+38", getFloat, "3.40282e+38", ""},  // FLT_MAX as the writer writes it
      {"1e-50", getFloat, "0", ""},                     // below float's range is 0, a number still
      {"nan", asInt, "3", notFinite + "3"},
      {"inf", asInt, "3", notFinite + "3"},
      {"1e10", asInt, std::to_string(INT_MAX), ""},  // finite: held to int's range, as before
      {"1 nan 2", vector3, "9 8 7", notFinite + "9 8 7"},
      {"1 2", vector3, "1 2 0", ""},
      {"1 2 inf", readVector3, "1 2 3", notFinite + "1 2 3"},
      {"1e39 0", vector2, "5 6", notFinite + "5 6"},
      {"0 0 nan 1", quaternion, "9 9 9 9", notFinite + "9 9 9 9"},
      {"1 0 0 0 1 0 0 0 1 1e39 0 0", matrix, "0 1 2 0 4 5 6 0 8 9 10 0 12 13 14 1",
       notFinite + "0 1 2 4 5 6 8 9 10 12 13 14"},
  };
  // setSink returns the sink it replaced, and that sink is put back before the final checks.
  const Log::Sink previous = Log::setSink(&recordError);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    g_errors.clear();
    OneElementParser parser(r.get);
    // Element e sits on the document's second line, so every error line starts "numbers.xml:2:".
    std::istringstream in(std::string("<a>\n<e v=\"") + r.text + "\"/></a>");
    ASSERT_TRUE(parser.xmlParseStream(in, "numbers.xml"));
    EXPECT_EQ(parser.got, r.got);
    if (r.error.empty()) {
      // The streamed front() is evaluated only when the expectation fails, that is, when g_errors
      // is not empty.
      EXPECT_TRUE(g_errors.empty()) << g_errors.front();
    } else {
      ASSERT_EQ(g_errors.size(), 1u);
      // An error line is file:line: then the element name, the attribute as written in the file,
      // and the tail.
      EXPECT_EQ(g_errors[0], std::string("numbers.xml:2: e v=\"") + r.text + "\" " + r.error);
    }
  }
  // Attributes made without a file are named by themselves.
  g_errors.clear();
  // A map filled by set has no file, line or element, so its message starts at the attribute
  // itself.
  AttributeMap made;
  made.set("v", "nan");
  EXPECT_EQ(made.getFloat("v", 1.0f), 1.0f);
  Log::setSink(previous);
  // Checked after the previous sink is back, so these asserts see only what recordError captured.
  ASSERT_EQ(g_errors.size(), 1u);
  EXPECT_EQ(g_errors[0], "v=\"nan\" is not a finite number; using 1");
}

}  // namespace

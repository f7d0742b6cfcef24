// The XML reader and every attribute getter, on each attribute of each element.
#include "game/core/AttributeMap.h"
#include "game/core/CXMLParser.h"
#include "game/core/Vector3.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

// Asks every typed getter for the same attribute, so each conversion (string, int, float, bool,
// char, 2D and 3D vectors, quaternion, matrix) parses the same fuzzed value text.
class EveryGetter : public CXMLParser {
 public:
  void onStartElement(const std::string&, const AttributeMap& atts) override {
    for (size_t i = 0; i < atts.size(); ++i) {
      const char* name = atts.nameAt(i).c_str();
      sink += atts.getString(name, "").size();
      sink += atts.getInt(name, 0);
      sink += atts.getFloat(name, 0.0f);
      sink += atts.getBool(name, false);
      sink += atts.getChar(name, ' ');
      sink += atts.getVector2(name, D3DXVECTOR2(0, 0)).x;
      sink += atts.getVector3(name, Vector3()).y;
      D3DXQUATERNION q;
      atts.getQuaternion(name, q);
      D3DXMATRIX m;
      atts.getMatrix(name, m);
      sink += q.w + m._44;
    }
  }
  void onText(const std::string& text) override { sink += text.size(); }
  // Every getter result and each text length is added here so the calls' results are used; the
  // total is never checked.
  double sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  std::istringstream in(fuzz::text(data, size));
  EveryGetter reader;
  // The parse result is ignored: any input, well formed or not, only has to be read to the end or
  // to its error without crashing.
  reader.xmlParseStream(in, "fuzz.xml");
  return 0;
}

// XML reader throughput on a scene-like document, against Expat alone with
// empty callbacks on the same bytes. The "ratio" counter is reader time over
// bare-Expat time: what the callbacks, attribute maps and text conversion cost.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "game/core/CXMLParser.h"

namespace {

// About 5 MB of scene-file-shaped XML: obj elements with mesh, material and transform children.
const std::string& sceneDocument() {
  static const std::string doc = [] {
    std::string s = "<scene>\n";
    char line[512];
    for (int i = 0; s.size() < 5u * 1024u * 1024u; ++i) {
      std::snprintf(line, sizeof(line),
                    "\t<obj name=\"rock_%d\" template=\"attrezzo\">\n"
                    "\t\t<mesh name=\"scene0/rock_%d\" stage=\"solid\" mesh_type=\"default\" />\n"
                    "\t\t<mat name=\"rock_mat_%d\" map_channel=\"1\" diffuse=\"rock_d\" normalmap=\"rock_n\" />\n"
                    "\t\t<transform matrix=\"1 0 0 0 1 0 0 0 1 %d.5 0.25 -%d.75\" />\n"
                    "\t\t<properties fov=\"70\" near=\"1\" far=\"5000\">caf\xC3\xA9</properties>\n"
                    "\t</obj>\n",
                    i, i % 97, i % 13, i, i);
      s += line;
    }
    s += "</scene>\n";
    return s;
  }();
  return doc;
}

// A reader that touches what a scene reader would: an attribute look-up per element.
class SceneLikeReader : public CXMLParser {
 public:
  void onStartElement(const std::string&, const AttributeMap& atts) override {
    if (atts.find("name")) ++named;
  }
  void onText(const std::string& text) override { textBytes += text.size(); }
  long named = 0;
  long textBytes = 0;
};

double readerSeconds() {
  SceneLikeReader r;
  std::istringstream in(sceneDocument());
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = r.xmlParseStream(in, "bench");
  const auto t1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ok);
  benchmark::DoNotOptimize(r.named);
  return std::chrono::duration<double>(t1 - t0).count();
}

void XMLCALL emptyStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL emptyEnd(void*, const XML_Char*) {}
void XMLCALL emptyText(void*, const XML_Char*, int) {}

double bareExpatSeconds() {
  const std::string& doc = sceneDocument();
  const auto t0 = std::chrono::steady_clock::now();
  XML_Parser p = XML_ParserCreate(nullptr);
  XML_SetElementHandler(p, emptyStart, emptyEnd);
  XML_SetCharacterDataHandler(p, emptyText);
  // Same 8192-byte blocks as the reader, straight from memory.
  size_t pos = 0;
  for (;;) {
    const size_t n = std::min<size_t>(8192, doc.size() - pos);
    const bool last = n < 8192;
    XML_Parse(p, doc.data() + pos, static_cast<int>(n), last);
    pos += n;
    if (last) break;
  }
  XML_ParserFree(p);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count();
}

void BM_CXMLParserScene(benchmark::State& state) {
  double reader = 0, bare = 0;
  for (auto _ : state) {
    const double r = readerSeconds();
    state.SetIterationTime(r);
    reader += r;
    state.PauseTiming();
    bare += bareExpatSeconds();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sceneDocument().size()));
  state.counters["ratio"] = bare > 0 ? reader / bare : 0.0;
}
BENCHMARK(BM_CXMLParserScene)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareExpatScene(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(bareExpatSeconds());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sceneDocument().size()));
}
BENCHMARK(BM_BareExpatScene)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A spline file (data/splines/<name>.xml: the camera's path and the fireflies'
// wisp paths), then a lap and a half along it as a firefly travels it.
#include "game/ai/XMLSplineParser.h"
#include "game/animation/SplineComp.h"
#include "game/core/GameTimer.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::quiet();
  SplineComp spline;
  XMLSplineParser reader(&spline);
  std::istringstream in(fuzz::text(data, size));
  reader.xmlParseStream(in, "spline.xml");
  GameTimer::get().delta = 1.0f / 60.0f;
  Vector3 position;
  for (int frame = 0; frame < 270; ++frame) spline.advance(position, 3.0f);
  return 0;
}

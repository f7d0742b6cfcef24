#include "game/postprocess/SmaaTables.h"

#include <cmath>

namespace SmaaTables {

int pairLength(bool nearLine, bool nearCross, bool farLine, bool farCross, bool forward) {
  if (forward) {
    // Searching right or down, a texel's crossing edge lies on its near side: it ends
    // the line before that texel.
    if (nearCross || !nearLine) return 0;
    if (farCross || !farLine) return 1;
    return 2;
  }
  // Searching left or up, a texel's crossing edge lies on its far side: the texel is
  // still on the line, and the line ends after it.
  if (!nearLine) return 0;
  if (nearCross || !farLine) return 1;
  return 2;
}

namespace {
// The pair of texel states closest to a filtered value 0.75 near + 0.25 far.
void decodePair(float v, bool* nearOn, bool* farOn) {
  float best = 10.0f;
  for (int n = 0; n < 2; ++n)
    for (int f = 0; f < 2; ++f) {
      const float d = std::fabs(0.75f * float(n) + 0.25f * float(f) - v);
      if (d < best) best = d, *nearOn = n != 0, *farOn = f != 0;
    }
}

// Height of the line at x (0..length) between the edge (0) and the crossing mid-points
// (+-0.5); positive heights lie on the owning side.
float lineHeight(float x, float length, float hStart, float hEnd) {
  const float half = 0.5f * length;
  return x < half ? hStart * (1.0f - x / half) : hEnd * (x / half - 1.0f);
}

float codeHeight(int code) { return code == 1 ? 0.5f : code == 2 ? -0.5f : 0.0f; }
}  // namespace

std::vector<uint8_t> searchTable() {
  std::vector<uint8_t> t(size_t(kSearchWidth) * kSearchHeight, 0);
  for (int row = 0; row < kSearchHeight; ++row)
    for (int half = 0; half < 2; ++half)
      for (int col = 0; col <= 32; ++col) {
        bool nearLine = false, farLine = false, nearCross = false, farCross = false;
        decodePair(float(col) / 32.0f, &nearLine, &farLine);
        decodePair(float(row) / 32.0f, &nearCross, &farCross);
        t[size_t(row) * kSearchWidth + size_t(half * 33 + col)] =
            uint8_t(pairLength(nearLine, nearCross, farLine, farCross, half == 1));
      }
  return t;
}

void area(int d1, int d2, int startCode, int endCode, float* owning, float* other) {
  const float length = float(d1 + d2 + 1), hs = codeHeight(startCode), he = codeHeight(endCode);
  // The integrand is piecewise linear; fine steps are exact enough for 8-bit storage.
  const int kSteps = 256;
  double pos = 0.0, neg = 0.0;
  for (int i = 0; i < kSteps; ++i) {
    const float x = float(d1) + (float(i) + 0.5f) / float(kSteps);
    const float h = lineHeight(x, length, hs, he);
    if (h > 0) pos += h;
    else neg -= h;
  }
  *owning = float(pos / kSteps);
  *other = float(neg / kSteps);
}

void diagonalArea(int d1, int d2, int startCode, int endCode, float* owning, float* other) {
  // A run drawn with x right and y down, node i at pixel (i, -i): its top edge and its
  // left edge are both on the line x + y = 0.5 that joins their mid-points.
  const float n = float(d1 + d2 + 1), k = float(d1);
  // Past a run the staircase goes on with a flat pair of edge pieces (a horizontal pair
  // for a line flatter than 45 degrees, a vertical one for a steeper line): the line that
  // drew it passes through the middle of that pair.
  float sx = 0.0f, sy = 0.5f;  // the run stops: the first node's left-edge mid-point
  if (startCode == 1) sx = 0.0f, sy = 1.0f;        // the first node's left edge and the one below it
  else if (startCode == 2) sx = -1.0f, sy = 1.0f;  // the two top edges left of the first node
  float ex = n - 0.5f, ey = 1.0f - n;  // the run stops: the last node's top-edge mid-point
  if (endCode == 1) ex = n, ey = -n;                // the two left edges up-right of the last node
  else if (endCode == 2) ex = n, ey = 1.0f - n;     // the last node's top edge and the one right of it
  const float slope = (ey - sy) / (ex - sx);
  // Exact in y, fine steps in x: the node's rows above the line are across the edge, the
  // rows of the pixel above that are below the line are on the node's side.
  const int kSteps = 256;
  double own = 0.0, oth = 0.0;
  for (int i = 0; i < kSteps; ++i) {
    const float x = k + (float(i) + 0.5f) / float(kSteps);
    const float y = sy + slope * (x - sx);
    own += std::fmin(std::fmax(y + k, 0.0f), 1.0f);
    oth += std::fmin(std::fmax(-k - y, 0.0f), 1.0f);
  }
  *owning = float(own / kSteps);
  *other = float(oth / kSteps);
}

std::vector<uint8_t> areaTable() {
  std::vector<uint8_t> t(size_t(kAreaWidth) * kAreaHeight * 2, 0);
  for (int startCode = 0; startCode < 4; ++startCode)
    for (int endCode = 0; endCode < 4; ++endCode)
      for (int i = 0; i < kAreaCells; ++i)
        for (int j = 0; j < kAreaCells; ++j) {
          float own = 0, oth = 0;
          area(i * i, j * j, startCode, endCode, &own, &oth);
          const size_t x = size_t(startCode * kAreaCells + i), y = size_t(endCode * kAreaCells + j);
          uint8_t* texel = &t[(y * kAreaWidth + x) * 2];
          texel[0] = uint8_t(std::lround(own * 255.0f));
          texel[1] = uint8_t(std::lround(oth * 255.0f));
        }
  for (int startCode = 0; startCode < 4; ++startCode)
    for (int endCode = 0; endCode < 4; ++endCode)
      for (int d1 = 0; d1 < kDiagCells; ++d1)
        for (int d2 = 0; d2 < kDiagCells; ++d2) {
          float own = 0, oth = 0;
          diagonalArea(d1, d2, startCode == 3 ? 0 : startCode, endCode == 3 ? 0 : endCode, &own, &oth);
          const size_t x = size_t(kAreaWidth / 2 + startCode * kDiagCells + d1), y = size_t(endCode * kDiagCells + d2);
          uint8_t* texel = &t[(y * kAreaWidth + x) * 2];
          texel[0] = uint8_t(std::lround(own * 255.0f));
          texel[1] = uint8_t(std::lround(oth * 255.0f));
        }
  return t;
}

}  // namespace SmaaTables

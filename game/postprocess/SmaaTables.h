#pragma once
// The two lookup tables of the morphological anti-aliasing passes, computed from the
// method's definitions (see the shader passes in data/shaders/ingame/postprocess.fx):
//
// Search table, 66 x 33 bytes. The edge search reads two edge texels at once with one
// filtered fetch placed a quarter texel from the near one, so the line channel reads
// 0.75 near + 0.25 far and the crossing channel likewise. Column round(line * 32)
// (plus 33 for searches to the right or down) and row round(crossing * 32) give how many
// of the two texels still belong to the line: 0, 1 or 2.
//
// Area table, 160 x 560 texels of two bytes. The top-left 80 x 80 block holds, for a
// line with crossing codes (start, end) and the pixel's distances d1 to the start and
// d2 to the end, the areas between the edge and the line that joins the crossing
// edges' mid-points through the middle of the line: texel (start * 16 + sqrt(d1),
// end * 16 + sqrt(d2)), first byte the share the owning pixel takes from across the
// edge, second byte the share the pixel across takes from the owning one (255 = all).
// Codes: 0 no crossing, 1 crossing on the owning side, 2 on the other side, 3 both.
//
// The top-right 80 x 80 block holds the same two shares for diagonal runs: pixels
// whose edges step one across and one up at a time (a 45-degree staircase), at
// texel (80 + start * 20 + d1, end * 20 + d2) with linear distances 0..19 to the
// run's ends. The end codes say how the staircase goes on past an end: 0 it stops,
// 1 with a vertical pair of edge pieces, 2 with a horizontal pair; the run's line
// passes through the middle of such a pair (the run's own edge mid-point where it
// stops). A run that flattens or steepens at its ends thus gets the line of slope
// n/(n+1) or (n+1)/n that drew the staircase, where the orthogonal patterns see only
// one-pixel steps. The rest of the table (sub-sample offsets) stays 0.
#include <cstdint>
#include <vector>

namespace SmaaTables {

constexpr int kSearchWidth = 66;
constexpr int kSearchHeight = 33;
constexpr int kAreaWidth = 160;
constexpr int kAreaHeight = 560;
/// Distance cells per pattern along each axis (sqrt of the distance, 0..15).
constexpr int kAreaCells = 16;
/// Distance cells per diagonal pattern (the distance itself, 0..19).
constexpr int kDiagCells = 20;

/// Texels of a pair still on the line, for the near and far texels' states.
int pairLength(bool nearLine, bool nearCross, bool farLine, bool farCross, bool forward);
/// The search table, row by row (kSearchWidth bytes a row).
std::vector<uint8_t> searchTable();
/// Areas (owning side, other side) in 0..0.5 under pixel d1 of a line d1 + d2 + 1 pixels long.
void area(int d1, int d2, int startCode, int endCode, float* owning, float* other);
/// Shares (node pixel from across, pixel above from the node) for node d1 of a diagonal run
/// of d1 + d2 + 1 pixels whose staircase goes on as startCode / endCode say (0 stops, 1 vertical,
/// 2 horizontal; 3 is read as 0).
void diagonalArea(int d1, int d2, int startCode, int endCode, float* owning, float* other);
/// The area table, row by row (kAreaWidth * 2 bytes a row: first byte, second byte per texel).
std::vector<uint8_t> areaTable();

}  // namespace SmaaTables

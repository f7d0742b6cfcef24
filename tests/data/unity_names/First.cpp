// One unit of a library; Second.cpp is another of the same library.
namespace {
int helper(int x) { return x + 1; }
struct Shared {
  int a;
};
const int kOnlyHere = 1;
auto twice = [](int v) { return v * 2; };
}  // namespace

static float now() { return 0.f; }

namespace game {
int visible(int y) {
  int local = helper(y) + kOnlyHere;
  return twice(local);
}
}  // namespace game

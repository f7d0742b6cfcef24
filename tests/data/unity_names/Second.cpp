// "helper" and "now" clash with First.cpp; "Shared" is only declared here, and "local"
// and "twice" live inside functions.
namespace {
struct Shared;
float helper(float x) { return x * 2.f; }
}  // namespace

static float now() { return 1.f; }

int other(int y) {
  int local = y;
  auto twice = [](int v) { return v * 2; };
  return twice(local);
}

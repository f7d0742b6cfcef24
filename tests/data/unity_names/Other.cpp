// A unit of another library: its "helper" meets no unit of the first.
namespace {
int helper() { return 0; }
}  // namespace

#include "game/core/ComponentTypeName.h"

#include <cstdlib>
#include <cxxabi.h>

std::string ComponentTypeName::fromMangled(const char* mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string full = (status == 0 && demangled != nullptr) ? demangled : mangled;
  std::free(demangled);
  // Strip the qualifiers in front of the class (ns::Outer::Name -> Name), but
  // only outside template brackets, so Name<ns::Arg> keeps its argument.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i + 1 < full.size(); ++i) {
    const char c = full[i];
    if (c == '<' || c == '(') ++depth;
    else if (c == '>' || c == ')') --depth;
    else if (depth == 0 && c == ':' && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

/*
 * Provides two printf-style diagnostics: one discards its output, the other formats it into a
 * fixed buffer and writes it to standard error.
 */
#include "platform/base/DebugOutput.h"

#include <cstdarg>
#include <cstdio>

namespace platform {

void dbg(const char*, ...) {}

void debugPrint(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  // vsnprintf truncates the text to fit the buffer and always ends it with a terminator.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  std::fputs(buffer, stderr);
}

}  // namespace platform

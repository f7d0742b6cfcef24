#pragma once

namespace platform {

/// The silent diagnostic print: accepts printf arguments and writes nothing.
void dbg(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The debugger-output print: formats at most 1023 characters and writes them
/// to standard error (our stand-in for the debugger's output window).
void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform

/*
 * Formats printf output in two passes, measuring and then writing into an exact-size buffer. Each
 * thread's script state starts with a stream that writes to stdout and flushes after every write.
 */
#include "platform/maxsdk/CharStream.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Stands in for the listener window of a tool that has no window here.
class StandardOutputStream : public CharStream {
 public:
  void puts(const char* text) override {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
};

StandardOutputStream standardOutput;
thread_local MAXScriptThreadLocals threadLocals{&standardOutput};

}  // namespace

CharStream::~CharStream() = default;

void CharStream::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring vsnprintf consumes args, so the writing pass needs this copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // An empty result or a formatting error prints nothing.
  if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    puts(text.data());
  }
  va_end(again);
}

void StringStream::puts(const char* text) { text_ += text; }

MAXScriptThreadLocals& thread_locals() { return threadLocals; }

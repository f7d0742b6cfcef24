/*
 * Formats printf-style messages into a fixed buffer and hands them to one replaceable sink,
 * standard error by default. Every public print goes through emit, which loads the sink atomically
 * so setSink can swap it at any time. errorOnce checks its key set under a mutex before formatting
 * anything, and resetOnce clears that set so keys report again.
 */
#include "game/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_set>

namespace {

// Errors and warnings get a prefix, plus a closing newline when the text lacks one, so empty text
// still prints a lone newline. Debugger text is written exactly as given.
void stderrSink(LogLevel level, const char* text) {
  switch (level) {
    case LogLevel::Error: std::fputs("error: ", stderr); break;
    case LogLevel::Warning: std::fputs("warning: ", stderr); break;
    case LogLevel::Debugger: break;
  }
  std::fputs(text, stderr);
  if (level != LogLevel::Debugger) {
    const size_t n = std::strlen(text);
    if (n == 0 || text[n - 1] != '\n') std::fputc('\n', stderr);
  }
}

std::atomic<Log::Sink> g_sink{&stderrSink};
std::mutex g_onceMutex;
std::unordered_set<std::string> g_onceKeys;

void emit(LogLevel level, const char* format, va_list args) {
  char buffer[1024];  // 1023 characters, like the debugger print of the original platform
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  g_sink.load()(level, buffer);
}

}  // namespace

void Log::error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(LogLevel::Error, format, args);
  va_end(args);
}

void Log::warning(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(LogLevel::Warning, format, args);
  va_end(args);
}

void Log::errorOnce(const std::string& key, const char* format, ...) {
  {
    std::lock_guard<std::mutex> lock(g_onceMutex);
    // insert returns false as its second value when the key is already stored, so a repeat is
    // dropped unformatted. The lock is released before formatting and output.
    if (!g_onceKeys.insert(key).second) return;
  }
  va_list args;
  va_start(args, format);
  emit(LogLevel::Error, format, args);
  va_end(args);
}

void Log::dbg(const char*, ...) {}

void Log::debugPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  emit(LogLevel::Debugger, format, args);
  va_end(args);
}

Log::Sink Log::setSink(Sink sink) { return g_sink.exchange(sink ? sink : &stderrSink); }

void Log::resetOnce() {
  std::lock_guard<std::mutex> lock(g_onceMutex);
  g_onceKeys.clear();
}

#pragma once
// The one place that decides where the game's messages go. Errors and warnings
// go to standard error; the silent debug print goes nowhere; the debugger
// print goes to standard error through the platform layer.
#include <string>

/// Severity of a message handed to the sink.
enum class LogLevel { Error, Warning, Debugger };

/// Logging helper used by all game code.
class Log {
 public:
  /// Receives every formatted message; the default writes it to standard error.
  using Sink = void (*)(LogLevel level, const char* text);

  /// printf-style error, written as "error: <text>" plus a line end when missing.
  static void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
  /// printf-style warning, written as "warning: <text>".
  static void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
  /// Reports an error once per distinct key (later calls with that key are dropped).
  static void errorOnce(const std::string& key, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  /// The silent diagnostic print: produces no output.
  static void dbg(const char* format, ...) __attribute__((format(printf, 1, 2)));
  /// The debugger-output print: at most 1023 characters, passed on unchanged.
  static void debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

  /// Replaces the sink (nullptr restores standard error); returns the previous one.
  static Sink setSink(Sink sink);
  /// Forgets the keys seen by errorOnce.
  static void resetOnce();
};

#pragma once
// Where script output goes: the listener window, a file, or a string in tests.
#include <string>

/// A text stream the script engine and its extensions print on.
class CharStream {
 public:
  virtual ~CharStream();
  /// Appends text as it is (no newline added).
  virtual void puts(const char* text) = 0;
  /// Appends printf-formatted text.
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

/// Collects what is printed on it; a host reads it as the listener's text.
class StringStream : public CharStream {
 public:
  void puts(const char* text) override;
  /// Everything printed since the last clear.
  const std::string& str() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

/// What the script engine keeps per script thread.
struct MAXScriptThreadLocals {
  /// The stream print output goes to: the listener unless a script redirects it.
  CharStream* current_stdout;
};

/// The calling thread's script state; its stream starts as the process's standard output.
MAXScriptThreadLocals& thread_locals();

#pragma once
// Builds the Lua text that repeats a recorded call of the command cascade:
//   name(arg,arg)   or, for the calls written with a blank, name(arg, arg).
// Strings become Lua string literals, so a name holding a quote, a backslash
// or a line break reads back as the same name and can never add code.
#include <string>

class CascadeText {
 public:
  /// Starts the call `name(`; spaced puts a blank after each comma.
  explicit CascadeText(const char* name, bool spaced = false);

  /// Appends a string argument as a quoted Lua literal.
  CascadeText& arg(const std::string& value);
  /// Appends a string argument as a quoted Lua literal.
  CascadeText& arg(const char* value) { return arg(std::string(value)); }
  /// Appends true or false.
  CascadeText& arg(bool value);
  /// Appends an integer in decimal.
  CascadeText& arg(int value);
  /// Appends a number with %g (six significant digits, no trailing zeros).
  CascadeText& arg(float value);

  /// The finished text, closing parenthesis included.
  std::string str() const { return text + ")"; }

  /// Appends value to out as a double-quoted Lua string literal.
  static void appendLuaString(std::string& out, const std::string& value);

 private:
  void separate();

  std::string text;
  bool spaced;
  bool first = true;
};

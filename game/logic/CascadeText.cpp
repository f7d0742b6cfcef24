#include "game/logic/CascadeText.h"

#include <cmath>
#include <cstdio>

CascadeText::CascadeText(const char* name, bool spaced_) : text(name), spaced(spaced_) { text += '('; }

void CascadeText::separate() {
  if (!first) text += spaced ? ", " : ",";
  first = false;
}

void CascadeText::appendLuaString(std::string& out, const std::string& value) {
  out += '"';
  for (size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32 || c == 127) {
          char esc[8];
          // Three digits, so a digit that follows cannot join the escape.
          std::snprintf(esc, sizeof(esc), "\\%03u", static_cast<unsigned>(c));
          out += esc;
        } else {
          out += static_cast<char>(c);  // 8-bit text passes as it is: Lua strings are byte strings
        }
    }
  }
  out += '"';
}

CascadeText& CascadeText::arg(const std::string& value) {
  separate();
  appendLuaString(text, value);
  return *this;
}

CascadeText& CascadeText::arg(bool value) {
  separate();
  text += value ? "true" : "false";
  return *this;
}

CascadeText& CascadeText::arg(int value) {
  separate();
  text += std::to_string(value);
  return *this;
}

CascadeText& CascadeText::arg(float value) {
  separate();
  // %g writes "nan" and "inf", which Lua would read as undefined globals.
  if (std::isnan(value)) {
    text += "(0/0)";
  } else if (std::isinf(value)) {
    text += value > 0 ? "(1/0)" : "(-1/0)";
  } else {
    char number[32];
    std::snprintf(number, sizeof(number), "%g", static_cast<double>(value));
    text += number;
  }
  return *this;
}

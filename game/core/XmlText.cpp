/*
 * Converts text between UTF-8 and one byte per character. utf8ToLatin1 keeps only characters that
 * fit in 8 bits, and appendXmlAttributeText encodes 8-bit text back as escaped UTF-8 attribute
 * text. The two round-trip the bytes 0x20 to 0xFF and the escaped tab and line-end characters.
 */
#include "game/core/XmlText.h"

std::string utf8ToLatin1(const char* bytes, size_t length) {
  std::string out;
  // Each input sequence yields at most one byte, so the output never exceeds the input length.
  out.reserve(length);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
  size_t i = 0;
  while (i < length) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t n = 0;
    // Only the lead byte sets n; the continuation bytes are skipped without checking.
    if (c >= 0xC0 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3;
    else if (c >= 0xF0 && c <= 0xF7) n = 4;
    else if (c >= 0xF8 && c <= 0xFB) n = 5;
    else if (c >= 0xFC && c <= 0xFD) n = 6;
    if (n == 0) {  // continuation byte without a lead, 0xFE, 0xFF
      ++i;
      continue;
    }
    // Bytes already converted are kept. A complete sequence such as 0xC3 0xA9 gives (0x03 << 6) |
    // 0x29 = 0xE9.
    if (i + n > length) break;
    // Leads 0xC2 and 0xC3 are the only ones that stay within U+00FF.
    if (n == 2 && c <= 0xC3)
      out.push_back(static_cast<char>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F)));
    else
      out.push_back('?');
    i += n;
  }
  return out;
}

void appendXmlAttributeText(std::string& out, const std::string& latin1) {
  for (const char ch : latin1) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      case '\'': out += "&apos;"; continue;
      // Attribute-value normalisation would turn these into blanks.
      case '\t': out += "&#9;"; continue;
      case '\n': out += "&#10;"; continue;
      case '\r': out += "&#13;"; continue;
      case 0x7F: out += "&#127;"; continue;  // legal, but invisible in an editor
      default: break;
    }
    // Tab, line feed and carriage return were handled above; the remaining controls are dropped.
    if (c < 0x20) continue;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

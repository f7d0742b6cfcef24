#pragma once
// Text conversions between the game's 8-bit strings and XML's UTF-8.
#include <cstddef>
#include <string>

/// UTF-8 bytes to 8-bit text: ASCII is copied; a 2-byte sequence up to U+00FF
/// gives its ISO 8859-1 byte; any code point above U+00FF gives '?' (its low
/// 8 bits could be a control character the writer cannot carry, so the text
/// would not read back as it was written); stray continuation bytes, 0xFE and
/// 0xFF are dropped; a sequence cut off by the end of the input ends the conversion.
std::string utf8ToLatin1(const char* bytes, size_t length);

/// Appends 8-bit text to out as UTF-8 attribute text: the five XML special
/// characters, tab/line ends and DEL become references, other control characters
/// (which XML cannot carry) are dropped, bytes 0x80-0xFF become 2-byte UTF-8.
void appendXmlAttributeText(std::string& out, const std::string& latin1);

/*
 * Checks script-supplied resource names for absolute paths and ".." parts, and logs refused names
 * in a printable, shortened form.
 */
#include "game/core/ResourceName.h"

#include <cctype>

#include "game/core/Log.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The name as one line of a message: control bytes written as \xNN, and a script's
// megabyte of text cut short.
std::string printable(const std::string& name) {
  constexpr size_t kShown = 160;
  std::string out;
  for (size_t i = 0; i < name.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Bytes below 0x20 and DEL become \x plus two hex digits; byte 10, for example, gives \x0a.
    if (c < 0x20 || c == 0x7F) {
      static const char kHex[] = "0123456789abcdef";
      out.append("\\x").append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
    } else {
      out.append(1, static_cast<char>(c));
    }
  }
  if (name.size() > kShown) out.append("...");
  return out;
}

}  // namespace

const char* resourceNameLeavesFolder(const std::string& name) {
  if (!name.empty() && isSeparator(name[0])) return "is an absolute path";
  // Drive-letter form such as "C:x"; the unsigned cast keeps isalpha defined for bytes above 127.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "is an absolute path";
  size_t start = 0;
  // The <= also checks the part after the last separator; for "a/.." the second pass covers
  // offsets 2 to 4 and finds "..".
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    // Only a whole part of exactly two dots counts, so "..a" and "a.." pass.
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return "climbs out of its folder";
    start = end + 1;
  }
  return nullptr;
}

bool acceptResourceName(const char* caller, const std::string& name) {
  const char* why = resourceNameLeavesFolder(name);
  if (why == nullptr) return true;
  Log::error("%s \"%s\" %s; refused", caller, printable(name).c_str(), why);
  return false;
}

/*
 * Attributes live in a vector of name/value pairs that is reused across start tags, with count_
 * marking the live entries. Each getter finds its value with find's linear scan and converts it
 * with strtol, strtof or sscanf. A non-finite or out-of-range number produces one error line
 * through report, naming the source that setSource recorded, and the getter then returns what it
 * returns for a missing attribute. The vector, quaternion and matrix getters all go through
 * scanFloats, which refuses the whole set when any number it read is not finite.
 */
#include "game/core/AttributeMap.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/core/Log.h"
#include "game/core/XmlText.h"

namespace {

// atof's reading as a float: strtof rounds once, as the writer's check that a
// float reads back assumes; out of float's range it gives an infinity.
float toFloat(const char* text) { return std::strtof(text, nullptr); }

// Formats the fallback for the report with %g, separated by spaces; for example, {1, 0.5} gives "1
// 0.5".
std::string floatsText(const float* values, int n) {
  std::string out;
  char one[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(one, sizeof one, i == 0 ? "%g" : " %g", static_cast<double>(values[i]));
    out += one;
  }
  return out;
}

}  // namespace

void AttributeMap::setSource(const char* file, int line, const std::string& element) {
  if (file == nullptr) file_.clear();
  else file_.assign(file);
  line_ = line;
  element_ = element;
}

void AttributeMap::report(const char* name, const char* text, const char* what, const std::string& fallback) const {
  // A damaged file may hold a long run of digits; the start of it names the value well enough.
  constexpr size_t kShown = 40;
  std::string shown(text);
  if (shown.size() > kShown) shown = shown.substr(0, kShown) + "...";
  // Without a file name the line number means nothing, so the message starts with the element
  // name. An empty element name also drops the space after it.
  if (file_.empty()) {
    Log::error("%s%s%s=\"%s\" %s; using %s", element_.c_str(), element_.empty() ? "" : " ", name, shown.c_str(), what,
               fallback.c_str());
  } else {
    Log::error("%s:%d: %s %s=\"%s\" %s; using %s", file_.c_str(), line_, element_.c_str(), name, shown.c_str(), what,
               fallback.c_str());
  }
}

AttributeMap::Scan AttributeMap::scanFloats(const char* name, float* values, int n, const float* fallback) const {
  const char* v = find(name);
  if (!v) return Scan::Missing;
  constexpr int kMost = 12;
  float read[kMost];
  int got = 0;
  // Two to four numbers use exact formats. Any other n reads up to twelve and clamps got to n. For
  // example, "1 2" with n = 3 gives got = 2, so values[2] keeps what it held.
  switch (n) {
    case 2:
      got = std::sscanf(v, "%f %f", &read[0], &read[1]);
      break;
    case 3:
      got = std::sscanf(v, "%f %f %f", &read[0], &read[1], &read[2]);
      break;
    case 4:
      got = std::sscanf(v, "%f %f %f %f", &read[0], &read[1], &read[2], &read[3]);
      break;
    default:
      got = std::sscanf(v, "%f %f %f %f %f %f %f %f %f %f %f %f", &read[0], &read[1], &read[2], &read[3], &read[4],
                        &read[5], &read[6], &read[7], &read[8], &read[9], &read[10], &read[11]);
      if (got > n) got = n;
      break;
  }
  // Every number read is checked before any is copied, so "1 nan 3" reports and returns Refused
  // with values untouched. A blank value makes sscanf return EOF (-1), so neither loop runs and
  // the result is Read.
  for (int i = 0; i < got; ++i) {
    if (!std::isfinite(read[i])) {
      report(name, v, "is not a finite number", floatsText(fallback, n));
      return Scan::Refused;
    }
  }
  for (int i = 0; i < got; ++i) values[i] = read[i];
  return Scan::Read;
}

// A name already present only has its value replaced, keeping its first position. A new name takes
// a spare slot past count_ before items_ grows, so a map cleared for each start tag stops
// allocating once it has held its largest tag.
void AttributeMap::set(const std::string& name, const std::string& value) {
  for (size_t i = 0; i < count_; ++i) {
    if (items_[i].first == name) {
      items_[i].second = value;
      return;
    }
  }
  if (count_ == items_.size()) items_.emplace_back();
  items_[count_].first = name;
  items_[count_].second = value;
  ++count_;
}

const char* AttributeMap::find(const char* name) const {
  // Start tags hold a handful of attributes; a scan beats any hashing here.
  for (size_t i = 0; i < count_; ++i) {
    if (std::strcmp(items_[i].first.c_str(), name) == 0) return items_[i].second.c_str();
  }
  return nullptr;
}

// This repeats find's scan so that the stored string's size goes straight to utf8ToLatin1.
std::string AttributeMap::getString(const char* name, const std::string& def) const {
  for (size_t i = 0; i < count_; ++i) {
    if (std::strcmp(items_[i].first.c_str(), name) == 0) {
      const std::string& v = items_[i].second;
      return utf8ToLatin1(v.data(), v.size());
    }
  }
  return def;
}

int AttributeMap::getInt(const char* name, int def) const {
  const char* v = find(name);
  if (!v) return def;
  // atoi's reading, without its wrap: "4294967296" is not 0.
  errno = 0;
  const long n = std::strtol(v, nullptr, 10);
  if (errno == ERANGE || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
    report(name, v, "is out of range for a whole number (-2147483648 to 2147483647)", std::to_string(def));
    return def;
  }
  return static_cast<int>(n);
}

float AttributeMap::getFloat(const char* name, float def) const {
  const char* v = find(name);
  if (!v) return def;
  const float f = toFloat(v);
  if (!std::isfinite(f)) {
    report(name, v, "is not a finite number", floatsText(&def, 1));
    return def;
  }
  return f;
}

int AttributeMap::getWholeNumber(const char* name, int def) const {
  const char* v = find(name);
  if (!v) return def;
  char* end = nullptr;
  // end == v means strtof consumed nothing, which tells "abc" apart from "0". 2147483648.0f is
  // exactly 2^31, and "2147483647" rounds to it as a float, so that text is reported as out of
  // range.
  const float f = std::strtof(v, &end);
  const char* what = end == v                    ? "is not a number"
                     : !std::isfinite(f)         ? "is not a finite number"
                     : f >= 2147483648.0f || f < -2147483648.0f
                         ? "is out of range for a whole number (-2147483648 to 2147483647)"
                         : nullptr;
  if (what) {
    report(name, v, what, std::to_string(def));
    return def;
  }
  // The cast cuts toward zero: "1280.9" gives 1280 and "-1.5" gives -1.
  return static_cast<int>(f);
}

int AttributeMap::getFloatAsInt(const char* name, int def) const {
  const char* v = find(name);
  if (!v) return def;
  const float f = toFloat(v);
  if (!std::isfinite(f)) {
    report(name, v, "is not a finite number", std::to_string(def));
    return def;
  }
  // 2^31 is a float; INT_MIN (-2^31) is one too, so only values below it need holding.
  if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (f < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

bool AttributeMap::getBool(const char* name, bool def) const {
  const char* v = find(name);
  if (!v) return def;
  // Only these exact spellings count, so "tRue" or " 1" read as false.
  static const char* const kTrue[] = {"1", "yes", "YES", "Yes", "true", "TRUE", "True"};
  for (const char* t : kTrue) {
    if (std::strcmp(v, t) == 0) return true;
  }
  return false;
}

char AttributeMap::getChar(const char* name, char def) const {
  const char* v = find(name);
  return (v && v[0] != '\0') ? v[0] : def;
}

D3DXVECTOR2 AttributeMap::getVector2(const char* name, const D3DXVECTOR2& def) const {
  // Components the text lacks stay 0, so "5" gives (5, 0), not def.y.
  float f[2] = {0.0f, 0.0f};
  const float fallback[2] = {def.x, def.y};
  if (scanFloats(name, f, 2, fallback) != Scan::Read) return def;
  return D3DXVECTOR2(f[0], f[1]);
}

void AttributeMap::getQuaternion(const char* name, D3DXQUATERNION& out) const {
  // The current out serves both as the starting values and as the fallback in a report, so a
  // missing or refused attribute leaves out as it was.
  float f[4] = {out.x, out.y, out.z, out.w};
  if (scanFloats(name, f, 4, f) != Scan::Read) return;
  out = D3DXQUATERNION(f[0], f[1], f[2], f[3]);
}

void AttributeMap::getMatrix(const char* name, D3DXMATRIX& out) const {
  // The twelve numbers in the text fill the first three columns row by row: _11 _12 _13, then _21
  // and on to _43.
  float* const cells[12] = {&out._11, &out._12, &out._13, &out._21, &out._22, &out._23,
                            &out._31, &out._32, &out._33, &out._41, &out._42, &out._43};
  float f[12];
  for (int i = 0; i < 12; ++i) f[i] = *cells[i];
  if (scanFloats(name, f, 12, f) == Scan::Read) {
    for (int i = 0; i < 12; ++i) *cells[i] = f[i];
  }
  // Column 4 is written whatever the scan returned, so even a missing attribute leaves out with
  // (0, 0, 0, 1) there.
  out._14 = 0.0f;
  out._24 = 0.0f;
  out._34 = 0.0f;
  out._44 = 1.0f;
}

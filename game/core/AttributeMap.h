#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3dx/d3dx_math.h"

/// The attributes of one start tag, name to raw (UTF-8) value, in document
/// order, with the typed getters that fix how every data file writes numbers,
/// booleans, vectors and matrices. Numbers use atoi/atof/sscanf rules: leading
/// blanks skipped, trailing text ignored, non-numbers read as 0.
///
/// A number that is not finite as a float ("nan", "inf", "1e39") or a whole
/// number outside int's range never reaches a reader: the getter reports it as
/// one error line, "<file>:<line>: <element> <name>="<text>" is not a finite
/// number; using <fallback>", and returns what it returns for a missing
/// attribute. A vector, quaternion or matrix with one such number falls back as
/// a whole.
class AttributeMap {
 public:
  /// Where the attributes come from, for those reports: the file (may be null), the
  /// line of the start tag and the element's name. The parser sets it for each start tag.
  void setSource(const char* file, int line, const std::string& element);

  /// Adds or replaces an attribute (the parser fills the map this way; tests and builders may too).
  void set(const std::string& name, const std::string& value);
  /// Removes every attribute (storage is kept for reuse).
  void clear() { count_ = 0; }
  /// Number of attributes.
  size_t size() const { return count_; }
  /// Name of the i-th attribute in document order.
  const std::string& nameAt(size_t i) const { return items_[i].first; }
  /// Raw value of the i-th attribute in document order.
  const std::string& valueAt(size_t i) const { return items_[i].second; }
  /// Raw value of the attribute, or nullptr when it is missing.
  const char* find(const char* name) const;
  /// True when the attribute is present.
  bool has(const char* name) const { return find(name) != nullptr; }

  /// The value converted from UTF-8 to 8-bit text, or def.
  std::string getString(const char* name, const std::string& def) const;
  /// atoi of the value, or def (also when the number is outside int's range, reported).
  int getInt(const char* name, int def) const;
  /// atof of the value as a float, or def (also when it is not finite as a float, reported).
  float getFloat(const char* name, float def) const;
  /// A whole number the file writes as a float: getFloat cut toward zero and held to int's
  /// range; def when missing or not finite (reported).
  int getFloatAsInt(const char* name, int def) const;
  /// A whole number written as one ("1280") or as a float ("1280.000000"), cut toward zero; def
  /// when missing, and (reported) when the text is not a number at all, not finite as a float
  /// or outside int's range: for a file whose numbers all must be there (the settings).
  int getWholeNumber(const char* name, int def) const;
  /// True for "1", "yes", "YES", "Yes", "true", "TRUE", "True"; false for any other value; def when missing.
  bool getBool(const char* name, bool def) const;
  /// First character of the value; def when missing or empty.
  char getChar(const char* name, char def) const;
  /// "%f %f" into a pair starting at (0, 0), or def.
  D3DXVECTOR2 getVector2(const char* name, const D3DXVECTOR2& def) const;
  /// "%f %f %f %f" into out (x, y, z, w); out unchanged when missing.
  void getQuaternion(const char* name, D3DXQUATERNION& out) const;
  /// Twelve floats into columns 1-3 of rows 1-4 (row 4 = translation); column 4 always set to (0, 0, 0, 1).
  void getMatrix(const char* name, D3DXMATRIX& out) const;

  /// "%f %f %f" into a vector starting at (0, 0, 0), or def (any type with float x, y, z).
  template <class V>
  V getVector3(const char* name, const V& def) const {
    float f[3] = {0.0f, 0.0f, 0.0f};
    const float fallback[3] = {def.x, def.y, def.z};
    if (scanFloats(name, f, 3, fallback) != Scan::Read) return def;
    V out = def;
    out.x = f[0];
    out.y = f[1];
    out.z = f[2];
    return out;
  }
  /// "%f %f %f" into out (components the text lacks keep their values), or out = (dx, dy, dz).
  template <class V>
  void readVector3(const char* name, float dx, float dy, float dz, V& out) const {
    float f[3] = {out.x, out.y, out.z};
    const float fallback[3] = {dx, dy, dz};
    if (scanFloats(name, f, 3, fallback) != Scan::Read) {
      f[0] = dx;
      f[1] = dy;
      f[2] = dz;
    }
    out.x = f[0];
    out.y = f[1];
    out.z = f[2];
  }

 private:
  enum class Scan { Missing, Read, Refused };
  // sscanf's "%f %f ..." over the attribute, n (at most 12) numbers into values, which keep
  // what they held past the last number the text has. Missing: no attribute; Refused: a
  // number is not finite, reported with fallback (n values) and values left untouched.
  Scan scanFloats(const char* name, float* values, int n, const float* fallback) const;
  // The error line for the attribute's text, what is wrong with it and what stands in.
  void report(const char* name, const char* text, const char* what, const std::string& fallback) const;

  std::string file_;
  int line_ = 0;
  std::string element_;
  std::vector<std::pair<std::string, std::string>> items_;
  size_t count_ = 0;  // items_ beyond count_ are spare storage
};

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
class AttributeMap {
 public:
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
  /// atoi of the value, or def.
  int getInt(const char* name, int def) const;
  /// atof of the value as a float, or def.
  float getFloat(const char* name, float def) const;
  /// A whole number the file writes as a float: getFloat cut toward zero and held to int's
  /// range; def when missing or not a number.
  int getFloatAsInt(const char* name, int def) const;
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
    const char* v = find(name);
    if (!v) return def;
    V out = def;
    out.x = out.y = out.z = 0.0f;
    std::sscanf(v, "%f %f %f", &out.x, &out.y, &out.z);
    return out;
  }
  /// "%f %f %f" into out (components the text lacks keep their values), or out = (dx, dy, dz).
  template <class V>
  void readVector3(const char* name, float dx, float dy, float dz, V& out) const {
    const char* v = find(name);
    if (!v) {
      out.x = dx;
      out.y = dy;
      out.z = dz;
      return;
    }
    std::sscanf(v, "%f %f %f", &out.x, &out.y, &out.z);
  }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
  size_t count_ = 0;  // items_ beyond count_ are spare storage
};

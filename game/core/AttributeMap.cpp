#include "game/core/AttributeMap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/core/XmlText.h"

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
  return v ? std::atoi(v) : def;
}

float AttributeMap::getFloat(const char* name, float def) const {
  const char* v = find(name);
  return v ? static_cast<float>(std::atof(v)) : def;
}

int AttributeMap::getFloatAsInt(const char* name, int def) const {
  const char* v = find(name);
  if (!v) return def;
  const float f = static_cast<float>(std::atof(v));
  if (std::isnan(f)) return def;
  // 2^31 is a float; INT_MIN (-2^31) is one too, so only values below it need holding.
  if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (f < -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(f);
}

bool AttributeMap::getBool(const char* name, bool def) const {
  const char* v = find(name);
  if (!v) return def;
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
  const char* v = find(name);
  if (!v) return def;
  D3DXVECTOR2 out(0.0f, 0.0f);
  std::sscanf(v, "%f %f", &out.x, &out.y);
  return out;
}

void AttributeMap::getQuaternion(const char* name, D3DXQUATERNION& out) const {
  const char* v = find(name);
  if (v) std::sscanf(v, "%f %f %f %f", &out.x, &out.y, &out.z, &out.w);
}

void AttributeMap::getMatrix(const char* name, D3DXMATRIX& out) const {
  const char* v = find(name);
  if (v) {
    std::sscanf(v, "%f %f %f %f %f %f %f %f %f %f %f %f", &out._11, &out._12, &out._13, &out._21, &out._22,
                &out._23, &out._31, &out._32, &out._33, &out._41, &out._42, &out._43);
  }
  out._14 = 0.0f;
  out._24 = 0.0f;
  out._34 = 0.0f;
  out._44 = 1.0f;
}

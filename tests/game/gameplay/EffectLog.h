/*
 * Implements the render backend for tests by turning each effect call into one text line in calls,
 * so a test compares the whole sequence at once. The name at position i of the known list gets
 * handle 0x100 + 0x10 * i, and nameOf maps a handle back by searching that list; null or unknown
 * handles print as "none".
 */
#pragma once
// A render backend that records every effect call in order, as "kind name value",
// and hands a distinct fake handle for each texture name it is told to know.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/render/RenderBackend.h"

class EffectLog : public RenderBackend {
 public:
  explicit EffectLog(std::vector<std::string> knownTextures) : known_(std::move(knownTextures)) {}

  void setBool(const char* name, bool v) override { calls.push_back("bool " + std::string(name) + (v ? " 1" : " 0")); }
  void setInt(const char* name, int v) override { calls.push_back("int " + std::string(name) + " " + std::to_string(v)); }
  void setFloat(const char* name, float v) override { calls.push_back("float " + std::string(name) + " " + num(v)); }
  void setTexture(const char* name, BaseTexture* t) override {
    calls.push_back("tex " + std::string(name) + " " + nameOf(t));
  }
  void setTechnique(const char* name) override { calls.push_back("tech " + std::string(name)); }
  void commit() override { calls.push_back("commit"); }
  BaseTexture* namedTexture(const char* name) override {
    for (size_t i = 0; i < known_.size(); ++i)
      if (known_[i] == name) return reinterpret_cast<BaseTexture*>(0x100 + 0x10 * i);
    return nullptr;
  }

  std::string nameOf(BaseTexture* t) {
    for (const std::string& n : known_)
      if (t != nullptr && t == namedTexture(n.c_str())) return n;
    return "none";
  }
  static std::string num(float v) {
    char buf[32];
    // Three decimals keep float noise out of comparisons: 0.5 prints as "0.500".
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
  }

  std::vector<std::string> calls;

 private:
  std::vector<std::string> known_;
};

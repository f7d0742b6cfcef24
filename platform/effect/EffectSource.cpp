#include "platform/effect/EffectSource.h"

#include <sstream>

#include "platform/effect/StateNames.h"

namespace {
// Strips carriage returns as well as spaces and tabs, so CRLF text parses like LF text.
std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// "//" wins over '#': '#' starts a comment only when the line has no "//", so "Cull = None # note"
// becomes "Cull = None".
std::string stripComment(const std::string& s) {
  size_t c = s.find("//");
  if (c == std::string::npos) c = s.find('#');
  return trim(c == std::string::npos ? s : s.substr(0, c));
}

// Letters, digits and '_' only; an empty string is no name, so a section or pass with its name
// left out fails.
bool isName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}
}  // namespace

bool EffectSource::parse(const std::string& text, const std::string& path, EffectSource* out, std::string* error) {
  *out = EffectSource();
  enum Kind { None, Common, Vertex, Fragment, SamplerSec, TechniqueSec } kind = None;
  // These point into out's vectors; every header clears them before any push_back, so a
  // reallocation never leaves one in use.
  std::string* code = nullptr;
  Sampler* sampler = nullptr;
  Technique* tech = nullptr;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ":" + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = trim(raw);
    // The '[' must stand in column 0, so an indented bracket line inside code stays code. Because
    // raw starts with '[', the trimmed line is never empty and back() is valid.
    if (!raw.empty() && raw[0] == '[' && line.back() == ']') {
      std::istringstream hs(line.substr(1, line.size() - 2));
      std::string k, name, extra;
      // "[vertex main]" gives k "vertex" and name "main"; any third word fails below.
      hs >> k >> name >> extra;
      if (!extra.empty()) return fail("unexpected text after the section name");
      code = nullptr;
      sampler = nullptr;
      tech = nullptr;
      if (k == "common") {
        if (!name.empty()) return fail("[common] takes no name");
        kind = Common;
        // The mark names the line after the header, so compiler messages about common code count
        // lines of the text being parsed.
        out->common += "#line " + std::to_string(lineNo + 1) + "\n";
        code = &out->common;
        continue;
      }
      if (!isName(name)) return fail("section [" + k + "] needs a name");
      if (k == "vertex" || k == "fragment") {
        auto& list = k == "vertex" ? out->vertexStages : out->fragmentStages;
        for (const Stage& s : list)
          if (s.name == name) return fail(k + " stage '" + name + "' is defined twice");
        // The stage records its first code line, lineNo + 1.
        list.push_back({name, "", lineNo + 1});
        code = &list.back().code;
        kind = k == "vertex" ? Vertex : Fragment;
      } else if (k == "sampler") {
        out->samplers.push_back({name, {}});
        sampler = &out->samplers.back();
        kind = SamplerSec;
      } else if (k == "technique") {
        for (const Technique& t : out->techniques)
          if (t.name == name) return fail("technique '" + name + "' is defined twice");
        out->techniques.push_back({name, {}});
        tech = &out->techniques.back();
        kind = TechniqueSec;
      } else {
        return fail("unknown section [" + k + "]");
      }
      continue;
    }
    switch (kind) {
      case None:
        // Blank or comment-only lines may come before the first section; anything else fails.
        if (!stripComment(line).empty()) return fail("text before the first section");
        break;
      case Common:
      case Vertex:
      case Fragment:
        *code += raw;
        *code += '\n';
        break;
      case SamplerSec:
      case TechniqueSec: {
        const std::string l = stripComment(line);
        if (l.empty()) break;
        // A pass line has no '='; the state lines after it go to the most recent pass.
        if (kind == TechniqueSec && l.compare(0, 5, "pass ") == 0) {
          const std::string name = trim(l.substr(5));
          if (!isName(name)) return fail("pass needs a name");
          tech->passes.push_back(Pass());
          tech->passes.back().name = name;
          tech->passes.back().line = lineNo;
          break;
        }
        const size_t eq = l.find('=');
        if (eq == std::string::npos) return fail("expected 'name = value'");
        std::string key = trim(l.substr(0, eq)), value = trim(l.substr(eq + 1));
        // A trailing ';' is allowed: "CullMode = None;" gives the value "None".
        if (!value.empty() && value.back() == ';') value = trim(value.substr(0, value.size() - 1));
        if (kind == SamplerSec) {
          DWORD st = 0, v = 0;
          if (!StateNames::samplerState(key, &st)) return fail("unknown sampler state '" + key + "'");
          if (!StateNames::samplerValue(st, value, &v)) return fail("bad value '" + value + "' for " + key);
          sampler->states.push_back({st, v});
          break;
        }
        if (tech->passes.empty()) return fail("state outside a pass");
        Pass& p = tech->passes.back();
        if (key == "vertex") {
          p.vertex = value;
        } else if (key == "fragment") {
          p.fragment = value;
        } else {
          DWORD st = 0, v = 0;
          if (!StateNames::renderState(key, &st)) return fail("unknown render state '" + key + "'");
          if (!StateNames::renderValue(st, value, &v)) return fail("bad value '" + value + "' for " + key);
          p.states.push_back({st, v});
        }
        break;
      }
    }
  }
  for (const Technique& t : out->techniques) {
    if (t.passes.empty()) {
      lineNo = 0;
      return fail("technique '" + t.name + "' has no pass");
    }
    for (const Pass& p : t.passes) {
      // Failures about a pass point at its "pass" line.
      lineNo = p.line;
      if (!out->vertexStage(p.vertex)) return fail("pass '" + p.name + "': no vertex stage '" + p.vertex + "'");
      if (!out->fragmentStage(p.fragment))
        return fail("pass '" + p.name + "': no fragment stage '" + p.fragment + "'");
    }
  }
  if (out->techniques.empty()) {
    lineNo = 0;
    return fail("no technique");
  }
  return true;
}

// Linear search by name; returns null when absent, which is also the result for a pass that never
// set "vertex".
const EffectSource::Stage* EffectSource::vertexStage(const std::string& name) const {
  for (const Stage& s : vertexStages)
    if (s.name == name) return &s;
  return nullptr;
}

const EffectSource::Stage* EffectSource::fragmentStage(const std::string& name) const {
  for (const Stage& s : fragmentStages)
    if (s.name == name) return &s;
  return nullptr;
}

const EffectSource::Sampler* EffectSource::sampler(const std::string& name) const {
  for (const Sampler& s : samplers)
    if (s.name == name) return &s;
  return nullptr;
}

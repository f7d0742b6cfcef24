#include "platform/effect/EffectFactory.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"

namespace {
constexpr char kMagic[4] = {'N', 'C', 'F', 'X'};
// Version 2 adds the fingerprint of the expanded text the binaries were built from.
constexpr uint32_t kVersion = 2;

// FNV-1a: a fingerprint of an effect's expanded text, so a cached program binary is
// used only with the very text it was compiled from.
uint64_t fingerprint(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

bool readFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream ss;
  ss << f.rdbuf();
  *out = ss.str();
  return true;
}

using LineOrigin = EffectFactory::LineOrigin;

// How a file's own text ends, judged apart from what is expanded into it: an empty
// file, or one that stops mid-line or inside a { } block or a comment of its GLSL,
// has lost what followed (a copy cut short, a file emptied by a failed write). The
// effect is still built from what there is; a fault that breaks the GLSL then
// fails the compile as well, but the file to mend is named here.
class FileEnd {
 public:
  void line(const std::string& raw) {
    ++lines_;
    const size_t a = raw.find_first_not_of(" \t\r");
    if (a == std::string::npos) return;
    blank_ = false;
    last_ = raw.substr(a, raw.find_last_not_of(" \t\r") + 1 - a);
    if (a == 0 && raw[0] == '[') {
      const size_t close = raw.find(']');
      section_ = raw.substr(0, close == std::string::npos ? raw.size() : close + 1);
      code_ = section_.compare(0, 11, "[technique ") != 0 && section_.compare(0, 9, "[sampler ") != 0;
      depth_ = 0;
      inComment_ = false;
      return;
    }
    if (!code_) return;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (inComment_) {
        if (raw.compare(i, 2, "*/") == 0) inComment_ = false, ++i;
      } else if (raw.compare(i, 2, "//") == 0) {
        break;
      } else if (raw.compare(i, 2, "/*") == 0) {
        inComment_ = true, ++i;
      } else if (raw[i] == '{') {
        ++depth_;
      } else if (raw[i] == '}' && depth_ > 0) {
        --depth_;
      }
    }
  }
  /// "path:line: what is wrong" when the file's end shows it cut short, else empty.
  std::string fault(const std::string& text, const std::string& path) const {
    if (blank_) return path + ":1: the file is empty; what it should add to the effect is missing";
    const bool midLine = text.back() != '\n' && !completeLine();
    const char* inside = inComment_ ? "inside a comment" : depth_ > 0 ? "inside a { } block" : nullptr;
    if (!midLine && inside == nullptr) return std::string();
    std::string where = section_.empty() ? std::string("before its first section") : "in " + section_;
    return path + ":" + std::to_string(lines_) + ": the file ends " + (midLine ? "mid-line" : "") +
           (midLine && inside ? ", " : "") + (inside ? inside : "") + " " + where +
           "; it looks cut short, and what followed is missing";
  }

 private:
  // Whether the last line reads as whole, for a file whose last line has no line break (which
  // an editor may leave so): GLSL that ends a statement or block, a directive, a section's
  // header, a technique's "pass" or "key = value". A comment could stop anywhere: a file that
  // ends in one without a line break is taken as cut.
  bool completeLine() const {
    if (last_.empty() || last_[0] == '#') return true;
    if (last_[0] == '[') return last_.back() == ']';
    if (last_.compare(0, 2, "//") == 0) return false;
    if (code_) return last_.back() == ';' || last_.back() == '}' || last_.back() == '{';
    return last_.compare(0, 5, "pass ") == 0 || last_.find('=') != std::string::npos;
  }

  int lines_ = 0;
  std::string last_;  // the last line that is not blank, trimmed
  bool blank_ = true;
  std::string section_;
  bool code_ = false;
  int depth_ = 0;
  bool inComment_ = false;
};

// Replaces each line `#include "name.fx"` by that file's text, looked up beside
// the including file; a file already included is not repeated, so nested
// includes cannot loop. origins gets one entry per expanded line, so messages
// about the expanded text can name the file and line that hold the fault;
// faults gets each file that looks cut short (see FileEnd).
bool expandIncludes(const std::string& text, const std::string& path, std::vector<std::string>& seen,
                    std::vector<LineOrigin>& origins, std::vector<std::string>& faults, std::string* out,
                    std::string* error) {
  size_t fileIndex = 0;
  while (fileIndex < seen.size() && seen[fileIndex] != path) ++fileIndex;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  FileEnd end;
  while (std::getline(in, line)) {
    ++lineNo;
    end.line(line);
    size_t a = line.find_first_not_of(" \t");
    if (a == std::string::npos || line.compare(a, 8, "#include") != 0) {
      *out += line;
      *out += '\n';
      origins.push_back({fileIndex, lineNo});
      continue;
    }
    const size_t q1 = line.find('"', a + 8), q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
    if (q2 == std::string::npos || q2 == q1 + 1) {
      *error = path + ":" + std::to_string(lineNo) + ": #include needs a quoted file name";
      return false;
    }
    const std::string child = folder + line.substr(q1 + 1, q2 - q1 - 1);
    bool already = false;
    for (const std::string& s : seen) already = already || s == child;
    if (already) continue;
    seen.push_back(child);
    std::string data;
    if (!readFile(child, &data)) {
      *error = path + ":" + std::to_string(lineNo) + ": cannot open the included file " + child;
      return false;
    }
    if (!expandIncludes(data, child, seen, origins, faults, out, error)) return false;
  }
  const std::string fault = end.fault(text, path);
  if (!fault.empty()) faults.push_back(fault);
  return true;
}

// "path:N: why" about line N of the expanded text becomes "file:line: why" for the line's own file.
std::string placeInSource(const std::string& message, const std::string& path, const std::vector<std::string>& seen,
                          const std::vector<LineOrigin>& origins) {
  const std::string prefix = path + ":";
  if (message.compare(0, prefix.size(), prefix) != 0) return message;
  size_t end = prefix.size();
  long n = 0;
  while (end < message.size() && message[end] >= '0' && message[end] <= '9' && n < 100000000)
    n = n * 10 + (message[end++] - '0');
  if (end == prefix.size() || end >= message.size() || message[end] != ':' || n < 1 ||
      static_cast<size_t>(n) > origins.size())
    return message;
  const LineOrigin& o = origins[static_cast<size_t>(n - 1)];
  return seen[o.file] + ":" + std::to_string(o.line) + message.substr(end);
}

// Bounds-checked reader of the precompiled form.
class Reader {
 public:
  explicit Reader(const std::string& d) : d_(d) {}
  bool u32(uint32_t* v) {
    if (d_.size() - pos_ < 4) return false;
    std::memcpy(v, d_.data() + pos_, 4);
    pos_ += 4;
    return true;
  }
  bool bytes(std::string* out) {
    uint32_t n;
    if (!u32(&n) || d_.size() - pos_ < n) return false;
    out->assign(d_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  bool u64(uint64_t* v) {
    if (d_.size() - pos_ < 8) return false;
    std::memcpy(v, d_.data() + pos_, 8);
    pos_ += 8;
    return true;
  }
  bool done() const { return pos_ == d_.size(); }

 private:
  const std::string& d_;
  size_t pos_ = 0;
};

void put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void putBytes(std::string& s, const void* p, size_t n) {
  put32(s, uint32_t(n));
  s.append(static_cast<const char*>(p), n);
}

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
// The stages carry "#line" marks of the expanded text, so the compiler's
// "0:N(column): ..." lines name expanded line N: each becomes "file:line(column): ...".
std::string placeCompilerLines(const std::string& log, const std::vector<std::string>& seen,
                               const std::vector<LineOrigin>& origins) {
  std::string out;
  std::istringstream in(log);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!first) out += '\n';
    first = false;
    size_t at = line.find("0:");
    size_t end = at == std::string::npos ? at : at + 2;
    long n = 0;
    while (end != std::string::npos && end < line.size() && line[end] >= '0' && line[end] <= '9' && n < 100000000)
      n = n * 10 + (line[end++] - '0');
    if (at == std::string::npos || end == at + 2 || end >= line.size() || line[end] != '(' || n < 1 ||
        static_cast<size_t>(n) > origins.size()) {
      out += line;
      continue;
    }
    const LineOrigin& o = origins[static_cast<size_t>(n - 1)];
    out += line.substr(0, at) + seen[o.file] + ":" + std::to_string(o.line) + line.substr(end);
  }
  return out;
}

}  // namespace

bool EffectFactory::prepare(const std::string& data, const std::string& path, Prepared* out, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return false;
  };
  *out = Prepared();
  std::string text = data;
  out->compiled = endsWith(path, ".compfx");
  bool fingerprinted = false;
  uint64_t builtFrom = 0;
  if (out->compiled) {
    if (data.size() < 8 || std::memcmp(data.data(), kMagic, 4) != 0)
      return fail(path + ": not a precompiled effect (bad signature)");
    Reader r(data);
    uint32_t magic, version, count;
    if (!r.u32(&magic) || !r.u32(&version) || (version != 1 && version != kVersion))
      return fail(path + ": unsupported version");
    if (!r.bytes(&text) || !r.bytes(&out->renderer)) return fail(path + ": truncated file");
    if (version >= 2) {
      if (!r.u64(&builtFrom)) return fail(path + ": truncated file");
      fingerprinted = true;
    }
    if (!r.u32(&count)) return fail(path + ": truncated file");
    for (uint32_t i = 0; i < count; ++i) {
      std::string key, blob;
      if (!r.bytes(&key) || !r.bytes(&blob)) return fail(path + ": truncated file");
      out->binaries.emplace_back(key, std::vector<uint8_t>(blob.begin(), blob.end()));
    }
    if (!r.done()) return fail(path + ": unexpected bytes after the last program");
  }
  // Includes are expanded in the precompiled form's text as well, whoever wrote it.
  std::string expanded, why;
  out->files = {path};
  if (!expandIncludes(text, path, out->files, out->origins, out->faults, &expanded, &why)) return fail(why);
  // Binaries built from other text (an included file changed since: mended, or damaged)
  // would run the old code and hide the change: the text is compiled instead.
  if (!fingerprinted || fingerprint(expanded) != builtFrom) out->binaries.clear();
  if (!EffectSource::parse(expanded, path, &out->source, &why))
    return fail(placeInSource(why, path, out->files, out->origins));
  return true;
}

HRESULT EffectFactory::createFromFile(Device* device, const std::string& path, Effect** out, TextBuffer** errors,
                                      std::vector<std::string>* faults) {
  if (errors) *errors = nullptr;
  if (faults) faults->clear();
  if (!out || !device) return D3DERR_INVALIDCALL;
  *out = nullptr;
  auto fail = [&](const std::string& why) {
    if (errors) *errors = TextBuffer::create(why);
    return D3DXERR_INVALIDDATA;
  };
  std::string data, why;
  if (!readFile(path, &data)) return fail(path + ": cannot open the file");
  Prepared p;
  const bool prepared = prepare(data, path, &p, &why);
  if (faults) *faults = p.faults;
  if (!prepared) return fail(why);
  // Binaries of another driver would be refused anyway: the text is compiled instead.
  if (p.renderer != device->rendererString()) p.binaries.clear();
  Effect* e = Effect::build(device, p.source, path, p.compiled ? &p.binaries : nullptr, &why);
  if (!e) return fail(placeCompilerLines(why, p.files, p.origins));
  *out = e;
  return D3D_OK;
}

bool EffectFactory::writeCompiled(const Effect& effect, const std::string& sourceText, const std::string& renderer,
                                  const std::string& path, std::string* error) {
  // The includes as they are now, looked up beside the file, as prepare will read them.
  std::vector<std::string> files{path}, faults;
  std::vector<LineOrigin> origins;
  std::string expanded, why;
  if (!expandIncludes(sourceText, path, files, origins, faults, &expanded, &why)) {
    if (error) *error = why;
    return false;
  }
  std::string out(kMagic, 4);
  put32(out, kVersion);
  putBytes(out, sourceText.data(), sourceText.size());
  putBytes(out, renderer.data(), renderer.size());
  const uint64_t builtFrom = fingerprint(expanded);
  out.append(reinterpret_cast<const char*>(&builtFrom), 8);
  const auto bins = effect.programBinaries();
  put32(out, uint32_t(bins.size()));
  for (const auto& b : bins) {
    putBytes(out, b.first.data(), b.first.size());
    putBytes(out, b.second.data(), b.second.size());
  }
  if (!platform::writeFileAtomically(path, out.data(), out.size())) {
    if (error) *error = path + ": cannot write";
    return false;
  }
  return true;
}

HRESULT D3DXCreateEffectFromFileA(Device* device, const char* path, const void*, void*, DWORD, void*, Effect** out,
                                  TextBuffer** errors) {
  return EffectFactory::createFromFile(device, path ? path : "", out, errors);
}

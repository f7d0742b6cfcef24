#include "game/core/SerializerWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

#include "game/core/Log.h"
#include "game/core/XmlText.h"
#include "platform/base/AtomicFile.h"

namespace {

// Files that exist but did not read: whatever object saves to one of them next
// holds only part of it (or the defaults), so writing would cut the file down.
// Kept for the whole run, since the object that saves is often not the one
// that loaded (the menu writes its screens through a fresh handler).
// Each with the fault that stopped its reading ("line N: reason").
std::mutex g_damagedMutex;
std::map<std::string, std::string> g_damagedFiles;

void markDamaged(const std::string& path, bool damaged, const std::string& fault) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  if (damaged)
    g_damagedFiles[path] = fault;
  else
    g_damagedFiles.erase(path);
}

}  // namespace

bool SerializerWrapper::isDamagedFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_damagedMutex);
  return g_damagedFiles.count(path) != 0;
}

std::string SerializerWrapper::describeFault() const {
  return fileName + ":" + std::to_string(errorLine) + ": " + (errorReason.empty() ? errorText : errorReason);
}

std::string SerializerWrapper::faultFallback() const {
  return "the settings read before the fault are used, and the file is not written back";
}

void SerializerWrapper::onText(const std::string&) {}

bool SerializerWrapper::openFile(const std::string& name) {
  fileName = name;
  out_.str(std::string());
  out_.clear();
  stack_.clear();
  writing_ = true;
  return true;
}

bool SerializerWrapper::closeFile() {
  if (!writing_) return false;
  writing_ = false;
  const std::string text = out_.str();
  out_.str(std::string());
  {
    std::unique_lock<std::mutex> lock(g_damagedMutex);
    const auto damaged = g_damagedFiles.find(fileName);
    if (damaged != g_damagedFiles.end()) {
      const std::string fault = damaged->second;
      lock.unlock();
      Log::error("%s: not written: it did not read when loaded (%s), and writing it would lose what was not read",
                 fileName.c_str(), fault.c_str());
      return false;
    }
  }
  platform::AtomicFile file;
  const bool ok = file.open(fileName) && file.write(text.data(), text.size()) == text.size() && file.commit();
  if (!ok) Log::error("%s: could not write the file; the previous version is kept", fileName.c_str());
  return ok;
}

std::ostream& SerializerWrapper::getStream() { return out_; }

void SerializerWrapper::setFileName(const std::string& name) { fileName = name; }

bool SerializerWrapper::load(const std::string& name) {
  loaded = false;
  if (!name.empty()) fileName = name;
  loaded = xmlParseFile(fileName);
  // A missing file is the first run's case: it is written fresh. One that exists
  // and does not read is a person's to mend, and is never written over.
  // Each kind of file says in faultFallback what stands in for it.
  const bool damaged = !loaded && std::ifstream(fileName, std::ios::binary).is_open();
  markDamaged(fileName, damaged, "line " + std::to_string(errorLine) + ": " + errorReason);
  // Some files are read for every object made from them (a particle group each time it
  // starts): the same fault is said once.
  if (damaged)
    Log::errorOnce("damaged:" + describeFault(), "%s; %s", describeFault().c_str(), faultFallback().c_str());
  else if (loaded)
    Log::dbg("XML loaded %s\n", fileName.c_str());
  return loaded;
}

void SerializerWrapper::openElement(const std::string& name, bool attributeElement) {
  stack_.push_back({name, attributeElement});
  for (size_t i = 1; i < stack_.size(); ++i) out_ << '\t';
  if (attributeElement) {
    out_ << '<' << name << ' ';
  } else {
    out_ << '<' << name << ">\n";
  }
}

void SerializerWrapper::closeElement() {
  if (stack_.empty()) return;
  const OpenElement& top = stack_.back();
  if (top.attributeElement) {
    out_ << "/>\n";
  } else {
    for (size_t i = 1; i < stack_.size(); ++i) out_ << '\t';
    out_ << "</" << top.name << ">\n";
  }
  stack_.pop_back();
}

void SerializerWrapper::writeIndent(int n) {
  const long total = static_cast<long>(n) + static_cast<long>(stack_.size());
  for (long i = 0; i < total; ++i) out_ << '\t';
}

std::string SerializerWrapper::formatFloat(float value) {
  char text[48];
  for (int digits = 6; digits <= 9; ++digits) {
    std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
    // nine significant digits always identify a float, so the loop ends with a match
    if (std::strtof(text, nullptr) == value || value != value) break;
  }
  return text;
}

void SerializerWrapper::writeAttribute(const std::string& name, const std::string& escapedValue) {
  out_ << name << "=\"" << escapedValue << "\" ";
}

void SerializerWrapper::writeFloat(const std::string& name, float value) { writeAttribute(name, formatFloat(value)); }

void SerializerWrapper::writeInt(const std::string& name, int value) { writeAttribute(name, std::to_string(value)); }

void SerializerWrapper::writeFloats(const std::string& name, const float* a, const float* b, const float* c) {
  std::string v = formatFloat(*a) + " " + formatFloat(*b);
  if (c) v += " " + formatFloat(*c);
  writeAttribute(name, v);
}

void SerializerWrapper::writeVector2(const std::string& name, const D3DXVECTOR2& v) {
  writeFloats(name, &v.x, &v.y, nullptr);
}

void SerializerWrapper::writeBool(const std::string& name, bool value) {
  writeAttribute(name, value ? "true" : "false");
}

void SerializerWrapper::writeString(const std::string& name, const std::string& value) {
  std::string escaped;
  escaped.reserve(value.size());
  appendXmlAttributeText(escaped, value);
  writeAttribute(name, escaped);
}

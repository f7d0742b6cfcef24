/*
 * Holds the GUI effect prototypes by name. load reads each listed .xml file of the folder into
 * one, and fillEffect fills a component from a prototype, from its own file, or from default.xml,
 * in that order.
 */
#include "game/render/GuiEffectLibrary.h"

#include <fstream>
#include <vector>

#include "game/core/DirectoryListing.h"
#include "game/core/Log.h"
#include "game/render/GUIEffectComp.h"
#include "game/render/GUIEffectFileHandler.h"

GuiEffectLibrary::GuiEffectLibrary() = default;

GuiEffectLibrary::~GuiEffectLibrary() = default;

void GuiEffectLibrary::load(const std::string& folder) {
  folder_ = folder;
  std::vector<std::string> names;
  listFilesWithExtensions(names, folder_, {".xml"});
  for (const std::string& name : names) {
    GUIEffectComp effect;
    fillEffect(effect, name, false);
    // The effect is filled in a local and then copied, so the prototype takes its own texture
    // reference; a name already present is replaced.
    prototypes_[name] = std::make_unique<GUIEffectComp>(effect);
  }
}

bool GuiEffectLibrary::fillEffect(GUIEffectComp& effect, const std::string& name, bool usePrototype) {
  if (usePrototype) {
    const auto it = prototypes_.find(name);
    if (it != prototypes_.end()) {
      effect.copyFrom(*it->second);
      effect.setName(name);
      return true;
    }
  }
  GUIEffectFileHandler handler;
  const std::string path = folder_ + name + ".xml";
  // Only opening is tested here, so a file that opens returns false even when its parse fails. A
  // file that is read takes its name from its properties element when it has one, not the name
  // asked for.
  if (std::ifstream(path).is_open()) {
    // A broken file (reported by the load) still yields a usable effect under the name asked for.
    if (!handler.loadInto(path, &effect)) effect.setName(name);
    return false;
  }
  const std::string fallback = folder_ + "default.xml";
  // A default.xml that SerializerWrapper marks damaged is not logged again here.
  if (!handler.loadInto(fallback, &effect) && !SerializerWrapper::isDamagedFile(fallback))
    Log::error("gui effect %s: %s (asked for \"%s\")", fallback.c_str(), handler.getErrorText().c_str(),
               name.c_str());
  effect.setName(name);
  return true;
}

const GUIEffectComp* GuiEffectLibrary::getPrototype(const std::string& name) const {
  const auto it = prototypes_.find(name);
  return it == prototypes_.end() ? nullptr : it->second.get();
}

void GuiEffectLibrary::clear() { prototypes_.clear(); }

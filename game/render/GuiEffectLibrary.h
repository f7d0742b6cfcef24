#pragma once
// The GUI effect prototypes: one per file of data/gui/effects/, with
// "default" standing in for an effect that has no file of its own.
#include <map>
#include <memory>
#include <string>

#include "game/core/Singleton.h"

class GUIEffectComp;

class GuiEffectLibrary : public Singleton<GuiEffectLibrary> {
 public:
  /// Folder of the effect files.
  static constexpr const char* kFolder = "data/gui/effects/";

  GuiEffectLibrary();
  ~GuiEffectLibrary();

  /// Reads every ".xml" file of folder (ending with "/") into a prototype named after the file.
  void load(const std::string& folder = kFolder);
  /// Fills effect from the prototype of that name (with usePrototype) or from its file, else from
  /// "default.xml" under the requested name. True when a prototype or the fallback was used.
  bool fillEffect(GUIEffectComp& effect, const std::string& name, bool usePrototype);

  /// The prototype of that name, or null.
  const GUIEffectComp* getPrototype(const std::string& name) const;
  /// Number of prototypes.
  size_t size() const { return prototypes_.size(); }
  /// Drops every prototype.
  void clear();

 private:
  std::string folder_ = kFolder;
  std::map<std::string, std::unique_ptr<GUIEffectComp>> prototypes_;
};

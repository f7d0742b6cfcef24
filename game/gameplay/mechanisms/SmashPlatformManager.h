#pragma once
// The level's list of smash platforms (data/scenes/<scene>/smash_platforms.xml):
// when the level has loaded, each listed entity gets a glow sound and a
// SmasheablePlatformController. The list of listeners is read and written back
// only.
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/SerializerWrapper.h"

class SmashPlatformManager : public Component, public SerializerWrapper {
 public:
  struct Source {
    std::string name;
    int glowChannel = 3;
  };
  struct Listener {
    std::string name;
    std::string source;
  };

  SmashPlatformManager() = default;

  /// Reads the level's file and makes every listed entity a smash platform.
  void onSceneLoaded() override;
  /// "smash_source" and "smash_listener" elements, wherever they stand.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing.
  void onEndElement(const std::string& elem) override;
  /// Writes both lists under a "smash_platforms" root to name, else to the file loaded.
  void save(const std::string& name) override;

  /// Reads a file into the lists (they are emptied first); false when it could not be read.
  bool loadList(const std::string& path);
  /// Makes the sources' entities smash platforms; a source naming no entity is reported once and skipped.
  void setUpSources();

  std::vector<Source> sources;      ///< In file order.
  std::vector<Listener> listeners;  ///< In file order.
};

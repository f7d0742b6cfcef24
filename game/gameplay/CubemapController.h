#pragma once
// Keeps an entity's own cube map capturing from a point fixed in the frame of
// the entity's root (a character's double reflects from beside the character,
// turning with it). The offsets come from
// data/gameplay/cubemap_controller_<entity name>.xml.
#include <string>

#include "game/core/Component.h"
#include "game/core/SerializerWrapper.h"

class CubeMap;
class TransformComp;

class CubemapController : public Component, public SerializerWrapper {
 public:
  ~CubemapController() override;
  /// Finds the cube map and the root's transform, places the capture point, reads the
  /// offsets and joins the per-frame list.
  void init() override;
  /// Places the capture point again.
  void update() override;

  /// Reads "properties": a missing offset there takes its fixed value (10, 25, 25).
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes the offsets to the file last read, or to the controller's own file.
  void save(const std::string& path) override;

  /// The controller's own settings file.
  std::string settingsFile() const;

  float leftOffset = 0.0f;
  float upOffset = 0.0f;
  float frontOffset = 0.0f;

 private:
  void applyOffset();

  TransformComp* rootTransform = nullptr;
  CubeMap* cubeMap = nullptr;
};

#pragma once
// A point light (position, colour, intensity, two radii) or a directional light
// (direction, colour, intensity) that may cast shadows through up to four
// cascade splits. Reads and writes its own XML file (the main light's).
#include <memory>
#include <string>
#include <vector>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/core/FrustumCulling.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/Vector3.h"
#include "game/render/ShadowSplit.h"

class CameraComp;

class LightComp : public Component, public SerializerWrapper {
 public:
  /// The shadow shaders hold four cascades.
  static constexpr int kMaxSplits = 4;
  /// Written when the light was never loaded from a file.
  static constexpr const char* kDefaultSaveFile = "data/lights/main_light.xml";

  LightComp() = default;
  /// Leaves the light manager.
  ~LightComp() override;
  /// Sets the type: 1 point light, 0 directional light.
  void setType(int t) { type = t; }
  /// 1 point light, 0 directional light.
  int getType() const { return type; }
  /// Whether the light's splits render shadows.
  void setShadowCaster(bool flag) { shadowCaster = flag; }
  /// Whether the light casts shadows.
  bool isShadowCaster() const { return shadowCaster; }
  /// The direction the light shines in.
  const Vector3& getDirection() const { return direction; }
  /// Stores the direction, normalised.
  void setDirection(const Vector3& d);
  /// Sets red, green, blue.
  void setColor(float r, float g, float b);
  /// The colour.
  const float* getColor() const { return colour; }
  /// Sets the intensity.
  void setIntensity(float i) { intensity = i; }
  /// The intensity.
  float getIntensity() const { return intensity; }
  /// Sets both point-light radii (max also sizes the culling box at the next init).
  void setRadii(float minR, float maxR);
  /// Inner radius.
  float getMinRadius() const { return minRadius; }
  /// Outer radius.
  float getMaxRadius() const { return maxRadius; }
  /// Light position relative to the owner.
  void setOffset(const Vector3& o) { offset = o; }
  /// Moves the owner entity to the position.
  void setPosition(const Vector3& p);
  /// Owner position plus offset.
  Vector3 getWorldPosition() const;
  /// Appends a split (none beyond four: returns null then).
  ShadowSplit* addShadowSplit();
  /// Number of splits.
  int getSplitCount() const { return int(splits.size()); }
  /// Split i, or null.
  ShadowSplit* getSplit(int i) const { return i >= 0 && i < int(splits.size()) ? splits[size_t(i)].get() : nullptr; }
  /// Whether the bounds moved by the owner's world matrix touch the frustum.
  bool isInFrustum(const D3DXPLANE frustum[kFrustumPlaneCount]) const;
  /// Sends the light's position, colour, radii, intensity and direction (world and camera view) and commits.
  void setShaderParams(const CameraComp* camera);
  /// Sends the cascade matrices, split ranges and the shadow atlas and commits.
  void setShadowShaderParams();
  /// Enters the light in the light manager under the owner's name and sizes its culling box.
  void init() override;
  /// Refits every split.
  void update() override;
  /// Debug drawing of every split.
  void renderDebug() override;

  /// Reads "properties": intensity, dir, color, pos.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing to do at element ends.
  void onEndElement(const std::string& elem) override;
  /// Writes the light (to name, else its file, else the default main light file).
  void save(const std::string& name) override;

 private:
  int type = 1;
  bool shadowCaster = false;
  Vector3 direction{-0.747944f, -0.539477f, 0.386708f};
  std::vector<std::unique_ptr<ShadowSplit>> splits;
  Vector3 offset{0.0f, 0.0f, 0.0f};
  float colour[3] = {1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float minRadius = 5.0f;
  float maxRadius = 10.0f;
  AABB bounds;
};

#pragma once
// A ribbon trail: while its entity moves it lays down a strip of vertex pairs
// behind the entity's position, textured along its length, faded by age and by
// a curve, optionally animated through texture tiles, and it ends by fading
// out. The same class is the trail description read from data/tails/<name>.xml
// and the live trail that the trail manager updates and draws.
#include <string>
#include <vector>

#include "game/core/Component.h"
#include "game/core/RandomGenerator.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/TimeCurve.h"
#include "game/core/Vector3.h"

class BaseTexture;

/// One vertex of the trail strip: the layout of the trail vertex buffer (52 bytes).
struct TailVertex {
  float x, y, z;
  float r, g, b, a;
  float u, v;
  float time;    ///< Game time the vertex was laid down.
  float tile;    ///< Texture tile shown.
  float blend;   ///< Next tile plus its blend weight in the fraction (0: no blend).
  float stitch;  ///< 1 on the copies that join consecutive trails into one strip.
};
static_assert(sizeof(TailVertex) == 52, "the trail vertex buffer holds 52-byte vertices");

/// Texture tile animation of a trail.
class TailAnimation {
 public:
  /// Starts at the first tile, offset by a random variant when there are variants.
  void reset();
  /// Tile (and blend) for t seconds into the trail.
  void update(float t);

  int firstTile = 0;
  int animFrames = 0;               ///< Tiles to cycle through; 0 keeps the reset tile.
  bool startFromFirstTile = false;  ///< Cycle from firstTile instead of tile 0.
  float animFramerate = 1.0f;       ///< Tiles per second.
  int animCycleType = 0;            ///< 0 clamp, 1 loop, 2 mirror.
  int variantCount = 0;             ///< Random offsets 0..variantCount of the first tile.
  bool animBlend = true;            ///< Blend into the next tile.
  float currentTile = 0.0f;
  float blendTile = 0.0f;
  RandomGenerator random;
};

class Tail : public Component, public SerializerWrapper {
 public:
  Tail();
  /// Leaves the trail manager's list.
  ~Tail() override;

  /// Sets the removal mark and leaves the trail manager's list.
  void markForRemoval() override;
  /// The strip's storage, the texture, and the trail manager's list.
  void init() override;
  /// One step: time, growth, texture coordinates, tiles and alpha (see the trail file's fields).
  void update() override;

  /// Reads data/tails/<name>.xml (name replaces the description name unless empty).
  bool load(const std::string& name) override;
  /// A trail whose file does not read keeps the built-in look where the file stopped.
  std::string faultFallback() const override { return "its trails keep the built-in look for what was not read"; }
  /// The "properties" element.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;
  /// Writes the file read last, or data/tails/<name>.xml.
  void save(const std::string& name) override;

  /// Sets the description name.
  void setName(const std::string& name_) { name = name_; }
  /// Copies a description's look, timing, fade-out and curves.
  void copyDescription(const Tail& other);
  /// Starts the fade-out (at once dead when there is none).
  void startFadeout();
  /// Whether the trail has ended.
  bool isDead() const { return dead; }
  /// Vertices to draw: the committed ones and the live head pair.
  int getDrawVertexCount() const { return vertexCount + pendingHeadVertices; }

  int maxVertices = 2048;
  float startTime = -1.0f;
  Vector3 lastHeadPosition;
  float now = 0.0f;
  float elapsed = 0.0f;
  float life = 0.0f;
  BaseTexture* texture = nullptr;
  bool dead = false;
  bool frozen = false;
  int vertexCount = 0;
  float texU = 0.0f;
  float uAccumulator = 0.0f;
  int pendingHeadVertices = 0;
  std::vector<TailVertex> vertices;
  std::string name = "default";
  std::string textureName = "tile_test";
  int textureTileMode = 1;       ///< 0 clamps the texture after one length; otherwise it repeats.
  float tailDuration = 4.0f;     ///< Seconds before the fade-out (the fade-out's own once fading).
  Vector3 offset;
  Vector3 tail_color{1.0f, 1.0f, 1.0f};
  float alphaFadeIn = 0.25f;
  float alphaFadeOut = 0.25f;
  TimeCurve tailAlpha;
  float length = 1.5f;           ///< World distance of one texture repeat; also the largest step.
  float scaleY = 0.25f;          ///< Half width of the ribbon.
  float scaleByDistanceFactor = 0.0f;
  int tilesX = 1;
  int tilesY = 1;
  TailAnimation mainAnimation;
  bool fadingOut = false;
  float fadeoutDuration = 0.0f;  ///< 0: the trail ends without fading.
  TailAnimation fadeoutAnimation;
  TimeCurve fadeoutAlpha;
  TailAnimation* currentAnimation = nullptr;

  /// Folder of the trail files.
  static const char* const kFolder;

 private:
  void updateTime();
  void addPointPair(const Vector3& point);
  void applyCurveValues();
  float currentAlpha() const { return fadingOut ? fadeoutAlpha.value : tailAlpha.value; }
  static Vector3 seamPoint(const Vector3& from, const Vector3& to, float oldU, float newU);
};

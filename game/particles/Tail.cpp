/*
 * Drives a ribbon trail on an entity. Its look is read from an XML file under kFolder, and each
 * frame it follows the owner's position plus offset, laying vertex pairs across the owner's up
 * axis. init must come before update, because it sizes the vertex array that addPointPair fills
 * and registers the tail with TailManager. update advances the clock, texture U, tile animation
 * and alpha curve. When the duration runs out, a fadeout phase with its own clock, curve and
 * optional animation follows, and then the trail is marked dead.
 */
#include "game/particles/Tail.h"

#include <algorithm>
#include <cmath>

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/particles/TailManager.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/ParticleTextureManager.h"
#include "platform/d3d9/Texture.h"

const char* const Tail::kFolder = "data/tails/";

namespace {
constexpr int kCurveKeys = 4;  // trail files carry keys 0 to 3 of their curves

// Counts and the cycle type are floats in the file, turned into ints. Missing attributes give an
// animation with no frames and a rate of 1.
void readAnimation(const AttributeMap& atts, const std::string& prefix, TailAnimation& a) {
  a.animBlend = atts.getBool((prefix + ".animBlend").c_str(), false);
  a.variantCount = atts.getFloatAsInt((prefix + ".variantCount").c_str(), 0);
  a.firstTile = atts.getFloatAsInt((prefix + ".firstTile").c_str(), 0);
  a.animFrames = atts.getFloatAsInt((prefix + ".animFrames").c_str(), 0);
  a.animFramerate = atts.getFloat((prefix + ".animFramerate").c_str(), 1.0f);
  a.animCycleType = atts.getFloatAsInt((prefix + ".animCycleType").c_str(), 0);
}

// The two animations are written in slightly different attribute orders, as the files have them.
void writeMainAnimation(SerializerWrapper& out, const TailAnimation& a) {
  out.writeBool("mainAnimation.animBlend", a.animBlend);
  out.writeFloat("mainAnimation.variantCount", static_cast<float>(a.variantCount));
  out.writeFloat("mainAnimation.firstTile", static_cast<float>(a.firstTile));
  out.writeFloat("mainAnimation.animFrames", static_cast<float>(a.animFrames));
  out.writeFloat("mainAnimation.animFramerate", a.animFramerate);
  out.writeFloat("mainAnimation.animCycleType", static_cast<float>(a.animCycleType));
}

void writeFadeoutAnimation(SerializerWrapper& out, const TailAnimation& a) {
  out.writeBool("fadeoutAnimation.animBlend", a.animBlend);
  out.writeFloat("fadeoutAnimation.firstTile", static_cast<float>(a.firstTile));
  out.writeFloat("fadeoutAnimation.variantCount", static_cast<float>(a.variantCount));
  out.writeFloat("fadeoutAnimation.animFrames", static_cast<float>(a.animFrames));
  out.writeFloat("fadeoutAnimation.animFramerate", a.animFramerate);
  out.writeFloat("fadeoutAnimation.animCycleType", static_cast<float>(a.animCycleType));
}

// Tile numbers are worked out in 64 bits from a frame number held to a trillion,
// so extreme rates or tile numbers from a file cannot overflow.
constexpr double kFrameLimit = 1e12;

// Maps frame i onto one of count tiles. Type 0 holds the last tile, 1 loops, and 2 plays forward
// once and then runs backward over and over (count 4: i 4, 5, 8 give 3, 2, 3). Other types leave i
// unchanged. Callers pass count above zero.
long long cycle(long long i, long long count, int type) {
  switch (type) {
    case 0:
      return std::min(i, count - 1);
    case 1:
      return i % count;
    case 2:
      return i > count - 1 ? count - (i % count) - 1 : i;
    default:
      return i;
  }
}
}  // namespace

void TailAnimation::reset() {
  currentTile = static_cast<float>(firstTile);
  if (variantCount > 0) currentTile += std::floor(0.5f + random.next() * static_cast<float>(variantCount));
}

// t is the time spent in the current phase. With rate 10, t 0.25, 4 frames, loop type and no
// offset, frame is 2.5, so currentTile is 2 and blendTile is 3.5: the next tile plus the fraction,
// and only when blending is on.
void TailAnimation::update(float t) {
  blendTile = 0.0f;
  const int n = animFrames;
  if (n <= 0) return;
  // Starting from the first tile means cycling tiles firstTile to animFrames - 1: with 8 frames
  // and firstTile 3, that is the 5 tiles 3 to 7.
  const long long start = startFromFirstTile ? firstTile : 0;
  const long long count = startFromFirstTile ? static_cast<long long>(n) - firstTile : n;
  // No tile to cycle through: the reset tile stays.
  if (count <= 0) return;
  const float f = animFramerate * t;
  const double frame = std::isnan(f) ? 0.0 : std::clamp(static_cast<double>(f), -kFrameLimit, kFrameLimit);
  long long i0 = static_cast<long long>(frame);
  const float frac = static_cast<float>(frame - static_cast<double>(i0));
  long long i1 = i0 + 1;
  i0 = cycle(i0, count, animCycleType);
  i1 = cycle(i1, count, animCycleType);
  currentTile = static_cast<float>(i0 + start);
  if (animBlend) blendTile = static_cast<float>(i1 + start) + frac;
}

Tail::Tail() { fadeoutAnimation.startFromFirstTile = true; }

// Both the destructor and markForRemoval unregister, so the manager drops the tail as soon as it
// is marked.
Tail::~Tail() { TailManager::get().unregisterTail(this); }

void Tail::markForRemoval() {
  Component::markForRemoval();
  TailManager::get().unregisterTail(this);
}

// A negative maxVertices gives an empty array, and addPointPair then adds nothing. The texture
// name comes from the description, so load has to run first.
void Tail::init() {
  vertices.assign(static_cast<size_t>(std::max(maxVertices, 0)), TailVertex{});
  // Without a device (a server-side run, a test) there is nothing to draw the strip with.
  if (d3dDevice != nullptr) texture = ParticleTextureManager::get().getTexture(textureName, true);
  TailManager::get().registerTail(this);
}

bool Tail::load(const std::string& name_) {
  if (!name_.empty()) name = name_;
  return SerializerWrapper::load(std::string(kFolder) + name + ".xml");
}

void Tail::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  textureName = atts.getString("textureName", "default");
  textureTileMode = atts.getFloatAsInt("textureTileMode", 1);
  tailDuration = atts.getFloat("tailDuration", 1.0f);
  fadeoutDuration = atts.getFloat("fadeoutDuration", 0.0f);
  offset = atts.getVector3("offset", Vector3());
  tail_color = atts.getVector3("tail_color", Vector3(1.0f, 1.0f, 1.0f));
  alphaFadeIn = atts.getFloat("alphaFadeIn", 0.25f);
  alphaFadeOut = atts.getFloat("alphaFadeOut", 0.25f);
  tailAlpha.read(atts, "tailAlpha", kCurveKeys);
  fadeoutAlpha.read(atts, "fadeoutAlpha", kCurveKeys);
  tilesX = atts.getFloatAsInt("tilesX", 1);
  tilesY = atts.getFloatAsInt("tilesY", 1);
  readAnimation(atts, "mainAnimation", mainAnimation);
  readAnimation(atts, "fadeoutAnimation", fadeoutAnimation);
  length = atts.getFloat("length", 1.0f);
  scaleY = atts.getFloat("scaleY", 0.25f);
  scaleByDistanceFactor = atts.getFloat("scaleByDistanceFactor", 0.0f);
}

void Tail::onEndElement(const std::string&) {}

// The target is the given path, else the file last loaded, else kFolder + name + ".xml". The
// attributes written mirror those onStartElement reads.
void Tail::save(const std::string& path) {
  std::string target = path;
  if (target.empty()) target = getFileName().empty() ? std::string(kFolder) + name + ".xml" : getFileName();
  openFile(target);
  openElement("properties", true);
  writeString("textureName", textureName);
  writeFloat("textureTileMode", static_cast<float>(textureTileMode));
  writeFloat("tailDuration", tailDuration);
  writeFloat("fadeoutDuration", fadeoutDuration);
  writeVector3("offset", offset);
  writeVector3("tail_color", tail_color);
  writeFloat("alphaFadeIn", alphaFadeIn);
  writeFloat("alphaFadeOut", alphaFadeOut);
  tailAlpha.write(*this, "tailAlpha", kCurveKeys);
  fadeoutAlpha.write(*this, "fadeoutAlpha", kCurveKeys);
  writeFloat("tilesX", static_cast<float>(tilesX));
  writeFloat("tilesY", static_cast<float>(tilesY));
  writeMainAnimation(*this, mainAnimation);
  writeFadeoutAnimation(*this, fadeoutAnimation);
  writeFloat("length", length);
  writeFloat("scaleY", scaleY);
  writeFloat("scaleByDistanceFactor", scaleByDistanceFactor);
  closeElement();
  closeFile();
}

// Only what the description file holds is copied. Vertices, clocks, the loaded texture and the
// frozen and fading flags stay as they were.
void Tail::copyDescription(const Tail& other) {
  name = other.name;
  textureName = other.textureName;
  textureTileMode = other.textureTileMode;
  tailDuration = other.tailDuration;
  offset = other.offset;
  tail_color = other.tail_color;
  alphaFadeIn = other.alphaFadeIn;
  alphaFadeOut = other.alphaFadeOut;
  tilesX = other.tilesX;
  tilesY = other.tilesY;
  mainAnimation = other.mainAnimation;
  fadeoutAnimation = other.fadeoutAnimation;
  length = other.length;
  scaleY = other.scaleY;
  scaleByDistanceFactor = other.scaleByDistanceFactor;
  // What the file says about the ending belongs to the trail too.
  fadeoutDuration = other.fadeoutDuration;
  tailAlpha = other.tailAlpha;
  fadeoutAlpha = other.fadeoutAlpha;
}

// life is the fraction of the current phase that has passed: tailDuration 2 with 1 second elapsed
// gives 0.5. At 1 the main phase gives way to the fadeout, and the end of the fadeout marks the
// trail dead.
void Tail::updateTime() {
  now = GameTimer::get().getTime();
  elapsed = now - startTime;
  life = elapsed / tailDuration;
  if (life >= 1.0f) {
    if (fadingOut)
      dead = true;
    else
      startFadeout();
  }
}

// With no fadeout, life is held at 1 so update marks the trail dead this frame. Otherwise the
// clock restarts and tailDuration takes the fadeout length, the strip freezes, and the fadeout
// animation takes over only if it has frames.
void Tail::startFadeout() {
  if (fadingOut) return;
  if (fadeoutDuration == 0.0f) {
    life = 1.0f;
    return;
  }
  startTime = now;
  fadingOut = true;
  frozen = true;
  tailDuration = fadeoutDuration;
  elapsed = now - startTime;
  life = elapsed / fadeoutDuration;
  if (fadeoutAnimation.animFrames > 0) currentAnimation = &fadeoutAnimation;
}

// Interpolates where U crossed 1 along the step. With oldU 0.8 and newU 1.3 the factor is 0.2 /
// 0.5 = 0.4. A zero span returns `from`.
Vector3 Tail::seamPoint(const Vector3& from, const Vector3& to, float oldU, float newU) {
  const float span = std::fabs(newU - oldU);
  const float t = span > 0.0f ? (1.0f - oldU) / span : 0.0f;
  return Vector3(from.x * (1.0f - t) + to.x * t, from.y * (1.0f - t) + to.y * t, from.z * (1.0f - t) + to.z * t);
}

// The first call (startTime still negative) starts the clock, resets the animations and curves,
// and takes the head as the last position, so the first step has length 0.
void Tail::update() {
  const Vector3 position = getOwner()->getPosition();
  const Vector3 head(position.x + offset.x, position.y + offset.y, position.z + offset.z);
  if (startTime < 0.0f) {
    startTime = GameTimer::get().getTime();
    mainAnimation.reset();
    fadeoutAnimation.reset();
    currentAnimation = &mainAnimation;
    tailAlpha.reset();
    fadeoutAlpha.reset();
    lastHeadPosition = head;
  }
  updateTime();
  // Reached when the fadeout has run out, or at once when there is none.
  if (life >= 1.0f) {
    dead = true;
    return;
  }
  if (vertexCount > maxVertices - 1) frozen = true;
  const Vector3 step(head.x - lastHeadPosition.x, head.y - lastHeadPosition.y, head.z - lastHeadPosition.z);
  const float d = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
  // A jump longer than one texture repeat (a teleport, a respawn) would stretch the strip across the level.
  if (d > length) frozen = true;

  const float oldU = uAccumulator;
  // U advances one texture repeat per `length` units moved. Past 2 it keeps its fraction plus 1,
  // so 3.4 becomes 1.4, and the wrap below then brings it to 0.4.
  uAccumulator += d / length;
  if (uAccumulator >= 2.0f) uAccumulator = uAccumulator - std::floor(uAccumulator) + 1.0f;
  if (textureTileMode == 0) {
    texU = std::min(uAccumulator, 1.0f);
  } else {
    if (uAccumulator > 1.0f) {
      // The texture wraps inside this step: a pair at u 1 and one at u 0 at the same
      // point. A frozen strip takes no more points, seams included.
      if (!frozen && vertexCount + 2 < maxVertices - 4) {
        const Vector3 seam = seamPoint(lastHeadPosition, head, oldU, uAccumulator);
        texU = 1.0f;
        addPointPair(seam);
        texU = 0.0f;
        addPointPair(seam);
      }
      uAccumulator -= 1.0f;
    }
    texU = uAccumulator;
  }
  lastHeadPosition = head;

  // applyCurveValues then gives every counted vertex the same alpha and tile, so the whole strip
  // changes together.
  currentAnimation->update(elapsed);
  if (fadingOut)
    fadeoutAlpha.evaluate(life);
  else
    tailAlpha.evaluate(life);
  applyCurveValues();

  // The second head pair is written and then uncounted. It sits just past vertexCount, is tracked
  // by pendingHeadVertices, and is overwritten by the next pair added.
  if (vertexCount + 2 < maxVertices - 2 && !frozen) addPointPair(head);
  if (!frozen) {
    addPointPair(head);
    vertexCount -= 2;
    pendingHeadVertices = 2;
  } else {
    pendingHeadVertices = 0;
  }
}

void Tail::applyCurveValues() {
  const float alpha = currentAlpha();
  const float tile = currentAnimation->currentTile;
  const float blend = currentAnimation->blendTile;
  for (int i = 0; i < vertexCount; ++i) {
    TailVertex& v = vertices[static_cast<size_t>(i)];
    v.a = alpha;
    v.tile = tile;
    v.blend = blend;
  }
}

// Width shrinks with life: with a factor of 1 and life 0.5, w = 1 - 0.495 = 0.505, capped at 1.
// The upper vertex gets v 0 and the lower v 1, both at texU and stamped with now.
void Tail::addPointPair(const Vector3& point) {
  if (vertexCount < 0 || static_cast<size_t>(vertexCount) + 2 > vertices.size()) return;
  const float w = std::min(1.0f - life * 0.99f * scaleByDistanceFactor, 1.0f);
  // The owner's rotation only: the ribbon's width stands along the owner's up axis.
  D3DXMATRIX m = getOwner()->getTransform()->getMatrix();
  // With the translation zeroed, only the owner's orientation turns the width vector; the point
  // already carries the position.
  m._41 = m._42 = m._43 = 0.0f;
  m._44 = 1.0f;
  const D3DXVECTOR3 up(offset.x, offset.y + scaleY * w, offset.z);
  const D3DXVECTOR3 down(offset.x, offset.y - scaleY * w, offset.z);
  D3DXVECTOR3 upW, downW;
  D3DXVec3TransformCoord(&upW, &up, &m);
  D3DXVec3TransformCoord(&downW, &down, &m);
  const float alpha = currentAlpha();
  const float tile = currentAnimation != nullptr ? currentAnimation->currentTile : 0.0f;
  const float blend = currentAnimation != nullptr ? currentAnimation->blendTile : 0.0f;
  TailVertex* v = &vertices[static_cast<size_t>(vertexCount)];
  v[0] = TailVertex{point.x + upW.x, point.y + upW.y, point.z + upW.z, tail_color.x, tail_color.y, tail_color.z,
                    alpha, texU, 0.0f, now, tile, blend, 0.0f};
  v[1] = TailVertex{point.x + downW.x, point.y + downW.y, point.z + downW.z, tail_color.x, tail_color.y,
                    tail_color.z, alpha, texU, 1.0f, now, tile, blend, 0.0f};
  vertexCount += 2;
}

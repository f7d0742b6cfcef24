/*
 * Reads a particle system file into a ParticleSystem and writes one back out. loadInto points the
 * handler at a target, and load() then calls onStartElement once per element. Each known element
 * name fills its own group of the target's fields, plus the matching per-life curves of its
 * prototype particle. saveSystem writes the same topics under a `system` root, using the attribute
 * names the loader looks for, so a written file reads back into the same fields. Integer fields go
 * to the file as floats on the way out and come back through readInt on the way in.
 */
#include "game/particles/ParticleSystemFileHandler.h"

#include "game/core/AttributeMap.h"
#include "game/particles/ParticleSystem.h"

namespace {
// The key count each TimeCurve reads and writes. Load and save both pass this same value, so a
// curve keeps its length through a save and a reload.
constexpr int kStoredKeys = 4;

// Ints are written as floats and read back the same way, cut toward zero.
int readInt(const AttributeMap& a, const char* name, int def) {
  return a.getFloatAsInt(name, def);
}

// Appends the decimal index to the stem. For example, ("magnetsForce", 2) gives "magnetsForce2".
// Load and save both build their numbered attribute and element names this way, so the names
// match.
std::string indexed(const char* stem, int i) { return stem + std::to_string(i); }
}  // namespace

// target_ is set only while load() runs, because that is when onStartElement receives the file's
// elements. Clearing it afterwards makes any later callback a no-op. The result is whatever
// isLoaded() reports once loading is done.
bool ParticleSystemFileHandler::loadInto(const std::string& path, ParticleSystem& target) {
  target_ = &target;
  load(path);
  target_ = nullptr;
  return isLoaded();
}

// Elements can come in any order, and names not listed here are ignored. If a name appears twice,
// the later element overwrites the fields of the earlier one. A field whose attribute is missing
// takes the default given here. That default can differ from the constructor's value: a file
// without stopFadeDuration gives 0, and one without animCycleType gives 1.
void ParticleSystemFileHandler::onStartElement(const std::string& e, const AttributeMap& a) {
  if (target_ == nullptr) return;
  ParticleSystem& s = *target_;
  // The per-life curves live on the prototype particle. Several elements fill a system-level
  // curve, which reads with kStoredKeys, and the prototype's curve of the same topic from the same
  // attribute map.
  Particle& life = s.prototype;
  if (e == "emitter") {
    s.name = a.getString("name", "noname_in_xml");
    s.emitterIsLooping = a.getBool("emitterIsLooping", false);
    s.emitterMaxParticles.read(a, "emitterMaxParticles", 1);
    s.emitterDelay.read(a, "emitterDelay", 1.0f);
    s.emitterLifeTime.read(a, "emitterLifeTime", 1.0f);
    s.emitterPulsePeriod.read(a, "emitterPulsePeriod", 0.0f);
    s.particleSpawnTime.read(a, "particleSpawnTime", 0.0f);
    s.autoSpawnTime = a.getBool("autoSpawnTime", true);
  } else if (e == "life") {
    s.particleLifeTime.read(a, "particleLifeTime", kStoredKeys, 1.0f);
  } else if (e == "angles") {
    s.particleEmitAngle.read(a, "particleEmitAngle", kStoredKeys, 1.0f);
    s.particleFocusAngle.read(a, "particleFocusAngle", kStoredKeys, 1.0f);
    s.particleFocusAzimuth.read(a, "particleFocusAzimuth", kStoredKeys, 1.0f);
  } else if (e == "spawning") {
    s.posOffset = a.getVector3("posOffset", Vector3());
    s.posRandOffset = a.getVector3("posRandOffset", Vector3());
    s.offsetRoundness = a.getFloat("offsetRoundness", 1.0f);
    s.innerScale = a.getFloat("innerScale", 0.0f);
    // followGroup is read here and again in `movement`. Whichever of the two elements comes later
    // in the file decides the value. saveSystem writes the same value to both.
    s.followGroup = a.getBool("followGroup", false);
    s.usePositionBySkeleton = a.getBool("usePositionBySkeleton", false);
    s.skeletonEntity = a.getString("skeletonEntity", "");
    s.usePositionByMesh = a.getBool("usePositionByMesh", false);
    s.spawnMeshName = a.getString("spawnMeshName", "");
    s.stepSize = a.getFloat("stepSize", 1.0f);
    s.meshVerticesScale.read(a, "meshVerticesScale", 1.0f);
    life.meshVerticesScale.read(a, "meshVerticesScale");
  } else if (e == "size") {
    s.particleSize.read(a, "particleSize", kStoredKeys, 1.0f);
    life.size.read(a, "size");
    s.particleScaleX.read(a, "particleScaleX", kStoredKeys, 1.0f);
    life.scaleX.read(a, "scaleX");
    s.particleScaleY.read(a, "particleScaleY", kStoredKeys, 1.0f);
    life.scaleY.read(a, "scaleY");
    s.particleScaleZ.read(a, "particleScaleZ", kStoredKeys, 1.0f);
    life.scaleZ.read(a, "scaleZ");
    s.particleStrech.read(a, "particleStrech", kStoredKeys, 1.0f);
    life.stretch.read(a, "stretch");
    // readInt goes through getFloatAsInt, so it also accepts the float form that saveSystem
    // writes.
    s.particleStretchMode = readInt(a, "particleStretchMode", 0);
  } else if (e == "movement") {
    s.followGroup = a.getBool("followGroup", false);
    s.particleSpeed.read(a, "particleSpeed", kStoredKeys, 0.0f);
    life.vel.read(a, "vel");
    s.particleGravityScale.read(a, "particleGravityScale", kStoredKeys, 1.0f);
  } else if (e == "movement_2d") {
    // Only the base value and the random part of these two curves are read, with no keys. The
    // loader takes them only from `movement_2d`, even though saveSystem also writes them under
    // `movement`.
    s.particleSpeedX.orVal = a.getFloat("particleSpeedX.orVal", 0.0f);
    s.particleSpeedX.random = a.getFloat("particleSpeedX.random", 0.0f);
    s.particleSpeedY.orVal = a.getFloat("particleSpeedY.orVal", 0.0f);
    s.particleSpeedY.random = a.getFloat("particleSpeedY.random", 0.0f);
  } else if (e == "turbulence") {
    s.turbulenceSpeed.read(a, "turbulenceSpeed", kStoredKeys, 1.0f);
    life.turbulenceSpeed.read(a, "turbulenceSpeed");
    s.turbulenceSize.read(a, "turbulenceSize", kStoredKeys, 1.0f);
    life.turbulenceSize.read(a, "turbulenceSize");
  } else if (e == "spin") {
    s.spinAxis.read(a, "spinAxis", kStoredKeys);
    life.spinAngle.read(a, "spinAngle");
  } else if (e == "acceleration") {
    s.acceleration.read(a, "acceleration", kStoredKeys);
    life.acceleration.read(a, "acceleration");
  } else if (e == "magnetAttraction") {
    s.magnetStopDistance.read(a, "magnetStopDistance", 0.0f);
    // The attribute carries the `.orVal` suffix, but it fills a plain float rather than a curve.
    s.magnetDistanceAtt = a.getFloat("magnetDistanceAtt.orVal", 1.0f);
    s.magnetAttraction.orVal = a.getFloat("magnetAttraction.orVal", 1.0f);
    s.magnetAttraction.random = a.getFloat("magnetAttraction.random", 0.0f);
    life.magnetAttraction.read(a, "magnetAttraction");
  } else if (e == "magnet0" || e == "magnet1" || e == "magnet2") {
    // Only the three names tested above reach this line, so the digit at index 6 is 0, 1 or 2. For
    // example, "magnet2" gives i = 2. That keeps i inside the three-slot magnet arrays.
    const int i = e[6] - '0';
    s.magnetsPosition[i] = a.getVector3(indexed("magnetsPosition", i).c_str(), Vector3());
    s.magnetsDistanceAttenuation[i] = a.getFloat(indexed("magnetsDistanceAttenuation", i).c_str(), 0.0f);
    s.magnetsForce[i].read(a, indexed("magnetsForce", i), kStoredKeys, 0.0f);
  } else if (e == "rotation") {
    s.billboardRotation = a.getBool("billboardRotation", true);
    s.initAngles = a.getVector3("initAngles", Vector3());
    s.randomAngles = a.getVector3("randomAngles", Vector3());
    s.rotationRate = a.getVector3("rotationRate", Vector3());
    s.randomRotationRate = a.getVector3("randomRotationRate", Vector3());
  } else if (e == "visualizacion") {
    s.zenable = a.getBool("zenable", true);
    s.meshName = a.getString("meshName", "particle");
    s.blendType = readInt(a, "blendType", 0);
    s.facingType = readInt(a, "facingType", 0);
    s.stopFadeDuration = a.getFloat("stopFadeDuration", 0.0f);
    s.particleAlpha.read(a, "particleAlpha", kStoredKeys, 1.0f);
    life.alpha.read(a, "alpha");
    s.mixColorTextureType = readInt(a, "mixColorTextureType", 0);
    s.randParticleColor = a.getFloat("randParticleColor", 0.0f);
    s.particleColor.orVal = a.getVector3("particleColor.orVal", Vector3(1, 1, 1));
    // Default times for the prototype's three colour keys when the file has none: 0, 0.5 and 0.
    // The system's colour keys default to time 0 instead.
    const float lifeTimes[3] = {0.0f, 0.5f, 0.0f};
    // Reads three keys for the system colour curve and three for the prototype's, under separate
    // attribute stems. These match the two loops in saveSystem.
    for (int i = 0; i < 3; ++i) {
      s.particleColor.colors[i] = a.getVector3(indexed("particleColor.colors", i).c_str(), Vector3(1, 1, 1));
      s.particleColor.times[i] = a.getFloat(indexed("particleColor.times", i).c_str(), 0.0f);
      life.color.colors[i] = a.getVector3(indexed("perParticleLife.color.colors", i).c_str(), Vector3(1, 1, 1));
      life.color.times[i] = a.getFloat(indexed("perParticleLife.color.times", i).c_str(), lifeTimes[i]);
    }
    s.softParticles = a.getBool("softParticles", true);
    s.softParticlesScale = a.getFloat("softParticlesScale", 1000.0f);
  } else if (e == "texture") {
    s.textureName = a.getString("textureName", "default");
    s.tilesX = readInt(a, "tilesX", 1);
    s.tilesY = readInt(a, "tilesY", 1);
    s.variantCount = readInt(a, "variantCount", 0);
    s.animFrames = readInt(a, "animFrames", 0);
    s.animFramerate = readInt(a, "animFramerate", 1);
    s.animCycleType = readInt(a, "animCycleType", 1);
    s.animBlend = a.getBool("animBlend", false);
  } else if (e == "texture_animation") {
    s.uSpeed.read(a, "uSpeed", kStoredKeys, 0.0f);
    life.uSpeed.read(a, "uSpeed");
    s.vSpeed.read(a, "vSpeed", kStoredKeys, 0.0f);
    life.vSpeed.read(a, "vSpeed");
  } else if (e == "collision") {
    s.enableCollision = a.getBool("enableCollision", false);
    s.collisionIsTrigger = a.getBool("collision.isTrigger", false);
    s.enableAdvancedPhysics = a.getBool("enableAdvancedPhysics", false);
  } else if (e == "order") {
    s.enableOrderParticles = a.getBool("enableOrderParticles", false);
    s.orderFrecuency = a.getFloat("orderFrecuency", 3.0f);
    s.orderFadeTime = a.getFloat("orderFadeTime", 1.0f);
  } else if (e == "billboard") {
    s.billboardSpeed.read(a, "billboardSpeed", 1.0f);
    life.billboardSpeed.read(a, "billboardSpeed");
  } else if (e == "particle_generator") {
    s.enableParticleGenerator = a.getBool("enableParticleGenerator", false);
    s.onCollisionFloor = a.getBool("eventParticleGenerator.onCollisionFloor", false);
    s.onCollisionFloorGroupName = a.getString("eventParticleGenerator.onCollisionFloorGroupName", "");
    s.onCollision = a.getBool("eventParticleGenerator.onCollision", false);
    s.onCollisionGroupName = a.getString("eventParticleGenerator.onCollisionGroupName", "");
    s.onDead = a.getBool("eventParticleGenerator.onDead", false);
    s.onDeadGroupName = a.getString("eventParticleGenerator.onDeadGroupName", "");
  }
}

// Writes only when source_ is set; otherwise nothing is written.
void ParticleSystemFileHandler::save(const std::string& path) {
  if (source_ != nullptr) saveSystem(path, *source_);
}

// Writes a fixed sequence of topic elements under one `system` root. Each element carries the
// attribute names onStartElement reads for that same element, so the loader can read a written
// file back in. The result is the result of closeFile.
bool ParticleSystemFileHandler::saveSystem(const std::string& path, const ParticleSystem& s) {
  const Particle& life = s.prototype;
  openFile(path);
  // The root is opened with false and each topic element with true. The topic elements carry only
  // attributes, while the root holds the topic elements.
  openElement("system", false);

  openElement("emitter", true);
  writeString("name", s.name);
  writeBool("emitterIsLooping", s.emitterIsLooping);
  // emitterMaxParticles and the RandomValue fields write themselves under the given name, so the
  // loader's read calls can find them.
  s.emitterMaxParticles.write(*this, "emitterMaxParticles");
  s.emitterDelay.write(*this, "emitterDelay");
  s.emitterLifeTime.write(*this, "emitterLifeTime");
  s.emitterPulsePeriod.write(*this, "emitterPulsePeriod");
  s.particleSpawnTime.write(*this, "particleSpawnTime");
  writeBool("autoSpawnTime", s.autoSpawnTime);
  closeElement();

  openElement("life", true);
  s.particleLifeTime.write(*this, "particleLifeTime", kStoredKeys);
  closeElement();

  openElement("angles", true);
  s.particleEmitAngle.write(*this, "particleEmitAngle", kStoredKeys);
  s.particleFocusAngle.write(*this, "particleFocusAngle", kStoredKeys);
  s.particleFocusAzimuth.write(*this, "particleFocusAzimuth", kStoredKeys);
  closeElement();

  openElement("spawning", true);
  writeVector3("posOffset", s.posOffset);
  writeVector3("posRandOffset", s.posRandOffset);
  writeFloat("offsetRoundness", s.offsetRoundness);
  writeFloat("innerScale", s.innerScale);
  writeBool("followGroup", s.followGroup);
  writeBool("usePositionBySkeleton", s.usePositionBySkeleton);
  writeString("skeletonEntity", s.skeletonEntity);
  writeBool("usePositionByMesh", s.usePositionByMesh);
  writeString("spawnMeshName", s.spawnMeshName);
  writeFloat("stepSize", s.stepSize);
  s.meshVerticesScale.write(*this, "meshVerticesScale");
  // The system value and the prototype's curve share the name meshVerticesScale. Their own write
  // methods set the attribute names, and the loader reads both under that same name.
  life.meshVerticesScale.write(*this, "meshVerticesScale");
  closeElement();

  openElement("size", true);
  s.particleSize.write(*this, "particleSize", kStoredKeys);
  life.size.write(*this, "size");
  s.particleScaleX.write(*this, "particleScaleX", kStoredKeys);
  life.scaleX.write(*this, "scaleX");
  s.particleScaleY.write(*this, "particleScaleY", kStoredKeys);
  life.scaleY.write(*this, "scaleY");
  s.particleScaleZ.write(*this, "particleScaleZ", kStoredKeys);
  life.scaleZ.write(*this, "scaleZ");
  s.particleStrech.write(*this, "particleStrech", kStoredKeys);
  life.stretch.write(*this, "stretch");
  // Integer fields go out as floats. readInt truncates them back toward zero, so a whole value
  // such as 2 returns as 2.
  writeFloat("particleStretchMode", static_cast<float>(s.particleStretchMode));
  closeElement();

  openElement("movement", true);
  writeBool("followGroup", s.followGroup);
  s.particleSpeed.write(*this, "particleSpeed", kStoredKeys);
  life.vel.write(*this, "vel");
  s.particleGravityScale.write(*this, "particleGravityScale", kStoredKeys);
  // The speed pairs are written here and again under `movement_2d`. On loading, only the
  // `movement_2d` copy is read.
  writeFloat("particleSpeedX.orVal", s.particleSpeedX.orVal);
  writeFloat("particleSpeedX.random", s.particleSpeedX.random);
  writeFloat("particleSpeedY.orVal", s.particleSpeedY.orVal);
  writeFloat("particleSpeedY.random", s.particleSpeedY.random);
  closeElement();

  openElement("movement_2d", true);
  writeFloat("particleSpeedX.orVal", s.particleSpeedX.orVal);
  writeFloat("particleSpeedX.random", s.particleSpeedX.random);
  writeFloat("particleSpeedY.orVal", s.particleSpeedY.orVal);
  writeFloat("particleSpeedY.random", s.particleSpeedY.random);
  closeElement();

  openElement("turbulence", true);
  s.turbulenceSpeed.write(*this, "turbulenceSpeed", kStoredKeys);
  life.turbulenceSpeed.write(*this, "turbulenceSpeed");
  s.turbulenceSize.write(*this, "turbulenceSize", kStoredKeys);
  life.turbulenceSize.write(*this, "turbulenceSize");
  closeElement();

  openElement("spin", true);
  s.spinAxis.write(*this, "spinAxis", kStoredKeys);
  life.spinAngle.write(*this, "spinAngle");
  closeElement();

  openElement("acceleration", true);
  s.acceleration.write(*this, "acceleration", kStoredKeys);
  life.acceleration.write(*this, "acceleration");
  closeElement();

  openElement("magnetAttraction", true);
  s.magnetStopDistance.write(*this, "magnetStopDistance");
  writeFloat("magnetDistanceAtt.orVal", s.magnetDistanceAtt);
  writeFloat("magnetAttraction.orVal", s.magnetAttraction.orVal);
  writeFloat("magnetAttraction.random", s.magnetAttraction.random);
  life.magnetAttraction.write(*this, "magnetAttraction");
  closeElement();

  // indexed gives "magnet0", "magnet1" and "magnet2", which are exactly the three element names
  // the loader accepts. Each magnet's position, attenuation and force curve share that index.
  for (int i = 0; i < 3; ++i) {
    openElement(indexed("magnet", i), true);
    writeVector3(indexed("magnetsPosition", i), s.magnetsPosition[i]);
    writeFloat(indexed("magnetsDistanceAttenuation", i), s.magnetsDistanceAttenuation[i]);
    s.magnetsForce[i].write(*this, indexed("magnetsForce", i), kStoredKeys);
    closeElement();
  }

  openElement("rotation", true);
  writeBool("billboardRotation", s.billboardRotation);
  writeVector3("initAngles", s.initAngles);
  writeVector3("randomAngles", s.randomAngles);
  writeVector3("rotationRate", s.rotationRate);
  writeVector3("randomRotationRate", s.randomRotationRate);
  closeElement();

  openElement("visualizacion", true);
  writeBool("zenable", s.zenable);
  writeString("meshName", s.meshName);
  writeFloat("blendType", static_cast<float>(s.blendType));
  writeFloat("facingType", static_cast<float>(s.facingType));
  writeFloat("stopFadeDuration", s.stopFadeDuration);
  s.particleAlpha.write(*this, "particleAlpha", kStoredKeys);
  life.alpha.write(*this, "alpha");
  writeFloat("mixColorTextureType", static_cast<float>(s.mixColorTextureType));
  writeFloat("randParticleColor", s.randParticleColor);
  writeVector3("particleColor.orVal", s.particleColor.orVal);
  // Three system colour keys are written first, then three prototype keys. These are the names the
  // loader's single loop reads.
  for (int i = 0; i < 3; ++i) {
    writeVector3(indexed("particleColor.colors", i), s.particleColor.colors[i]);
    writeFloat(indexed("particleColor.times", i), s.particleColor.times[i]);
  }
  for (int i = 0; i < 3; ++i) {
    writeVector3(indexed("perParticleLife.color.colors", i), life.color.colors[i]);
    writeFloat(indexed("perParticleLife.color.times", i), life.color.times[i]);
  }
  writeBool("softParticles", s.softParticles);
  writeFloat("softParticlesScale", s.softParticlesScale);
  closeElement();

  openElement("texture", true);
  writeString("textureName", s.textureName);
  // Each pair holds an attribute name and an int field. Each field is written as a float so that
  // readInt reads it back, as with the other integer fields.
  for (const auto& f : {std::make_pair("tilesX", s.tilesX), std::make_pair("tilesY", s.tilesY),
                        std::make_pair("variantCount", s.variantCount), std::make_pair("animFrames", s.animFrames),
                        std::make_pair("animFramerate", s.animFramerate),
                        std::make_pair("animCycleType", s.animCycleType)})
    writeFloat(f.first, static_cast<float>(f.second));
  writeBool("animBlend", s.animBlend);
  closeElement();

  openElement("texture_animation", true);
  s.uSpeed.write(*this, "uSpeed", kStoredKeys);
  life.uSpeed.write(*this, "uSpeed");
  s.vSpeed.write(*this, "vSpeed", kStoredKeys);
  life.vSpeed.write(*this, "vSpeed");
  closeElement();

  openElement("collision", true);
  writeBool("enableCollision", s.enableCollision);
  writeBool("collision.isTrigger", s.collisionIsTrigger);
  writeBool("enableAdvancedPhysics", s.enableAdvancedPhysics);
  closeElement();

  openElement("order", true);
  writeBool("enableOrderParticles", s.enableOrderParticles);
  writeFloat("orderFrecuency", s.orderFrecuency);
  writeFloat("orderFadeTime", s.orderFadeTime);
  closeElement();

  openElement("billboard", true);
  s.billboardSpeed.write(*this, "billboardSpeed");
  life.billboardSpeed.write(*this, "billboardSpeed");
  closeElement();

  openElement("particle_generator", true);
  writeBool("enableParticleGenerator", s.enableParticleGenerator);
  writeBool("eventParticleGenerator.onCollisionFloor", s.onCollisionFloor);
  writeString("eventParticleGenerator.onCollisionFloorGroupName", s.onCollisionFloorGroupName);
  writeBool("eventParticleGenerator.onCollision", s.onCollision);
  writeString("eventParticleGenerator.onCollisionGroupName", s.onCollisionGroupName);
  writeBool("eventParticleGenerator.onDead", s.onDead);
  writeString("eventParticleGenerator.onDeadGroupName", s.onDeadGroupName);
  closeElement();

  // Closes the `system` root, which is the last open element.
  closeElement();
  return closeFile();
}

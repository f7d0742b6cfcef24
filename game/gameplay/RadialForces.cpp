/*
 * Drives the vegetation shock wave of a smash: startSmash stores the centre and restarts the
 * fader, update advances the fader each frame, samples the curve at its value and sends centre and
 * strength to the shader as one float4. init sets a built-in curve and lets the tuning file
 * override it through onStartElement; save writes the same attributes back.
 */
#include "game/gameplay/RadialForces.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EventDispatcher.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/PropertiesRegistry.h"
#include "game/render/RenderBackend.h"

const char* const RadialForces::kFile = "data/gameplay/radial_forces.xml";

namespace {
const char* const kCurve = "smashForceInTime";
}

RadialForces::~RadialForces() {
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
}

void RadialForces::init() {
  // A push out to 8 in the first tenth of the wave, a pull back, then rest.
  smashForceInTime.orVal = 8.0f;
  smashForceInTime.strengths[0] = {0.0f, 0.0f};
  smashForceInTime.strengths[1] = {0.1f, 1.0f};
  smashForceInTime.strengths[2] = {0.35f, -0.35f};
  smashForceInTime.strengths[3] = {1.0f, 0.0f};
  smashForceInTime.random = 0.0f;
  entityForceThreshold = 0.26f;
  // A damaged file is reported by load; a missing one here.
  if (!load(kFile) && !isDamagedFile(kFile))
    Log::errorOnce(std::string("radialforces:") + kFile, "%s; the built-in wave stays", getErrorText().c_str());
  // Reset after loading so the curve starts from its beginning whichever values the file gave.
  smashForceInTime.reset();
  // Puts the wave at rest until the first smash.
  waveFader.fadeOut(0.0f);
  PropertiesRegistry::get().add("RadialForces", this);
  GameplayManager::get().addComponent(this);
}

void RadialForces::update() {
  waveFader.update(GameTimer::get().delta);
  smashForceInTime.evaluate(waveFader.value);
  setEffectParams();
}

void RadialForces::startSmash(const Vector3& position) {
  centre = position;
  smashForceInTime.reset();
  // Snapping to 0 before fading in restarts a running wave. Worked: with smashDuration 1.6, the
  // fader reaches 0.1 about 0.16 s after the smash, where the curve peaks.
  waveFader.fadeOut(0.0f);
  waveFader.fadeIn(smashDuration);
}

void RadialForces::setEffectParams() {
  // Layout matches the shader's float4: xyz is the centre, w the strength.
  const float force[4] = {centre.x, centre.y, centre.z, smashForceInTime.value};
  RenderBackend::current().setFloatArray("radialForce", force, 4);
}

void RadialForces::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // Only "properties" is read; the root element and any others are ignored.
  if (elem != "properties") return;
  smashDuration = atts.getFloat("smashDuration", smashDuration);
  entityForceThreshold = atts.getFloat("entityForceThreshold", entityForceThreshold);
  smashForceInTime.read(atts, kCurve, TimeCurve::kKeys);
}

void RadialForces::onEndElement(const std::string&) {}

void RadialForces::save(const std::string& name) {
  // An empty name writes back to the file the values were read from.
  openFile(name.empty() ? getFileName() : name);
  // The root name is not checked on load, since only "properties" is read.
  openElement("vegetation_movement", false);
  openElement("properties", true);
  writeFloat("smashDuration", smashDuration);
  writeFloat("entityForceThreshold", entityForceThreshold);
  smashForceInTime.write(*this, kCurve, TimeCurve::kKeys);
  closeElement();
  closeElement();
  closeFile();
}

/*
 * Runs two state machines that change live rendering settings, both on the gameplay manager's
 * per-frame list. HDREffectsController captures the HDR record's base luminance scale and middle
 * grey at init. A start call restarts its fader; each frame it then writes base plus a curve
 * offset taken at the fader's value, and it restores both bases once the fader reaches 1.
 * HDRSceneController restarts its zone fader when a zone is entered, and each frame blends the
 * minimum luminance, the shadow floor and the sun-light range towards that zone's targets. Both
 * read their durations and targets from XML through SerializerWrapper and save them back in the
 * same layout.
 */
#include "game/gameplay/HDRControllers.h"

#include "game/core/AttributeMap.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventListener.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/HDRProperties.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/postprocess/ScreenFade.h"
#include "game/render/DeferredRenderer.h"

const char* const HDREffectsController::kFile = "data/gameplay/hdr_controller.xml";
const char* const HDRSceneController::kFile = "data/gameplay/HDRSceneController.xml";

namespace {
// The attribute-name prefixes of the two offset curves, shared by onStartElement and save so the
// file reads back as written.
const char* const kScaleLumCurve = "scaleLumOffset";
const char* const kMiddleGrayCurve = "middleGrayOffset";

// The shadow composition's floor of the sun's visibility: how light full shadow stays.
float& minShadowIntensity() { return PostProcessManager::get().getHdrChain().getShadows().min_shadow_intensity; }
}  // namespace

HDREffectsController::HDREffectsController() {
  fader.fadeOut(0.0f);
  middleGrayOffset.orVal = 0.0f;
  scaleLumOffset.orVal = 0.0f;
}

HDREffectsController::~HDREffectsController() {
  // Leaves the per-frame list and the registry, so neither calls into the destroyed controller.
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
}

void HDREffectsController::init() {
  GameplayManager::get().addComponent(this);
  // Keeps a pointer into the post-process manager's HDR record, so the writes below change the
  // live tone mapping directly.
  hdr_ = &PostProcessManager::get().getHdrChain().getHdrProperties();
  // The bases are captured before any fade. Every fade writes its offset on top of these bases
  // rather than on the current value, so offsets never pile up across frames.
  baseScaleLum = hdr_->scaleLum;
  baseMiddleGray = hdr_->middleGray;
  PropertiesRegistry::get().add("HDRController", this);
  // The file sets only durations and curves, so loading after the capture leaves the bases as the
  // renderer had them.
  load(kFile);
  registerStates();
}

void HDREffectsController::registerStates() {
  // States are added only once, so running registerStates again only resets the machine to idle.
  if (!hasState("idleState")) {
    addState("idleState", &HDREffectsController::idleState);
    addState("updateWhiteFadeinState", &HDREffectsController::updateWhiteFadeinState);
    addState("updateBlackFadeinState", &HDREffectsController::updateBlackFadeinState);
  }
  changeState("idleState");
}

void HDREffectsController::update() { runCurrentState(); }

void HDREffectsController::startWhiteFadein() {
  // The state switch drops any running black fade. Its luminance-scale change is still undone when
  // this fade ends, because restoreWhenDone restores both bases.
  fader.restart(fadeinDuration);
  middleGrayOffset.reset();
  changeState("updateWhiteFadeinState");
}

void HDREffectsController::startBlackFadein() {
  fader.restart(blackFadeDuration);
  scaleLumOffset.reset();
  changeState("updateBlackFadeinState");
}

bool HDREffectsController::restoreWhenDone() {
  // The fade ends only when the fader holds exactly 1; until then the state keeps applying the
  // curve.
  if (fader.value != 1.0f) return false;
  if (hdr_ != nullptr) {
    // Both bases are restored whichever fade ran, so a fade cut short by the other one is undone
    // as well.
    hdr_->scaleLum = baseScaleLum;
    hdr_->middleGray = baseMiddleGray;
  }
  changeState("idleState");
  return true;
}

// The white fade-in goes with the screen's fades it is played with (fadeStep: the time the
// player waited, not a delta that slow frames hold back).
void HDREffectsController::updateWhiteFadeinState() {
  // This check comes before the fader advances. So the frame on which the fader reaches 1 still
  // applies the curve's end value, and the restore happens one update later.
  if (restoreWhenDone()) return;
  fader.update(fadeStep());
  middleGrayOffset.evaluate(fader.value);
  // The write is absolute, from the captured base. For example, a base of 0.18 and an offset of
  // 0.3 give 0.48, whatever the previous frame wrote.
  if (hdr_ != nullptr) hdr_->middleGray = baseMiddleGray + middleGrayOffset.value;
}

// The black fade covers a death until the respawn, which waits on the game's clock: on its
// deltas the picture comes back with the player at the checkpoint, not (on slow frames, where
// the deltas fall behind the time waited) early, over the empty place of the fall.
void HDREffectsController::updateBlackFadeinState() {
  if (restoreWhenDone()) return;
  fader.update(GameTimer::get().delta);
  scaleLumOffset.evaluate(fader.value);
  if (hdr_ != nullptr) hdr_->scaleLum = baseScaleLum + scaleLumOffset.value;
}

void HDREffectsController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "properties") {
    // A missing attribute keeps the current value, so a partial file falls back to the header
    // defaults.
    fadeinDuration = atts.getFloat("fadeinDuration", fadeinDuration);
    blackFadeDuration = atts.getFloat("blackFadeDuration", blackFadeDuration);
  } else if (elem == "hdr_offsets") {
    // save passes the same count of 4 to write, so what is saved reads back in the same layout.
    scaleLumOffset.read(atts, kScaleLumCurve, 4);
    middleGrayOffset.read(atts, kMiddleGrayCurve, 4);
  }
}

void HDREffectsController::save(const std::string&) {
  // The path argument is ignored. The serializer's current file name is written, or kFile when
  // that name is empty.
  openFile(getFileName().empty() ? kFile : getFileName());
  openElement("hdr_controller", false);
  openElement("properties", true);
  writeFloat("fadeinDuration", fadeinDuration);
  writeFloat("blackFadeDuration", blackFadeDuration);
  closeElement();
  openElement("hdr_offsets", true);
  scaleLumOffset.write(*this, kScaleLumCurve, 4);
  middleGrayOffset.write(*this, kMiddleGrayCurve, 4);
  closeElement();
  closeElement();
  closeFile();
}

HDRSceneController::HDRSceneController() {
  zoneFader.fadeOut(0.0f);
  // Unless the file sets it, the dark zone's maximum sun light is 0, where the struct default is
  // 1.
  dark.maxSunLightIntensity = 0.0f;
}

HDRSceneController::~HDRSceneController() {
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
  // Unsubscribes with the same key init used, so the lambda capturing this is not called once the
  // controller is gone.
  EventDispatcher::get().unsubscribe(EventNames::TRIGGER_FIRST_ENTER, listenerKey(this));
}

void HDRSceneController::init() {
  load(kFile);
  registerStates();
  PropertiesRegistry::get().add("HDRSceneController", this);
  EventDispatcher::get().subscribe(EventNames::TRIGGER_FIRST_ENTER, [this](Event& e) { onTriggerFirstEnter(e); },
                                   listenerKey(this));
  GameplayManager::get().addComponent(this);
}

void HDRSceneController::registerStates() {
  if (!hasState("idleState")) {
    addState("idleState", &HDRSceneController::idleState);
    addState("darkZonaState", &HDRSceneController::darkZonaState);
    addState("defaultZoneState", &HDRSceneController::defaultZoneState);
    addState("brigthZoneState", &HDRSceneController::brigthZoneState);
  }
  changeState("idleState");
}

// The default zone's four targets become the level's live values as loaded, and whatever the file
// gave for them is dropped. Only its duration is kept, so entering the default zone brings back
// the scene's own lighting.
void HDRSceneController::onSceneLoaded() {
  const DefferedRenderProperties& lighting = DeferredRenderer::get().getProperties();
  defaultZone.minShadowIntensity = minShadowIntensity();
  defaultZone.minSunLightIntensity = lighting.minSunLight;
  defaultZone.maxSunLightIntensity = lighting.maxSunLight;
  defaultZone.minLuminance = PostProcessManager::get().getHdrChain().getHdrProperties().minLuminance;
}

void HDRSceneController::update() {
  // The fader advances every frame, even in idle; only the state decides whether its value is
  // used.
  zoneFader.update(GameTimer::get().delta);
  runCurrentState();
}

void HDRSceneController::enter(const Zone& zone, const char* state) {
  // Entering a zone mid-blend restarts the fader, so the new blend starts from the current live
  // values, not from the previous zone's targets.
  zoneFader.restart(zone.duration);
  changeState(state);
}

void HDRSceneController::enterDarkZone() { enter(dark, "darkZonaState"); }
void HDRSceneController::enterDefaultZone() { enter(defaultZone, "defaultZoneState"); }
void HDRSceneController::enterBrightZone() { enter(bright, "brigthZoneState"); }

void HDRSceneController::blendTowards(const Zone& zone) {
  // Each frame mixes a share f of the target into the live value. With f 0.5, live 1 and target 0,
  // the value becomes 0.5. Because the live value has already moved on earlier frames, the change
  // is not linear in time, but at f 1 it lands exactly on the target.
  const float f = zoneFader.value;
  // Switching to idle at f 1 still lets the blend below run this once, which writes the exact
  // targets.
  if (f == 1.0f) changeState("idleState");
  auto blend = [f](float& live, float target) { live = target * f + live * (1.0f - f); };
  DefferedRenderProperties& lighting = DeferredRenderer::get().getProperties();
  blend(PostProcessManager::get().getHdrChain().getHdrProperties().minLuminance, zone.minLuminance);
  blend(minShadowIntensity(), zone.minShadowIntensity);
  blend(lighting.minSunLight, zone.minSunLightIntensity);
  blend(lighting.maxSunLight, zone.maxSunLightIntensity);
}

void HDRSceneController::onTriggerFirstEnter(Event& event) {
  // Entering the trigger named "trigger_panorama" raises the god rays' strength; nothing in this
  // controller lowers it again.
  if (event.params.get("otherName", "") == "trigger_panorama")
    PostProcessManager::get().getHdrChain().getHdrProperties().godrays_pow = 1.95f;
}

void HDRSceneController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // All the zone settings sit on the single "properties" element; any other element is ignored.
  if (elem != "properties") return;
  dark.duration = atts.getFloat("toDarkDuration", dark.duration);
  bright.duration = atts.getFloat("toBrightDuration", bright.duration);
  defaultZone.duration = atts.getFloat("toDefaultDuration", defaultZone.duration);
  // The shadow and minimum-sun names are listed in full because they don't follow the prefix
  // pattern (e.g. "defaultSunLightIntensity"). The max-sun and luminance names are built from the
  // prefix.
  struct Named {
    const char* prefix;
    const char* shadow;
    const char* minSun;
    Zone* zone;
  } zones[] = {{"dark", "darkMinShadowItensity", "darkMinSunLightIntensity", &dark},
               {"default", "defaultMinShadowItensity", "defaultSunLightIntensity", &defaultZone},
               {"brigth", "brigthMinShadowItensity", "brigthMinSunLightIntensity", &bright}};
  for (const Named& n : zones) {
    const std::string p = n.prefix;
    n.zone->minShadowIntensity = atts.getFloat(n.shadow, n.zone->minShadowIntensity);
    n.zone->minSunLightIntensity = atts.getFloat(n.minSun, n.zone->minSunLightIntensity);
    n.zone->maxSunLightIntensity = atts.getFloat((p + "MaxSunLightIntensity").c_str(), n.zone->maxSunLightIntensity);
    n.zone->minLuminance = atts.getFloat((p + "MinLuminance").c_str(), n.zone->minLuminance);
  }
}

// Writes the same attribute names that onStartElement reads, so a saved file loads back with the
// same values.
void HDRSceneController::save(const std::string&) {
  openFile(getFileName().empty() ? kFile : getFileName());
  openElement("hdr_scene_controller", false);
  openElement("properties", true);
  writeFloat("toDarkDuration", dark.duration);
  writeFloat("toBrightDuration", bright.duration);
  writeFloat("toDefaultDuration", defaultZone.duration);
  writeFloat("darkMinShadowItensity", dark.minShadowIntensity);
  writeFloat("darkMinSunLightIntensity", dark.minSunLightIntensity);
  writeFloat("darkMaxSunLightIntensity", dark.maxSunLightIntensity);
  writeFloat("darkMinLuminance", dark.minLuminance);
  writeFloat("defaultMinShadowItensity", defaultZone.minShadowIntensity);
  writeFloat("defaultSunLightIntensity", defaultZone.minSunLightIntensity);
  writeFloat("defaultMaxSunLightIntensity", defaultZone.maxSunLightIntensity);
  writeFloat("defaultMinLuminance", defaultZone.minLuminance);
  writeFloat("brigthMinShadowItensity", bright.minShadowIntensity);
  writeFloat("brigthMinSunLightIntensity", bright.minSunLightIntensity);
  writeFloat("brigthMaxSunLightIntensity", bright.maxSunLightIntensity);
  writeFloat("brigthMinLuminance", bright.minLuminance);
  closeElement();
  closeElement();
  closeFile();
}

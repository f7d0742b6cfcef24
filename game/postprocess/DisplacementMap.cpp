/*
 * Plays a one-shot screen-space ring at a world position. start restarts the fader and the two
 * curves. Each render advances the fader by the game delta, evaluates radius and strength at its
 * value, and draws the displacement technique from the source picture and the displacement
 * texture. Drawing stops once the fader reaches exactly 1.
 */
#include "game/postprocess/DisplacementMap.h"

#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/Vector3.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/RenderTexture.h"
#include "game/render/TextureManager.h"

namespace {
struct DisplacementHandles {
  EffectHandle diffuse{"texture_diffuse"}, diffuse2{"texture_diffuse_2"}, position{"dmap_position"},
      radius{"radius"}, tech{"tech_displacement_map", true};
};
DisplacementHandles& displacementHandles() {
  static DisplacementHandles h;
  return h;
}
}  // namespace

DisplacementMap::~DisplacementMap() { PropertiesRegistry::get().remove(this); }

void DisplacementMap::init() {
  PropertiesRegistry::get().add("displacement_map", this);
  SerializerWrapper::load("data/render/displacement_map.xml");
  texture = TextureManager::get().getTexture("displacement_map", true);
  PostProcessManager::get().registerNamed("displacement_map", this);
}

void DisplacementMap::start(float, const Vector3* at, const PostProcessParams*) {
  // Snapping to 0 and then fading in restarts the ring from the beginning, even while one is still
  // playing.
  fader.fadeOut(0.0f);
  fader.fadeIn(duration);
  radious.reset();
  strenght.reset();
  // A null position keeps the previous centre.
  if (at != nullptr) position[0] = at->x, position[1] = at->y, position[2] = at->z;
  activate();
}

float DisplacementMap::scaleFactor() const {
  // The comparison is exact: any time scale other than 1, such as 0.5 or 1.5, uses the slow-motion
  // factor.
  return GameTimer::get().timeScale == 1.0f ? scaleFactorDefault : scaleFactorSlowMotion;
}

bool DisplacementMap::render(RenderTexture* source, RenderTexture* target) {
  if (fader.value == 1.0f || source == nullptr) return false;
  // The fader moves before the curves are read, so the first drawn frame is already one delta in.
  fader.update(GameTimer::get().delta);
  radious.evaluate(fader.value);
  strenght.evaluate(fader.value);
  Effect* fx = postEffect();
  if (fx == nullptr) return false;
  DisplacementHandles& h = displacementHandles();
  // The strength rides in the fourth component: strength 0.5 with a factor of 2 sends 1.0.
  const float p[4] = {position[0], position[1], position[2], strenght.value * scaleFactor()};
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->SetTexture(h.diffuse2.get(fx), texture);
  fx->SetFloatArray(h.position.get(fx), p, 4);
  fx->SetFloat(h.radius.get(fx), radious.value);
  fx->CommitChanges();
  int w = 0, hgt = 0;
  targetSizeOf(target, &w, &hgt);
  drawFullScreen(fx, h.tech.get(fx), w, hgt);
  return true;
}

void DisplacementMap::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  duration = atts.getFloat("duration", 1.0f);
  scaleFactorSlowMotion = atts.getFloat("scaleFactorSlowMotion", scaleFactorSlowMotion);
  scaleFactorDefault = atts.getFloat("scaleFactorDefault", scaleFactorDefault);
  radious.read(atts, "radious", 8);
  strenght.read(atts, "strenght", 8);
}

void DisplacementMap::save(const std::string& path) {
  std::string file = path.empty() ? fileName : path;
  if (file.empty()) file = "data/render/displacement_map.xml";
  openFile(file);
  openElement("properties", true);
  writeFloat("duration", duration);
  writeFloat("scaleFactorSlowMotion", scaleFactorSlowMotion);
  writeFloat("scaleFactorDefault", scaleFactorDefault);
  radious.write(*this, "radious", 8);
  strenght.write(*this, "strenght", 8);
  closeElement();
  closeFile();
}

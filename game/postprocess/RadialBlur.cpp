/*
 * Holds the radial blur's tuned values and its fade curve. Each start resets the curve and stamps
 * the start time. Each frame, render turns the elapsed game time into a 0..1 fraction, reads the
 * fade strength at that point and draws one full-screen pass. The registry entry lets a tuning
 * tool read the three tuned values through onStartElement and write them through save.
 */
#include "game/postprocess/RadialBlur.h"

#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/TransformComp.h"
#include "game/core/Vector3.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/RenderTexture.h"

namespace {
struct RadialHandles {
  EffectHandle diffuse{"texture_radial_diffuse"}, maxTime{"rblur_maxTime"}, intensity{"rblur_intensity"},
      strength{"rblur_strength"}, startTime{"rblur_start_time"}, position{"rblur_position"}, gameTime{"game_time"},
      fade{"rad_blur_fade"}, tech{"tech_radial_blur", true};
};
// One handle set is shared by every radial blur instance and built on first use.
RadialHandles& radialHandles() {
  static RadialHandles h;
  return h;
}
}  // namespace

// Keys are (time, value): 0 at the start, 1 at 0.15 of the duration and 0 again at the end. The
// remaining keys sit at time 1, which render never evaluates because it stops once t >= 1.
RadialBlur::RadialBlur() {
  TimeCurveKeys::Key* k = rad_blur_fade.strengths;
  k[0] = {0.0f, 0.0f};
  k[1] = {0.15f, 1.0f};
  k[2] = {1.0f, 0.0f};
  for (int i = 3; i < TimeCurveKeys::kKeys; ++i) k[i] = {1.0f, 1.0f};
}

RadialBlur::~RadialBlur() { PropertiesRegistry::get().remove(this); }

void RadialBlur::init() {
  IPostProcessComp::init();
  PropertiesRegistry::get().add("edit_radial_blur", this);
}

// Without a position the previous centre stays. Stamping the time and resetting the curve makes a
// second start during a running blur begin again from zero.
void RadialBlur::start(float, const Vector3* position, const PostProcessParams*) {
  if (position != nullptr) {
    rblur_position[0] = position->x;
    rblur_position[1] = position->y;
    rblur_position[2] = position->z;
  }
  rblur_start_time = GameTimer::get().getTime();
  rad_blur_fade.reset();
  activate();
}

bool RadialBlur::render(RenderTexture* source, RenderTexture* target) {
  const float now = GameTimer::get().getTime();
  // Example: with maxTime 3, a start at game time 10 and now at 11.5, t = 0.5. A maxTime of 0 or
  // less forces t = 1, which ends the blur at once.
  const float t = rblur_maxTime > 0.0f ? (now - rblur_start_time) / rblur_maxTime : 1.0f;
  if (t >= 1.0f || source == nullptr) return false;
  rad_blur_fade.evaluate(t);
  // At no strength the pass would copy the picture unchanged: leave it as it is instead.
  if (rad_blur_fade.value <= 0.0f || rblur_intensity <= 0.0f || rblur_strength <= 0.0f) return false;
  // The blur centres on the player as it moves; without a player the start position stays.
  if (TransformComp* player = EntityManager::get().getPlayerTransform()) {
    const Vector3& p = player->getPosition();
    rblur_position[0] = p.x, rblur_position[1] = p.y, rblur_position[2] = p.z;
  }
  // Returning false here means nothing was written, so the manager keeps reading the same source.
  Effect* fx = postEffect();
  if (fx == nullptr) return false;
  RadialHandles& h = radialHandles();
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->SetFloat(h.maxTime.get(fx), rblur_maxTime);
  fx->SetFloat(h.intensity.get(fx), rblur_intensity);
  fx->SetFloat(h.strength.get(fx), rblur_strength);
  fx->SetFloat(h.startTime.get(fx), rblur_start_time);
  fx->SetFloatArray(h.position.get(fx), rblur_position, 3);
  fx->SetFloat(h.gameTime.get(fx), now);
  fx->SetFloat(h.fade.get(fx), rad_blur_fade.value);
  fx->CommitChanges();
  // target only supplies the size; the pass draws into whatever target the caller bound.
  int w = 0, hgt = 0;
  targetSizeOf(target, &w, &hgt);
  drawFullScreen(fx, h.tech.get(fx), w, hgt);
  return true;
}

// A missing attribute falls back to the fixed default, not to the current value, so loading a file
// that lacks one resets it.
void RadialBlur::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  rblur_maxTime = atts.getFloat("rblur_maxTime", 3.0f);
  rblur_intensity = atts.getFloat("rblur_intensity", 1.0f);
  rblur_strength = atts.getFloat("rblur_strength", 1.0f);
}

// An empty path saves over the stored file name, or over the default path when no name is stored.
void RadialBlur::save(const std::string& path) {
  std::string file = path.empty() ? fileName : path;
  if (file.empty()) file = "data/render/radial_blur.xml";
  openFile(file);
  openElement("properties", true);
  writeFloat("rblur_maxTime", rblur_maxTime);
  writeFloat("rblur_intensity", rblur_intensity);
  writeFloat("rblur_strength", rblur_strength);
  closeElement();
  closeFile();
}

/*
 * Draws the cinematic look over the picture at the fade's strength, timed by the game's delta;
 * start plays over the caller's duration when it is positive, otherwise over the stored one.
 */
#include "game/postprocess/CinematicPostProcess.h"

#include "game/core/GameTimer.h"
#include "game/postprocess/EffectHandle.h"
#include "game/render/RenderTexture.h"

namespace {
EffectHandle g_cinematicDiffuse{"texture_diffuse"};
EffectHandle g_blackPower{"black_power"};
EffectHandle g_cinematicTech{"tech_cinematic_intro", true};
}  // namespace

void CinematicPostProcess::start(float seconds, const Vector3*, const PostProcessParams*) {
  startFade(seconds > 0.0f ? seconds : duration);
}

float CinematicPostProcess::step() const { return GameTimer::get().delta; }

void CinematicPostProcess::draw(RenderTexture* source, RenderTexture* target, float strength) {
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  fx->SetTexture(g_cinematicDiffuse.get(fx), source->getTexture());
  fx->SetFloat(g_blackPower.get(fx), strength);
  fx->CommitChanges();
  int w = 0, h = 0;
  targetSizeOf(target, &w, &h);
  // Drawn at the target's size, or at the configured screen size when the target is null or empty.
  drawFullScreen(fx, g_cinematicTech.get(fx), w, h);
}

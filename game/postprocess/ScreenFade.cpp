/*
 * Drives the timed full-screen fades. init registers the fade under its name and loads
 * data/render/<stem>.xml. start or startFade rewinds the fader and the curve and activates the
 * fade. Each render advances the fader by step(), evaluates the strength curve at the fader's
 * value and calls the kind's draw. ColorFade's draw binds the source texture and a colour whose
 * fourth component is the strength, then draws the fade technique at the target's size.
 */
#include "game/postprocess/ScreenFade.h"

#include <algorithm>

#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/RenderTexture.h"

namespace {
struct FadeHandles {
  EffectHandle diffuse{"texture_diffuse"}, fadeColor{"fade_color"};
  EffectHandle techFade{"tech_color_fadein", true};
};
FadeHandles& fadeHandles() {
  static FadeHandles h;
  return h;
}

// A long frame (the level's load, a hitch) skips at most this much of a fade.
constexpr float kMaxFadeStep = 0.5f;

// The size comes from targetSizeOf for target, and the full-screen draw covers that area.
void drawWith(Effect* fx, D3DXHANDLE technique, RenderTexture* target) {
  int w = 0, h = 0;
  targetSizeOf(target, &w, &h);
  drawFullScreen(fx, technique, w, h);
}
}  // namespace

float fadeStep() {
  const GameTimer& timer = GameTimer::get();
  // Delta 0.016 with frameTime 3 gives 0.5; delta 0.05 with frameTime 0.02 gives 0.05, the larger
  // of the two.
  return std::max(timer.delta, std::min(timer.frameTime, kMaxFadeStep));
}

// name and stem are kept as pointers, so the strings must outlive the fade.
ScreenFade::ScreenFade(const char* name, const char* stem, float duration_)
    : duration(duration_), name_(name), stem_(stem) {}

ScreenFade::~ScreenFade() { PropertiesRegistry::get().remove(this); }

void ScreenFade::init() {
  PropertiesRegistry::get().add(name_, this);
  // The file is read before the manager registration, so duration and curve are in place when the
  // manager can first reach the fade.
  SerializerWrapper::load(std::string("data/render/") + stem_ + ".xml");
  PostProcessManager::get().registerNamed(name_, this);
}

void ScreenFade::startFade(float seconds) {
  // Fader and curve are both rewound, so a start during a running fade replays it from the
  // beginning.
  fader.fadeOut(0.0f);
  fader.fadeIn(seconds);
  strenght.reset();
  activate();
}

void ScreenFade::start(float, const Vector3*, const PostProcessParams*) { startFade(duration); }

bool ScreenFade::render(RenderTexture* source, RenderTexture* target) {
  // The exact compare with 1 makes a finished fade skip all work; a null source draws nothing
  // either.
  if (fader.value == 1.0f || source == nullptr) return false;
  fader.update(step());
  strenght.evaluate(fader.value);
  // At no strength the fade would copy the picture unchanged: the chain goes on with source.
  if (strenght.value <= 0.0f) return false;
  draw(source, target, strenght.value);
  return true;
}

void ScreenFade::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  // A missing attribute sets duration to 1.0 rather than keeping the constructor's value, such as
  // ColorFade's 999.
  duration = atts.getFloat("duration", 1.0f);
  readExtra(atts);
  strenght.read(atts, "strenght", 8);
}

void ScreenFade::save(const std::string& path) {
  std::string file = path.empty() ? fileName : path;
  if (file.empty()) file = std::string("data/render/") + stem_ + ".xml";
  openFile(file);
  // Only a properties element is written, with no enclosing root element.
  openElement("properties", true);
  writeFloat("duration", duration);
  writeExtra();
  strenght.write(*this, "strenght", 8);
  closeElement();
  closeFile();
}

void ColorFade::draw(RenderTexture* source, RenderTexture* target, float strength) {
  Effect* fx = postEffect();
  // Without the effect nothing is drawn, though render still returns true.
  if (fx == nullptr) return;
  FadeHandles& h = fadeHandles();
  // The colour and strength reach the effect as one four-float array, with the strength in the
  // fourth place.
  const float c[4] = {color[0], color[1], color[2], strength};
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->SetFloatArray(h.fadeColor.get(fx), c, 4);
  fx->CommitChanges();
  drawWith(fx, h.techFade.get(fx), target);
}

/*
 * Keeps a hidden platform's mesh undrawn until a "reveal_the_hidden" event, then draws it for the
 * event's time and fades it back out. init switches the mesh to the invisible technique, makes
 * this component its pre-render hook and subscribes; onReveal sets revealTime; update counts it
 * down and, when it has run out, starts the fade and switches the mesh off once kFadeOut has
 * passed. preRender hands the fade direction, start and end times and the ice textures to the
 * shader whenever the mesh is drawn. The listener is dropped on markForRemoval or destruction,
 * whichever comes first.
 */
#include "game/gameplay/RevealTheHiddenComp.h"

#include <algorithm>

#include <boost/any.hpp>

#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/effects/DemoRenderManager.h"
#include "game/physics/ColliderComp.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

const char* const RevealTheHiddenComp::kTechInvisible = "tech_deferred_gbuffer_invisibile";

namespace {
// The fade window of a platform going out of sight: longer than any fade-out.
constexpr float kHidingWindow = 20.0f;
constexpr float kDefaultRevealTime = 1.0f;


// The reveal's seconds: scripts may send them as a double or an int.
float revealSeconds(const Event& event) {
  // An event without "time" reveals for one second.
  const auto it = event.params.find("time");
  if (it == event.params.end()) return kDefaultRevealTime;
  const boost::any& value = it->second;
  // Float, double and int are accepted; worked: an int 3 gives 3.0 s. Any other type logs once and
  // falls back to 1 s.
  if (const float* f = boost::any_cast<float>(&value)) return *f;
  if (const double* d = boost::any_cast<double>(&value)) return static_cast<float>(*d);
  if (const int* i = boost::any_cast<int>(&value)) return static_cast<float>(*i);
  Log::errorOnce("reveal_the_hidden:time", "event reveal_the_hidden: \"time\" is not a number; revealing for %.1f s",
                 kDefaultRevealTime);
  return kDefaultRevealTime;
}
}  // namespace

// Guarded by listening_, so markForRemoval followed by destruction unsubscribes only once.
RevealTheHiddenComp::~RevealTheHiddenComp() { stopListening(); }

void RevealTheHiddenComp::init() {
  GameplayManager::get().addComponent(this);
  revealTime = 0.0f;
  Entity* owner = getOwner();
  collider_ = owner->getComponent<ColliderComp>();
  meshRender = owner->getComponent<MeshRenderComp>();
  if (meshRender != nullptr) {
    meshRender->setTechnique(kTechInvisible);
    meshRender->setRenderStage(2);
    meshRender->setPreRenderComponent(this);
    // The mesh starts switched off, so the platform is not drawn before its first reveal.
    meshRender->deactivate();
  }
  RenderBackend& fx = RenderBackend::current();
  iceNormal_ = fx.namedTextureOrDefault("ice_normal");
  ice_ = fx.namedTextureOrDefault("ice_texture");
  EventDispatcher::get().subscribe(EventNames::REVEAL_THE_HIDDEN, [this](Event& e) { onReveal(e); },
                                   listenerKey(this));
  listening_ = true;
}

void RevealTheHiddenComp::markForRemoval() {
  stopListening();
  Component::markForRemoval();
}

void RevealTheHiddenComp::stopListening() {
  if (!listening_) return;
  EventDispatcher::get().unsubscribe(EventNames::REVEAL_THE_HIDDEN, listenerKey(this));
  listening_ = false;
}

void RevealTheHiddenComp::preRender() {
  RenderBackend& fx = RenderBackend::current();
  fx.setBool("entity_invisible_is_fade_in", fadeIn);
  fx.setFloat("entity_invisible_start_time", startTime);
  fx.setFloat("entity_invisible_end_time", endTime);
  fx.setTexture("texture_normalmap_2", iceNormal_);
  fx.setTexture("texture_diffuse_2", ice_);
  fx.commit();
}

void RevealTheHiddenComp::onReveal(Event& event) {
  revealTime = revealSeconds(event);
  DemoRenderManager::get().requestRenderListSort();
}

void RevealTheHiddenComp::startHiding(float duration) {
  // fadeLength only ever shrinks from its start value of 0, so min with 0.5 keeps it 0.
  fadeLength = std::min(fadeLength, duration);
  fadeIn = true;
  startTime = gameTime();
  // The window outlasts the fade; update switches the mesh off after kFadeOut anyway.
  endTime = startTime + kHidingWindow;
}

void RevealTheHiddenComp::stopHiding(float duration) {
  // The fade length never grows above its start value of 0: the platform is back at once.
  fadeLength = std::min(fadeLength, duration);
  fadeIn = false;
  startTime = gameTime();
  endTime = startTime + fadeLength;
}

bool RevealTheHiddenComp::isShown() const { return meshRender != nullptr && meshRender->isActive(); }

void RevealTheHiddenComp::update() {
  // While revealTime is positive the mesh is kept on. Worked: a 1 s reveal at 60 frames a second
  // lasts about 60 frames. The first reveal frame after hiding turns the fade back into sight.
  if (revealTime > 0.0f) {
    if (meshRender != nullptr) meshRender->activate();
    revealTime -= GameTimer::get().delta;
    if (hiding) {
      stopHiding(kFadeOut);
      hiding = false;
      hideStart = gameTime();
    }
    return;
  }
  // A platform without a collider hides as one with an active collider does.
  if ((collider_ == nullptr || collider_->isActive()) && !hiding) {
    startHiding(kFadeOut);
    hiding = true;
    hideStart = gameTime();
  }
  // Worked: hiding started at game time 10.0 switches the mesh off once game time passes 10.5.
  if (hiding && meshRender != nullptr && meshRender->isActive() && gameTime() - hideStart > kFadeOut)
    meshRender->deactivate();
}

/*
 * Drives the game's render effects. It finds effect components on tagged or named entities and
 * forwards gameplay and script requests to them. It feeds shader parameters each frame through a
 * step registered with the RenderManager, and it runs the credits video and the scene change that
 * ends it. init must run first: it creates the credits entity, subscribes to smash and
 * scene-loaded events, and registers the parameter step. The cached component pointers are
 * refilled on every scene load and cleared by reset, while most requests look up their component
 * on each call and do nothing when it is absent.
 */
#include "game/effects/DemoRenderManager.h"

#include <algorithm>

#include "game/core/ControlSettings.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventListener.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/SceneManager.h"
#include "game/core/TransformComp.h"
#include "game/effects/EffectTargets.h"
#include "game/effects/EnemyRenderController.h"
#include "game/effects/InvisibilityController.h"
#include "game/effects/SkyboxController.h"
#include "game/effects/TheOtherRenderController.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/CubeMap.h"
#include "game/render/GUIVideoComp.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"

// init creates an entity under this name, and playCredits finds the video on it by the same name.
const char* const DemoRenderManager::kCreditsEntity = "creditos";

namespace {
// The cinematic look always runs this long, whatever a script asks.
constexpr float kCinematicLength = 10.0f;
// The length passed to trigger for the radial blur.
constexpr float kBlurLength = 0.5f;
// The fade length given to the skybox on each character change.
constexpr float kCharacterSkyFade = 2.0f;

// Each lookup helper yields null for a missing entity or component, so callers need only one
// check.
template <class T>
T* componentOf(Entity* e) {
  return e != nullptr ? e->findComponent<T>() : nullptr;
}
template <class T>
T* componentOfTag(const char* tag) {
  return componentOf<T>(EntityManager::get().getEntityByTag(tag));
}
template <class T>
T* componentOfName(const std::string& name) {
  return componentOf<T>(EntityManager::get().getEntityByName(name));
}

// Routes through get(), so the registered step holds no object pointer.
void applyEffectParams() { DemoRenderManager::get().setEffectParams(); }
}  // namespace

void DemoRenderManager::init() {
  reset();
  skybox_ = nullptr;
  radialForces_ = nullptr;
  lifeEffect_ = nullptr;
  blackFadein_ = nullptr;
  creditsPlaying_ = false;
  creditsStartTime_ = 0.0f;
  // The credits' video waits on its own entity, inactive until played.
  if (EntityManager::get().getEntityByName(kCreditsEntity) == nullptr) {
    // Created only when no entity has this name, so a second init adds no second one.
    Entity* credits = new Entity;
    credits->setName(kCreditsEntity);
    credits->addComponent(new GUIVideoComp);
    EntityManager::get().addEntity(credits);
    credits->init();
  }
  EventDispatcher& events = EventDispatcher::get();
  // Both subscriptions are registered under the same key, this object's.
  events.subscribe("smash", [this](Event& e) { onSmash(e); }, listenerKey(this));
  // The cached pointers are refreshed after every scene load.
  events.subscribe(EventNames::SCENE_LOADED, [this](Event&) { findPlayerControllers(); }, listenerKey(this));
  RenderManager::setEffectParamsStep(&applyEffectParams);
}

void DemoRenderManager::reset() {
  sortRequested_ = false;
  appearanceTime_ = 0.0f;
  // The components held go with the level's entities.
  hunDiffuse_ = nullptr;
  skybox_ = nullptr;
  radialForces_ = nullptr;
  lifeEffect_ = nullptr;
  blackFadein_ = nullptr;
}

void DemoRenderManager::findPlayerControllers() {
  // lifeEffect_, radialForces_ and blackFadein_ all come from the entity tagged "player"; any of
  // them is null when that entity lacks the component.
  lifeEffect_ = componentOfTag<ILifeLook>("player");
  skybox_ = componentOfTag<SkyboxController>("skybox");
  radialForces_ = componentOfTag<ISmashWave>("player");
  blackFadein_ = componentOfTag<BlackFadein>("player");
}

void DemoRenderManager::update() {
  // Rises by twice the frame delta and is capped at 1: after a reset to 0, frames with delta 0.1
  // give 0.2, 0.4 and so on, reaching 1 after five frames.
  appearanceTime_ = std::min(appearanceTime_ + 2.0f * GameTimer::get().delta, 1.0f);
  if (creditsPlaying_ && GameTimer::get().getTime() - creditsStartTime_ > kCreditsLength) {
    // The video stays on the screen until the title takes its place: the level's unload at the
    // scene change releases it. Stopped here, the frame drawn before that change showed the
    // level itself, its fade to black long over.
    endCredits();
    // Cleared so that endCredits runs only once per playCredits.
    creditsPlaying_ = false;
  }
  if (sortRequested_) {
    // Any number of requests made before this frame lead to a single pair of sorts.
    sortRequested_ = false;
    // A platform that shows again joins the drawing order of its layer's items.
    RenderManager& rm = RenderManager::get();
    rm.sortStaticItems();
    rm.sortSkinnedItems();
  }
}

void DemoRenderManager::setEffectParams() {
  // Set on every frame, even when none of the controllers below exists.
  RenderBackend::current().setFloat("appearence_time", appearanceTime_);
  if (lifeEffect_ != nullptr) lifeEffect_->setShaderParams();
  if (skybox_ != nullptr) skybox_->setShaderParams();
  if (radialForces_ != nullptr) radialForces_->setEffectParams();
}

void DemoRenderManager::capturePlayerPosition() {
  // Without a player transform, effectPosition_ keeps its last captured value.
  if (TransformComp* player = EntityManager::get().getPlayerTransform()) effectPosition_ = player->getPosition();
}

// The argument is ignored, and the blur is centred on the player. effectPosition_ is a member, so
// the address passed stays valid after this call returns.
void DemoRenderManager::enableRadialBlur(const Vector3&) {
  capturePlayerPosition();
  PostProcessManager::get().trigger("radial_blur", kBlurLength, &effectPosition_, nullptr);
}

void DemoRenderManager::activateBlackFadeout() {
  // The fades are found on the entity named "skybox", not on the one tagged so.
  if (IHdrFades* fades = componentOfName<IHdrFades>("skybox")) fades->startBlackFadein();
}

void DemoRenderManager::activateReloadLifeEffect() {
  if (lifeEffect_ != nullptr) lifeEffect_->startReloadLife();
}

// The argument is ignored; the length is always kCinematicLength.
void DemoRenderManager::playFadeCinematic(float) {
  const Vector3 origin;
  PostProcessManager::get().trigger("cinematic_post_process", kCinematicLength, &origin, nullptr);
}

void DemoRenderManager::activateDarkZoneState() {
  if (IHdrZones* zones = componentOfName<IHdrZones>("player")) zones->enterDarkZone();
}

void DemoRenderManager::activateDefautZoneState() {
  if (IHdrZones* zones = componentOfName<IHdrZones>("player")) zones->enterDefaultZone();
}

void DemoRenderManager::startTheOther(const std::string& name) {
  // The double's name is the given name plus "_the_other", so "hun" gives "hun_the_other". Its
  // cube map is activated only when the controller exists.
  Entity* double_ = EntityManager::get().getEntityByName(name + "_the_other");
  TheOtherRenderController* look = componentOf<TheOtherRenderController>(double_);
  if (look == nullptr) return;
  look->start();
  if (CubeMap* cube = componentOf<CubeMap>(double_)) cube->activate();
}

void DemoRenderManager::activateWhiteFadein() {
  if (IHdrFades* fades = componentOfName<IHdrFades>("skybox")) fades->startWhiteFadein();
  const Vector3 origin;
  PostProcessManager::get().trigger("FinalWhiteFadein", 0.0f, &origin, nullptr);
}

void DemoRenderManager::playCredits() {
  const Vector3 origin;
  // The black fade starts even when the video is missing below.
  if (blackFadein_ != nullptr) blackFadein_->start(0.0f, &origin, nullptr);
  GUIVideoComp* video = componentOfName<GUIVideoComp>(kCreditsEntity);
  if (video == nullptr) return;  // nothing plays, and nothing ends by itself
  video->playVideo();
  creditsPlaying_ = true;
  // update compares the time since this moment with kCreditsLength to end the credits.
  creditsStartTime_ = GameTimer::get().getTime();
}

void DemoRenderManager::endCredits() {
  // The scene change is requested first; then the hook runs and the player's commands are turned
  // back on.
  SceneManager::get().changeScene(0);
  // The menu queues its two commands and takes events again; the player's commands come back.
  if (creditsEndHook_) creditsEndHook_();
  ControlSettings::get().commandOn = true;
}

void DemoRenderManager::notifyPlayerHit() {
  if (lifeEffect_ != nullptr) lifeEffect_->onHit();
}

InvisibilityController* DemoRenderManager::poLook() { return componentOfTag<InvisibilityController>("po"); }

void DemoRenderManager::startPoInvisibility(float fadeDuration) {
  if (InvisibilityController* look = poLook()) look->startInvisibility(fadeDuration);
  // Po casts no shadow while invisible. The controller and the mesh are looked up independently,
  // so either may act alone.
  if (MeshRenderComp* mesh = componentOfTag<MeshRenderComp>("po")) mesh->setCastsShadow(false);
}

void DemoRenderManager::endPoInvisibility(float fadeDuration) {
  if (InvisibilityController* look = poLook()) look->endInvisibility(fadeDuration);
  if (MeshRenderComp* mesh = componentOfTag<MeshRenderComp>("po")) mesh->setCastsShadow(true);
}

void DemoRenderManager::setPoNeckBallsActive(float time) {
  if (InvisibilityController* look = poLook()) look->fadeNeckBalls(time);
}

void DemoRenderManager::resetPoNeckBalls() {
  if (InvisibilityController* look = poLook()) look->deactivateNeckBalls();
}

void DemoRenderManager::onChangeToPo(float) {
  // Restarting at 0 lets update ramp appearanceTime_ back to 1 after each switch.
  appearanceTime_ = 0.0f;
  if (SkyboxController* sky = componentOfTag<SkyboxController>("skybox")) sky->fadeToPo(kCharacterSkyFade);
}

void DemoRenderManager::onChangeToHun(float) {
  appearanceTime_ = 0.0f;
  if (SkyboxController* sky = componentOfTag<SkyboxController>("skybox")) sky->fadeToHun(kCharacterSkyFade);
}

EnemyRenderController* DemoRenderManager::enemyLook(const std::string& entityName) {
  return componentOfName<EnemyRenderController>(entityName);
}

void DemoRenderManager::fadeInEnemy(const std::string& entityName, float time) {
  if (EnemyRenderController* look = enemyLook(entityName)) look->fadeIn(time);
}

void DemoRenderManager::fadeOutEnemy(const std::string& entityName, float time) {
  if (EnemyRenderController* look = enemyLook(entityName)) look->fadeOut(time);
}

void DemoRenderManager::setEnemyMode(const std::string& entityName, bool on) {
  EnemyRenderController* look = enemyLook(entityName);
  if (look == nullptr) return;
  if (on)
    look->enterMode();
  else
    look->leaveMode();
}

void DemoRenderManager::restoreHunTexture() {
  MeshRenderComp* mesh = componentOfTag<MeshRenderComp>("hun");
  if (mesh == nullptr || mesh->getMaterialCount() == 0) return;
  // Asked every frame once the smash look has run its time: a material that has it back stays as it is.
  if (hunDiffuse_ == nullptr) hunDiffuse_ = RenderBackend::current().namedTextureOrDefault("hun_d");
  Material* skin = mesh->getMaterial(0);
  // The material is rewritten only when its texture or its name differs, so the per-frame calls
  // cost nothing once it is restored.
  if (skin->diffuse != hunDiffuse_ || skin->getName() != "hun_d") skin->setDiffuseTexture(hunDiffuse_, "hun_d");
}

void DemoRenderManager::onSmash(Event&) {
  capturePlayerPosition();
  // The displacement map and the smash wave both use the position captured just above.
  PostProcessManager::get().trigger("displacement_map", 0.5f, &effectPosition_, nullptr);
  if (radialForces_ != nullptr) radialForces_->startSmash(effectPosition_);
}

/*
 * Drives a character double's shader look: init makes it the mesh's pre-render step and hides the
 * mesh, and start shows the mesh and runs the fader from zero over fadeDuration. Each update turns
 * the fader into the visibility curve's value, and preRender hands that value, the mask and a
 * normal towards the player to the shared effect. The settings sit under "weights" in kFile.
 */
#include "game/effects/TheOtherRenderController.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/TransformComp.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"

const char* const TheOtherRenderController::kFile = "data/gameplay/TheOtherRenderController.xml";

namespace {
const char* const kCurve = "visiblity";
const char* const kSeeThrough = "tech_deferred_gbuffer_the_other_skin_no_zwrite";
}  // namespace

TheOtherRenderController::TheOtherRenderController() { visiblity.orVal = 1.0f; }

TheOtherRenderController::~TheOtherRenderController() {
  // Undoes both registrations made in init, so neither list keeps a pointer to a destroyed
  // controller.
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry::get().remove(this);
}

void TheOtherRenderController::init() {
  mesh_ = getOwner() != nullptr ? getOwner()->getComponent<MeshRenderComp>() : nullptr;
  if (mesh_ != nullptr) {
    mesh_->setPreRenderComponent(this);
    mesh_->deactivate();  // not drawn until started
  }
  // Uses maskName as it stands at init, so setMaskName takes effect only if called before init.
  mask_ = RenderBackend::current().namedTextureOrDefault(maskName.c_str());
  load(kFile);
  GameplayManager::get().addComponent(this);
  PropertiesRegistry::get().add("TheOtherRenderController", this);
}

void TheOtherRenderController::start() {
  if (mesh_ != nullptr) mesh_->activate();
  // The instant fade-out first sets the fader to nothing, so a repeated start also begins from an
  // unseen double.
  fader.fadeOut(0.0f);
  fader.fadeIn(fadeDuration);
  visiblity.reset();
}

void TheOtherRenderController::update() {
  fader.update(GameTimer::get().delta);
  visiblity.evaluate(fader.value);
}

Vector3 TheOtherRenderController::fakeNormal() const {
  TransformComp* player = EntityManager::get().getPlayerTransform();
  if (player == nullptr || getTransform() == nullptr) return Vector3();
  Vector3 d = player->getPosition() - getTransform()->getPosition();
  // Dropping the height keeps the normal level: a player at (3,5,4) and a double at the origin
  // give (3,0,4), normalized to (0.6,0,0.8).
  d.y = 0.0f;
  D3DXVec3Normalize(&d, &d);
  return d;
}

void TheOtherRenderController::preRender() {
  RenderBackend& fx = RenderBackend::current();
  fx.setTexture("texture_diffuse_2", mask_);
  const Vector3 n = fakeNormal();
  fx.setFloatArray("the_other_fake_normal", &n.x, 3);
  fx.setFloat("the_other_fade", visiblity.value);
  // Only while the curve is below 1; at full visibility the mesh keeps its own technique.
  if (visiblity.value < 1.0f) fx.setTechnique(kSeeThrough);
  fx.commit();
}

void TheOtherRenderController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "weights") return;
  fadeDuration = atts.getFloat("fadeDuration", fadeDuration);
  visiblity.read(atts, kCurve, 4);
}

void TheOtherRenderController::save(const std::string&) {
  openFile(getFileName().empty() ? kFile : getFileName());
  openElement("the_other_render_controller_effect", false);
  openElement("weights", true);
  writeFloat("fadeDuration", fadeDuration);
  visiblity.write(*this, kCurve, 4);
  closeElement();
  closeElement();
  closeFile();
}

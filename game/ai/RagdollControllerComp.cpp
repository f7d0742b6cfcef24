/*
 * Throws a character into physics and walks it back to animation through a small behaviour tree
 * that the gameplay manager runs. activateRagdoll is reached directly or through an
 * "entity_smashed" event. It captures the recovery pose, hands the bones to physics and pushes
 * them. On each tick the root picks, in order, the recovery sequence if shouldRecover holds, else
 * the capsule follow if the ragdoll is active, else idle, which clears the active flag. The
 * actions share characterPosition and characterRotation, groundHit and the blender. update copies
 * the character position into the transform after every tick.
 */
#include "game/ai/RagdollControllerComp.h"

#include <algorithm>
#include <cmath>

#include <boost/any.hpp>
#include <btBulletDynamicsCommon.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/Entity.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/Log.h"
#include "game/core/TransformComp.h"
#include "game/physics/BipedBoneNames.h"
#include "game/physics/BulletConvert.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/RagdollBody.h"
#include "game/physics/RagdollComp.h"
#include "game/physics/RagdollForceParams.h"
#include "game/physics/SweepQueries.h"

namespace {

constexpr const char* kTuningFile = "data/gameplay/ragdoll_controller.xml";
constexpr const char* kForceFile = "data/gameplay/ragdoll_force_params.xml";
constexpr float kProbeRadius = 0.2f;
constexpr int kStaticMask = 2;
// probeGround returns this when nothing is hit, so raiseRagdoll ends its lift at once while
// fallRagdoll keeps waiting.
constexpr float kNoGround = 99.0f;
// Pelvis speeds (squared) of a ragdoll at rest and of one still flying about.
constexpr float kRestSpeed2 = 0.01f;
// As plain speeds: below 0.1 the pelvis counts as resting, above 10 as flying.
constexpr float kFastSpeed2 = 100.0f;

}  // namespace

RagdollControllerComp::RagdollControllerComp() = default;

RagdollControllerComp::~RagdollControllerComp() { GameplayManager::get().removeComponent(this); }

void RagdollControllerComp::activate() { enabled_ = false; }

void RagdollControllerComp::init() {
  ragdoll = owner_->getComponent<RagdollComp>();
  animation = owner_->findComponent<AnimationComp>();
  transform = getTransform();
  characterBody = owner_->findComponent<CharacterControllerComp>();
  // When the ragdoll sits on a child entity, the capsule is looked up on the parent.
  if (!characterBody) {
    if (Entity* parent = owner_->getParentEntity()) characterBody = parent->findComponent<CharacterControllerComp>();
  }
  model = animation ? animation->getModel() : nullptr;
  raiseSpeed = 0.0f;
  characterPosition = Vector3(0, 0, 0);
  characterRotation = btQuaternion::getIdentity();
  createTree("ragdoll_controller");
  load(kTuningFile);
  RagdollForceParams::get().load(kForceFile);
  GameplayManager::get().addComponent(this);
  // listenerKey(this) ties the subscription to this controller.
  subscribe(EventNames::ENTITY_SMASHED, [this](Event& event) { onForce(event); }, listenerKey(this));
  // Initialisation goes on without a ragdoll, and every step that needs one checks for null.
  if (!ragdoll) Log::error("ragdoll controller of %s: the entity has no ragdoll", getOwnerName().c_str());
}

void RagdollControllerComp::update() {
  tick();
  // The transform is written after the tick, so a position an action computes shows in the same
  // frame.
  if (transform) transform->setWorldPositionAndRotation(characterPosition, toD3DX(characterRotation));
}

void RagdollControllerComp::createTree(std::string name) {
  bt::createTree(name);
  using C = RagdollControllerComp;
  // The root is a priority node, so the condition order here decides which branch runs: recovery
  // first, then capsule follow, then idle, which has no condition and is the fallback.
  createRoot("root", BT_PRIORITY, nullptr, nullptr);
  addChild("root", "recoverRagdollPoseSecuence", BT_SEQUENCE, makeCondition(&C::shouldRecover), nullptr);
  addChild("recoverRagdollPoseSecuence", "raiseRagdollAction", BT_ACTION, nullptr, makeAction(&C::raiseRagdoll));
  addChild("recoverRagdollPoseSecuence", "freezeGravitySecuence", BT_SEQUENCE, nullptr, nullptr);
  addChild("freezeGravitySecuence", "freezeGravityAction", BT_ACTION, nullptr, makeAction(&C::freezeGravity));
  addChild("freezeGravitySecuence", "keepFreezeedGravityAction", BT_ACTION, nullptr, makeAction(&C::keepFrozen));
  addChild("freezeGravitySecuence", "unFreezeGravityAction", BT_ACTION, nullptr, makeAction(&C::unfreezeGravity));
  addChild("recoverRagdollPoseSecuence", "fallingRagdollAction", BT_ACTION, nullptr, makeAction(&C::fallRagdoll));
  addChild("recoverRagdollPoseSecuence", "setupRagdollToAnimPoseBlendingAction", BT_ACTION, nullptr,
           makeAction(&C::setupPoseBlend));
  addChild("recoverRagdollPoseSecuence", "blendToAnimationPoseAction", BT_ACTION, nullptr,
           makeAction(&C::blendToAnimationPose));
  addChild("recoverRagdollPoseSecuence", "setCharacterInWorldAction", BT_ACTION, nullptr,
           makeAction(&C::placeCharacter));
  addChild("recoverRagdollPoseSecuence", "playbackAnimationAction", BT_ACTION, nullptr,
           makeAction(&C::playRecoverAnimation));
  addChild("root", "updateCharacterCapsuleAction", BT_ACTION, makeCondition(&C::capsuleCondition),
           makeAction(&C::updateCharacterCapsule));
  addChild("root", "idle", BT_ACTION, nullptr, makeAction(&C::idle));
}

// Only the "properties" element is read. An attribute that is missing takes the default given
// here, not the value the field already holds.
void RagdollControllerComp::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  angularVelIncrement = atts.getFloat("angularVelIncrement", 256.0f);
  angularAttenuance = atts.getFloat("angularAttenuance", 0.4f);
  recoverYOffset = atts.getFloat("recoverYOffset", 0.01f);
  raiseHeight = atts.getFloat("raiseHeight", 0.8f);
  maxTimeInRagdollMode = atts.getFloat("maxTimeInRagdollMode", 3.0f);
  forceRecoverOnFloor = atts.getBool("forceRecoverOnFloor", false);
  ragdollFreezableEnabled = atts.getBool("ragdollFreezableEnabled", true);
  freezeDuration = atts.getFloat("freezeDuration", 2.0f);
  mainRecoveryBone = atts.getString("mainRecoveryBone", "Bip001 Spine");
}

void RagdollControllerComp::onEndElement(const std::string&) {}

void RagdollControllerComp::save(const std::string& path) {
  // The explicit path is used first, then the file the tuning was loaded from, then the fixed
  // path.
  std::string target = path.empty() ? fileName : path;
  if (target.empty()) target = "data/render/ragdoll_controller.xml";
  openFile(target);
  openElement("properties", true);
  writeFloat("angularVelIncrement", angularVelIncrement);
  writeFloat("angularAttenuance", angularAttenuance);
  writeFloat("recoverYOffset", recoverYOffset);
  writeFloat("raiseHeight", raiseHeight);
  writeFloat("maxTimeInRagdollMode", maxTimeInRagdollMode);
  writeBool("forceRecoverOnFloor", forceRecoverOnFloor);
  writeBool("ragdollFreezableEnabled", ragdollFreezableEnabled);
  writeFloat("freezeDuration", freezeDuration);
  writeString("mainRecoveryBone", mainRecoveryBone);
  closeElement();
  closeFile();
}

const RagdollBody* RagdollControllerComp::ragdollBodyOf(const std::string& name) const {
  if (!ragdoll) return nullptr;
  const auto& bodies = ragdoll->getBodies();
  const auto it = bodies.find(name);
  // The result is null when there is no ragdoll or the bone name is not among its bodies.
  return it == bodies.end() ? nullptr : &it->second;
}

btRigidBody* RagdollControllerComp::bodyOf(const std::string& name) const {
  const RagdollBody* body = ragdollBodyOf(name);
  return body ? body->body : nullptr;
}

void RagdollControllerComp::activateRagdoll(const Vector3& push) {
  // Without a built ragdoll, nothing changes, including recoveryFinished and the active flag.
  if (!ragdoll || !ragdoll->isBuilt()) {
    Log::errorOnce("ragdoll not built:" + (owner_ ? getOwnerName() : std::string()),
                   "ragdoll controller of %s: the ragdoll is not built (its entity was never enabled); no throw",
                   owner_ ? getOwnerName().c_str() : "?");
    return;
  }
  recoveryFinished = false;
  if (model && animation) {
    // The recovery pose is captured from the recovery cycle alone, then the cycle
    // the character was playing comes back.
    AnimationMixer* mixer = model->getMixer();
    const int current = animation->getCurrentCycleId();
    // Each update(0) applies the mixer change to the skeleton without advancing time, so the
    // capture sees the recovery cycle alone.
    mixer->clearCycle(current, 0.0f);
    model->update(0.0f);
    mixer->blendCycle(animation->getAnimationId(recoverAnimation), 1.0f, 0.0f);
    model->update(0.0f);
    blender.capture(model);
    mixer->blendCycle(current, 1.0f, 0.0f);
    model->update(0.0f);
  }
  // The character stays where it is until the pelvis says otherwise.
  if (transform) {
    // Starting from the transform keeps update from moving the character before the pelvis
    // position is known.
    characterPosition = transform->getPosition();
    characterRotation = toBt(transform->getRotation());
  }
  enabled_ = true;
  ragdoll->activateRagdoll();
  // The capsule stays off until placeCharacter switches it back on at the end of the recovery.
  if (characterBody) characterBody->deactivate();
  const btVector3 impulse = toBt(push);
  for (const auto& entry : ragdoll->getBodies()) {
    btRigidBody* body = entry.second.body;
    if (!body) continue;
    // The head and pelvis take the full push at a point 0.025 below their centre, which can also
    // spin them. Each upper arm takes -0.2 times the push at its centre, so a push of (10,0,0)
    // sends each arm (-2,0,0). Other bones get no direct push.
    if (entry.first == bipedBoneNames::head || entry.first == bipedBoneNames::pelvis)
      body->applyImpulse(impulse, btVector3(0, -0.025f, 0));
    else if (entry.first == bipedBoneNames::leftUpperArm || entry.first == bipedBoneNames::rightUpperArm)
      body->applyCentralImpulse(impulse * -0.2f);
  }
}

void RagdollControllerComp::disableRagdoll() {
  // Only the ragdoll is switched off: the active flag, the capsule and the animation stay as they
  // were.
  if (ragdoll) ragdoll->deactivateRagdoll();
}

bool RagdollControllerComp::isRagdollAtRest() const {
  const btRigidBody* pelvis = bodyOf(bipedBoneNames::pelvis);
  return ragdoll && ragdoll->isRagdollActive() && pelvis && pelvis->getLinearVelocity().length2() < kRestSpeed2;
}

void RagdollControllerComp::onForce(Event& event) {
  // force is cleared first, so an event without a usable "force" throws the character with a zero
  // push.
  force = Vector3(0, 0, 0);
  const auto it = event.params.find("force");
  if (it != event.params.end()) {
    if (const Vector3* v = boost::any_cast<Vector3>(&it->second))
      force = *v;
    else if (const D3DXVECTOR3* d = boost::any_cast<D3DXVECTOR3>(&it->second))
      force = *d;
    else
      Log::errorOnce("entity_smashed force type", "\"entity_smashed\": \"force\" is not a vector; no push");
  }
  if (ragdollOnForce) activateRagdoll(force);
}

bool RagdollControllerComp::shouldRecover() {
  // A forced request is used up by one read, and it skips both the enabled check and the
  // active-ragdoll check.
  if (forceRecoverRequested) {
    forceRecoverRequested = false;
    return true;
  }
  if (!recoveryEnabled || !ragdoll || !ragdoll->isRagdollActive()) return false;
  const btRigidBody* pelvis = bodyOf(bipedBoneNames::pelvis);
  if (!pelvis) return false;
  const float speed2 = pelvis->getLinearVelocity().length2();
  // fastTimer adds up only frames above speed 10 and is not reset when the pelvis slows. With
  // maxTimeInRagdollMode 3, that is about 180 fast frames at 60 fps, even if they are spread out.
  if (speed2 > kFastSpeed2) fastTimer += GameTimer::get().delta;
  if (speed2 < kRestSpeed2 || fastTimer > maxTimeInRagdollMode) {
    fastTimer = 0.0f;
    return true;
  }
  return false;
}

bool RagdollControllerComp::capsuleCondition() {
  return capsuleUpdateEnabled && ragdoll && ragdoll->isRagdollActive();
}

float RagdollControllerComp::probeGround() {
  const RagdollBody* spine = ragdollBodyOf(bipedBoneNames::spine);
  if (!spine) return kNoGround;
  // The sphere of radius 0.2 is cast from the spine's current pose straight down for raiseHeight.
  // On a hit, groundHit keeps the contact that setupPoseBlend later stands the character on.
  const btVector3 from = spine->pose.getOrigin();
  const btVector3 to = from - btVector3(0, raiseHeight, 0);
  SweepHit hit;
  if (!sphereCastHitBt(from, to, kStaticMask, &hit, kProbeRadius)) return kNoGround;
  groundHit = hit;
  return std::fabs(hit.fraction);
}

int RagdollControllerComp::raiseRagdoll() {
  // The lift's time step is never below 1/60 s, so a very short frame still lifts the bone.
  const float dt = std::max(GameTimer::get().smoothedDelta, 1.0f / 60.0f);
  // With the defaults, the first tick lifts at 256/60 ≈ 4.3 units per second and the speed then
  // falls to 153.6. The next tick lifts at 409.6/60, and the lift speed settles near 640/60 ≈
  // 10.7.
  raiseSpeed += angularVelIncrement;
  if (btRigidBody* lifted = bodyOf(mainRecoveryBone)) {
    lifted->activate();
    lifted->setLinearVelocity(btVector3(0, dt * raiseSpeed, 0));
  }
  const float h = probeGround();
  // With raiseHeight 0.8, the lift ends once the hit fraction is 0.8 or more. If the speed is not
  // attenuated on that tick, it carries into the next recovery.
  if (raiseHeight <= h) return 1;
  if (raiseSpeed > 0.0f) {
    raiseSpeed -= raiseSpeed * angularAttenuance;
    if (raiseSpeed < 0.0f) raiseSpeed = 0.0f;
  }
  return 0;
}

int RagdollControllerComp::freezeGravity() {
  if (!ragdollFreezableEnabled || !ragdoll) return 1;
  // Every body loses its gravity and velocity, so the raised ragdoll hangs still until
  // unfreezeGravity restores savedGravity on all of them.
  freezeStartTime = GameTimer::get().getTime();
  for (const auto& entry : ragdoll->getBodies()) {
    btRigidBody* body = entry.second.body;
    if (!body) continue;
    savedGravity = body->getGravity();
    body->setGravity(btVector3(0, 0, 0));
    body->setLinearVelocity(btVector3(0, 0, 0));
  }
  return 1;
}

int RagdollControllerComp::keepFrozen() {
  if (!ragdollFreezableEnabled) return 1;
  // The action finishes on the first tick more than freezeDuration seconds after the freeze: with
  // 3 s and a start at 10, that is the first tick after 13.
  return freezeDuration < GameTimer::get().getTime() - freezeStartTime ? 1 : 0;
}

int RagdollControllerComp::unfreezeGravity() {
  if (!ragdollFreezableEnabled || !ragdoll) return 1;
  for (const auto& entry : ragdoll->getBodies())
    if (entry.second.body) entry.second.body->setGravity(savedGravity);
  return 1;
}

// With groundReach 1.0, any hit within the probe ends the fall, while a miss (99) keeps it
// running.
int RagdollControllerComp::fallRagdoll() { return groundReach >= probeGround() ? 1 : 0; }

int RagdollControllerComp::setupPoseBlend() {
  const RagdollBody* pelvis = ragdollBodyOf(bipedBoneNames::pelvis);
  const btTransform t = pelvis ? pelvis->pose : btTransform::getIdentity();
  // x and z come from the pelvis, and y from the ground contact plus recoverYOffset. Only the
  // pelvis's yaw is kept, combined with ragdollR180().
  characterPosition = Vector3(t.getOrigin().x(), groundHit.point.y + recoverYOffset, t.getOrigin().z());
  characterRotation = ragdollR180() * yawOnly(t.getRotation());
  // Both the ragdoll and the animation are switched off, so that only the blender moves the
  // skeleton until playRecoverAnimation switches the animation back on.
  if (ragdoll) ragdoll->deactivateRagdoll();
  if (animation) animation->deactivate();
  blender.begin();
  blender.setRoot(toBt(characterPosition), characterRotation);
  return 1;
}

int RagdollControllerComp::blendToAnimationPose() {
  // step() decides whether blending goes on, and the action stays running until it stops.
  if (blender.isBlending()) blender.setBlending(blender.step());
  return blender.isBlending() ? 0 : 1;
}

int RagdollControllerComp::placeCharacter() {
  if (characterBody) {
    // The capsule takes the pose and is switched back on. Without a capsule, the transform is
    // moved instead.
    characterBody->setTransform(characterPosition, toD3DX(characterRotation));
    characterBody->activate();
  } else if (transform) {
    transform->setWorldPositionAndRotation(characterPosition, toD3DX(characterRotation));
  }
  return 1;
}

int RagdollControllerComp::playRecoverAnimation() {
  if (animation) {
    animation->playCycle(recoverAnimation, true, 0.0f, 0.0f);
    animation->activate();
  }
  return 1;
}

int RagdollControllerComp::updateCharacterCapsule() {
  const RagdollBody* pelvis = ragdollBodyOf(bipedBoneNames::pelvis);
  if (!pelvis) return 1;
  const btTransform& t = pelvis->pose;
  // While the ragdoll lies, the character follows the pelvis every tick, raised by recoverYOffset
  // and turned to the pelvis's yaw.
  characterPosition = toVector3(t.getOrigin() + btVector3(0, recoverYOffset, 0));
  characterRotation = ragdollR180() * yawOnly(t.getRotation());
  if (characterBody) {
    characterBody->setTransform(characterPosition, toD3DX(characterRotation));
    // The capsule's fall speed is cleared on each tick while it is moved by hand.
    characterBody->setFallSpeed(0.0f);
  }
  if (transform) transform->setWorldPositionAndRotation(characterPosition, toD3DX(characterRotation));
  return 1;
}

int RagdollControllerComp::idle() {
  // This is reached once neither recovery nor capsule follow applies. It marks the character as
  // settled and clears the active flag.
  recoveryFinished = true;
  enabled_ = false;
  return 1;
}

/*
 * Builds attack hit volumes and resolves their hits. createCombatCollider assembles an entity with
 * a sphere collider, a filtered trigger body, a sound component and a CombatCollider, then
 * initialises it and hands it to the entity manager. Each update grows the collider for types 1
 * and 2 and moves the volume, either after the attacker's bone or straight ahead for type 2. A
 * trigger contact between opposing sides sends a "processImpact" message to the struck entity.
 * Accepted hits are remembered by name, and for types other than 1 they also pause the player's
 * animation, spawn particles and play a random hit sound.
 */
#include "game/ai/CombatCollider.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIManager.h"
#include "game/ai/AIPlayer.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/TransformComp.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/physics/ColliderComp.h"
#include "game/physics/CollisionEventKeys.h"
#include "game/physics/RagdollForceParams.h"
#include "game/physics/TriggerbodyComp.h"
#include "game/sound/SoundComp.h"
#include "platform/base/Random.h"

namespace {
// Combat colliders sit in their own group and look only for character bodies.
constexpr int16_t kColliderGroup = 0x40;
constexpr int16_t kColliderMask = 0x20;

// A smash throws from the collider's centre, every other blow pushes away from the player.
Vector3 hitForce(int impactType, const Vector3& struck, const Vector3& collider) {
  const RagdollForceParams& params = RagdollForceParams::get();
  return impactType == 3 ? params.computeSmashForce(struck, collider) : params.computeDashForce(struck);
}
}  // namespace

CombatCollider::CombatCollider() = default;

// registered_ is cleared by markForRemoval, so the gameplay manager drops this component only
// once, whichever of the two runs first.
CombatCollider::~CombatCollider() {
  if (registered_) GameplayManager::get().removeComponent(this);
}

// Forgetting the struck names lets a reused collider hit the same characters again.
void CombatCollider::markForRemoval() {
  hitNames.clear();
  Component::markForRemoval();
  if (registered_) GameplayManager::get().removeComponent(this);
  registered_ = false;
}

// Both cached pointers are cleared before the look-up, so a name that does not resolve leaves them
// null and later positions fall back to the stored position.
void CombatCollider::setAttacker(const std::string& name, const std::string& tag, const std::string& bone) {
  attackerName = name;
  attackerTag = tag;
  boneName = bone;
  attackerTransform = nullptr;
  attackerAnimation = nullptr;
  if (Entity* attacker = EntityManager::get().getEntityByName(name)) {
    attackerTransform = attacker->getTransform();
    attackerAnimation = attacker->getComponent<AnimationComp>();
  }
}

Vector3 CombatCollider::attackerPosition() const {
  return attackerTransform ? attackerTransform->getPosition() : position;
}

Vector3 CombatCollider::bonePosition() const {
  if (boneName.empty() || attackerAnimation == nullptr) return attackerPosition();
  // The skeleton is posed where its character stands: the bone is already in the world.
  return attackerAnimation->getBonePosition(boneName);
}

// Needs setAttacker and hitSounds set first, because the start position, the sound folder and the
// loaded sounds all come from them.
void CombatCollider::init() {
  ownTransform = getTransform();
  scale = 1.0f;
  position = bonePosition();
  if (ownTransform) ownTransform->setPosition(position);
  GameplayManager::get().addComponent(this);
  registered_ = true;
  subscribe(EventNames::TRIGGER_ENTER, [this](Event& e) { onTriggerEnter(e); }, listenerKey(this));
  ownSound = owner_ ? owner_->getComponent<SoundComp>() : nullptr;
  // An enemy's blow sounds like the player being hit, and the other way round.
  const std::string folder = std::string("data/audio/hits/") + (attackerTag == "enemy" ? "player/" : "enemy/");
  if (ownSound != nullptr)
    for (const std::string& name : hitSounds) ownSound->addSound(name, 0, folder, false);
}

void CombatCollider::update() {
  const float previous = scale;
  // Growth is counted in updates, not scaled by time: type 2 goes from 1.0 to 3.0 in four updates,
  // type 1 reaches 20 after 38.
  if (colliderType == 1 && scale < 20.0f) scale += 0.5f;
  if (colliderType == 2 && scale < 3.0f) scale += 0.5f;
  // The collider is rescaled only on updates where the scale actually changed.
  if (scale != previous && owner_ != nullptr)
    if (ColliderComp* collider = owner_->getComponent<ColliderComp>()) collider->setLocalScaling(Vector3(scale, scale, scale));

  const Vector3 b = bonePosition();
  const Vector3 a = attackerPosition();
  const float dt = GameTimer::get().delta;
  // This is the horizontal bone offset from the attacker, scaled by 2·dt·speed. A bone 1 unit
  // ahead with speed 5 at dt = 1/60 gives an offset of about 0.167.
  const Vector3 v = Vector3(b.x - a.x, 0.0f, b.z - a.z) * (2.0f * dt * speed);
  if (colliderType == 2) {
    // A travelling blow: the damped step carries it forward from where it is.
    const Vector3 front = attackerTransform ? attackerTransform->getFront() : Vector3(0, 0, 1);
    position += front * (2.0f * dt * speed * 0.9f);
  } else {
    // The position is rebuilt from the bone each frame, so the offset does not accumulate as it
    // does for type 2.
    position = b + v;
  }
  if (owner_ == nullptr) return;
  if (TriggerbodyComp* body = owner_->getComponent<TriggerbodyComp>()) body->setPosition(position);
  if (ownTransform) ownTransform->setPosition(position);
}

void CombatCollider::buildImpact(Entity* other, const Vector3& contact, EventParams& out) const {
  const Vector3 from = attackerPosition();
  Vector3 dir = contact - from;
  // A contact at the attacker's own position has no direction: send none rather than NaN.
  const float length = dir.length();
  dir = length > 1e-6f ? dir / length : Vector3();
  out["damage"] = damage;
  // With no struck entity, the contact point stands in for its position in the force.
  out["force"] = hitForce(impactType, other ? other->getPosition() : contact, position);
  out["damageType"] = impactType;
  out["damageDir"] = dir;
  out["isUnlockType"] = unlockType;
  out["contactPos"] = contact;
}

void CombatCollider::onTriggerEnter(Event& event) {
  Entity* other = event.params.get<Entity*>(CollisionEventKeys::OTHER, nullptr);
  if (other == nullptr) return;
  const bool playerHitsEnemy = (attackerTag == "po" || attackerTag == "hun") && other->getTag() == "enemy";
  const bool enemyHitsPlayer = attackerTag == "enemy" && other->getTag() == "player";
  if (!playerHitsEnemy && !enemyHitsPlayer) return;
  // Each name is struck at most once until markForRemoval clears the list.
  if (std::find(hitNames.begin(), hitNames.end(), other->getName()) != hitNames.end()) return;
  const Vector3 contact = event.params.get<Vector3>(CollisionEventKeys::CONTACT_POINT_A, Vector3());
  EventParams params;
  buildImpact(other, contact, params);
  // The name is recorded only after the message is accepted, so a rejected contact can still land
  // on a later trigger entry.
  if (!AIManager::get().sendMessage(static_cast<int>(other->getId()), "processImpact", &params)) return;
  hitNames.push_back(other->getName());
  // Type 1 deals its impact without hit-stop, particles or sound.
  if (colliderType == 1) return;
  if (Entity* player = EntityManager::get().getEntityByTag("player"))
    if (AIPlayer* controller = player->getComponent<AIPlayer>()) controller->pauseActiveAnimation(0.15f);
  ParticleSystemManager& particles = ParticleSystemManager::get();
  const D3DXQUATERNION identity(0, 0, 0, 1);
  if (attackerTag != "enemy") {
    particles.spawnGroup("inked_imact", true, contact, identity);
    particles.spawnGroup("normal_impact", true, contact, identity);
  } else {
    particles.spawnGroup("enemy_impact", true, contact, identity);
  }
  // The hit sound is picked from the stream restarted at the game second.
  platform::srand(static_cast<unsigned>(GameTimer::get().getTime()));
  // The index is rand() % 5, which relies on hitSounds holding the five names createCombatCollider
  // gives it.
  const std::string& sound = hitSounds[static_cast<size_t>(platform::rand() % 5)];
  if (ownSound != nullptr) ownSound->playSound(sound, false);
}

// Returns the entity, which the entity manager already holds.
Entity* createCombatCollider(const std::string& attackerName, const std::string& attackerTag,
                             const std::string& boneName, int damage, int impactType, int colliderType, float size,
                             float speed, bool unlock) {
  Entity* entity = new Entity;
  // The name joins the attacker name and the bone name with an underscore.
  entity->setName(attackerName + "_" + boneName);
  entity->setTag("CombatCollider");
  ColliderComp* collider = new ColliderComp;
  collider->createSphere(size);
  entity->addComponent(collider);
  TriggerbodyComp* body = new TriggerbodyComp;
  // The collider group and mask are set on the trigger body before it joins the entity.
  body->setCollisionFilter(kColliderGroup, kColliderMask);
  entity->addComponent(body);
  CombatCollider* combat = new CombatCollider;
  combat->setAttacker(attackerName, attackerTag, boneName);
  combat->damage = damage;
  combat->impactType = impactType;
  combat->colliderType = colliderType;
  combat->speed = speed;
  combat->unlockType = unlock;
  combat->hitSounds = {"hit1", "hit2", "hit3", "hit4", "hit5"};
  // The entity id in the sound component's name gives each collider its own sound instance.
  entity->addComponent(new SoundComp("attack_" + boneName + "_" + std::to_string(entity->getId())));
  entity->addComponent(combat);
  // All components are attached before the entity is initialised, so CombatCollider::init can find
  // the SoundComp and load the hit sounds into it.
  entity->init();
  EntityManager::get().addEntity(entity);
  return entity;
}

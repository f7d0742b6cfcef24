/*
 * Sets the main camera's perspective with a far plane of 105 when the level loads, and 125 or 180
 * when its entity first touches one of two named zones. Each frame it watches the player's ground
 * hit. When the grounded component changes, it stores the hit and carries that ground collider's
 * local box into world space.
 */
#include "game/gameplay/mechanisms/PhysicsDataCollector.h"

#include <string>

#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/EventNames.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/gameplay/mechanisms/EventRead.h"
#include "game/physics/CharacterControllerComp.h"
#include "game/physics/ColliderComp.h"

namespace {
constexpr float kFov = 1.2217305f;  // 70 degrees
constexpr float kNear = 0.1f;
constexpr float kProbeFar = 105.0f;

float screenAspect() {
  const Config& config = Config::get();
  // Aspect comes from the configured resolution, else the window size, else 4:3. For example,
  // 1920x1080 gives about 1.78.
  if (config.x_res > 0 && config.y_res > 0) return static_cast<float>(config.x_res) / static_cast<float>(config.y_res);
  if (Application::width > 0 && Application::height > 0)
    return static_cast<float>(Application::width) / static_cast<float>(Application::height);
  return 4.0f / 3.0f;
}

void setMainCameraFar(float zfar) {
  // A level without a main camera has no far plane to set.
  Entity* camera = EntityManager::get().getEntityByTag("mainCamera");
  CameraComp* comp = camera ? camera->getComponent<CameraComp>() : nullptr;
  if (comp != nullptr) comp->setPerspective(kFov, screenAspect(), kNear, zfar);
}
}  // namespace

PhysicsDataCollector::~PhysicsDataCollector() { GameplayManager::get().removeComponent(this); }

void PhysicsDataCollector::init() {
  Entity* player = EntityManager::get().getEntityByTag("player");
  // Without a tagged player, the collector's own entity is searched for a character body.
  if (player == nullptr) player = getOwner();
  characterController = player->findComponent<CharacterControllerComp>();
  GameplayManager::get().addComponent(this);
  subscribe(EventNames::COLLISION_FIRST_ENTER, [this](Event& e) { onFirstTouch(e); }, listenerKey(this));
}

void PhysicsDataCollector::onSceneLoaded() { setMainCameraFar(kProbeFar); }

void PhysicsDataCollector::onFirstTouch(Event& event) {
  const std::string other = eventParamOr<std::string>(event.params, "otherName", std::string());
  // Each matching touch sets its own value, so whichever came last decides. Any other name leaves
  // the far plane unchanged.
  if (other == "p_basic") setMainCameraFar(125.0f);
  else if (other == "newarena_peqe002") setMainCameraFar(180.0f);
}

void PhysicsDataCollector::update() {
  if (characterController == nullptr) return;
  const SweepHit& hit = characterController->getGroundHit();
  // Only a change of ground component is processed. Staying on the same ground, or touching none,
  // keeps the stored hit and box.
  if (!hit.hit || hit.component == lastGroundHit.component) return;
  lastGroundHit = hit;
  Entity* ground = hit.component ? hit.component->getOwner() : nullptr;
  const ColliderComp* collider = ground ? ground->getComponent<ColliderComp>() : nullptr;
  // A ground without a collider updates the hit but keeps the previous box.
  if (collider == nullptr) return;
  AABB local;
  collider->getAabb(local, false);
  // The local box is carried through the ground entity's world matrix into groundBox.
  local.transform(ground->getTransform()->getMatrix(), groundBox);
}

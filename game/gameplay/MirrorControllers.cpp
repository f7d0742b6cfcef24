/*
 * Holds two per-frame mirror controllers. MirrorHiddenEntityController gathers every
 * "reflected_entity" figure and moves itself onto the player each frame. It switches figures on or
 * off when the player's state changes between "po" and "hun", and it replays the active
 * character's cycle on the figures that are on. The reflection cube map asks it for the mesh to
 * draw. FinalZoneMirrorController tests the player's position against four fixed boxes and
 * switches on the cube maps named after the box the player stands in.
 */
#include "game/gameplay/MirrorControllers.h"

#include "game/ai/AIPlayer.h"
#include "game/animation/AnimationComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"
#include "game/render/MeshRenderComp.h"

namespace {
template <class T>
T* componentOfTag(const char* tag) {
  Entity* e = EntityManager::get().getEntityByTag(tag);
  return e != nullptr ? e->findComponent<T>() : nullptr;
}

// The active character's name, or empty during a switch.
std::string activeCharacter(const AIPlayer* player) {
  if (player == nullptr) return std::string();
  std::string state = player->getState();
  // Any other state, such as during a switch, gives an empty name, which differs from both
  // character names.
  return state == "po" || state == "hun" ? state : std::string();
}
}  // namespace

MirrorHiddenEntityController::~MirrorHiddenEntityController() { GameplayManager::get().removeComponent(this); }

void MirrorHiddenEntityController::init() {
  Entity* player = EntityManager::get().getEntityByTag("player");
  playerTransform = player != nullptr ? player->getTransform() : nullptr;
  playerController = player != nullptr ? player->findComponent<AIPlayer>() : nullptr;
  poAnimation = componentOfTag<AnimationComp>("po");
  hunAnimation = componentOfTag<AnimationComp>("hun");
  ownTransform = getTransform();
  activeName = "po";
  currentCycle = "idle";
  reflectedAnimations.clear();
  reflectedMeshes.clear();
  std::vector<Entity*> figures;
  EntityManager::get().getEntitiesByTag(figures, "reflected_entity");
  for (Entity* figure : figures) {
    AnimationComp* animation = figure->findComponent<AnimationComp>();
    if (animation == nullptr) continue;
    reflectedAnimations.push_back(animation);
    // The map is keyed by animation name, so a later figure with the same name replaces the
    // earlier mesh.
    reflectedMeshes[animation->getAnimationName()] = figure->findComponent<MeshRenderComp>();
  }
  GameplayManager::get().addComponent(this);
}

void MirrorHiddenEntityController::update() {
  const std::string name = activeCharacter(playerController);
  // When the name is empty, every figure with a non-empty animation name is switched on.
  if (name != activeName) {
    for (AnimationComp* animation : reflectedAnimations) {
      animation->playCycle("idle", true, 0.0f, 0.0f);
      if (animation->getAnimationName() == name)
        animation->deactivate();
      else
        animation->activate();
    }
    activeName = name;
  }
  if (ownTransform != nullptr && playerTransform != nullptr) {
    ownTransform->setRotation(playerTransform->getRotation());
    ownTransform->setPosition(playerTransform->getPosition());
  }
  // An empty activeName takes hun's animation as the source.
  AnimationComp* source = activeName == "po" ? poAnimation : hunAnimation;
  std::string cycle = source != nullptr ? source->getCycleName() : std::string();
  if (cycle.empty()) cycle = "idle";
  // Comparing with currentCycle keeps the cycle from restarting every frame, and only figures that
  // are on take the new cycle.
  if (cycle != currentCycle) {
    for (AnimationComp* animation : reflectedAnimations)
      if (animation->isActive()) animation->playCycle(cycle, true, 0.0f, 0.0f);
    currentCycle = cycle;
  }
}

MeshRenderComp* MirrorHiddenEntityController::findReflectedComponent() const {
  for (AnimationComp* animation : reflectedAnimations) {
    if (!animation->isActive()) continue;
    // Only the first figure that is on is considered. If its mesh is not in the map, the result is
    // null and the other figures are not tried.
    auto it = reflectedMeshes.find(animation->getAnimationName());
    return it != reflectedMeshes.end() ? it->second : nullptr;
  }
  return nullptr;
}

FinalZoneMirrorController::~FinalZoneMirrorController() { GameplayManager::get().removeComponent(this); }

void FinalZoneMirrorController::init() {
  playerTransform = EntityManager::get().getPlayerTransform();
  // Each row gives a box's minimum x, y and z, then its maximum x, y and z.
  static const float kBounds[kZones][6] = {{364.5f, -0.5f, 173.5f, 372.5f, -0.5f, 175.5f},
                                           {372.5f, -0.5f, 175.5f, 379.5f, 0.5f, 177.7f},
                                           {378.5f, -0.5f, 176.7f, 385.5f, 0.5f, 178.9f},
                                           {384.5f, -0.5f, 177.9f, 394.5f, 0.5f, 180.8f}};
  for (int i = 0; i < kZones; ++i)
    zones[i].setMinMax(Vector3(kBounds[i][0], kBounds[i][1], kBounds[i][2]),
                       Vector3(kBounds[i][3], kBounds[i][4], kBounds[i][5]));
  found_.reserve(32);
  GameplayManager::get().addComponent(this);
}

int FinalZoneMirrorController::zoneOf(const Vector3& point) const {
  // Boxes are checked in order, so a point inside two of them belongs to the lower index.
  for (int i = 0; i < kZones; ++i)
    if (zones[i].containsXZ(point)) return i;
  return -1;
}

void FinalZoneMirrorController::update() {
  // Until a "final_zone" cube map is found, every frame looks them up again and keeps them all
  // off.
  if (cubeMapCount == 0) {
    hideAll();
    return;
  }
  if (playerTransform == nullptr) return;
  const int zone = zoneOf(playerTransform->getPosition());
  // Outside every box, zoneOf returns -1 and the last stretch's cube maps stay on. Because
  // currentZone starts at -1, the first box entered is always shown.
  if (zone != -1 && zone != currentZone) {
    hideAll();
    showZone(zone);
    currentZone = zone;
  }
}

void FinalZoneMirrorController::hideAll() {
  found_.clear();
  CubeMapManager::get().findCubeMapsByName("final_zone", found_, true);
  cubeMapCount = static_cast<int>(found_.size());
  for (CubeMap* cube : found_) cube->deactivate();
}

void FinalZoneMirrorController::showZone(int zone) {
  // Zone 2 gives "final_zone_2". The pattern_ string is reused for each build.
  pattern_.assign("final_zone_").append(std::to_string(zone));
  found_.clear();
  CubeMapManager::get().findCubeMapsByName(pattern_, found_, true);
  for (CubeMap* cube : found_) cube->activate();
}

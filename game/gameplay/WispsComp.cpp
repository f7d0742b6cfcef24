/*
 * Moves a marker entity along a level's wisps points and shows, at each point, the dark-self
 * particles of the character the player is not controlling. init finds the player, reads and sorts
 * the points, and makes a first move onto the front point with no fade-out. Each update swaps the
 * shown character when the player takes control of it, and moves on when the player comes within
 * kReach. move fades out at the old point, then jumps to the front point and pops it.
 */
#include "game/gameplay/WispsComp.h"

#include <algorithm>
#include <fstream>

#include "game/ai/AIPlayer.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Log.h"
#include "game/core/SceneManager.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/sound/SoundComp.h"

namespace {
// Group names by character, built once: the frame compares and looks up without new strings.
const std::string kDarkSelf[2] = {"darkself_hun", "darkself_po"};
const std::string kFadeOut[2] = {"ds_hun_out", "ds_po_out"};
const std::string kFadeSound = "fadeout_shadow";

// Any name other than "po", including an empty one, gives index 0, the hun groups.
int characterIndex(const std::string& name) { return name == "po" ? 1 : 0; }
}  // namespace

WispsComp::WispsComp() = default;

WispsComp::~WispsComp() {
  // registered_ is only set at the end of init, so a component destroyed before init never calls
  // the gameplay manager.
  if (registered_) GameplayManager::get().removeComponent(this);
}

void WispsComp::markForRemoval() {}

const std::string& WispsComp::darkSelfGroup() const { return kDarkSelf[characterIndex(shownCharacter)]; }

const std::string& WispsComp::fadeOutGroup() const { return kFadeOut[characterIndex(shownCharacter)]; }

void WispsComp::init() {
  transform = owner_ ? owner_->getTransform() : nullptr;
  sound_ = owner_ ? owner_->getComponent<SoundComp>() : nullptr;
  EntityManager& entities = EntityManager::get();
  const Entity* player = entities.getEntityByTag("player");
  playerController = player ? player->findComponent<AIPlayer>() : nullptr;
  playerTransform = entities.getPlayerTransform();
  if (file_.empty()) {
    const std::string scene = SceneManager::get().getCurrentSceneName();
    // For example, a scene named "forest" reads data/scenes/forest/forest_wisps.xml; a path given
    // through setFile is kept instead.
    file_ = "data/scenes/" + scene + "/" + scene + "_wisps.xml";
  }
  buildTrail(file_);
  // The state is reset before the first move, so the first point shows hun's dark self with no
  // fade-out. With an empty trail, move does nothing and the first update spawns the dark self
  // where the entity stands.
  shownCharacter = "hun";
  darkSelfShown = false;
  firstMove = true;
  move();
  GameplayManager::get().addComponent(this);
  registered_ = true;
}

void WispsComp::buildTrail(const std::string& path) {
  trail.clear();
  // A level without a wisps file (or with an empty one) has no trail.
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open() || in.peek() == std::ifstream::traits_type::eof()) return;
  XMLWispsPosParser parser;
  // A damaged file gives the wisps read before the fault.
  if (!parser.xmlParseStream(in, path.c_str()))
    Log::errorOnce("wisps:" + path, "wisps file %s: %s", path.c_str(), parser.getErrorText().c_str());
  for (Wisp wisp : parser.getWisps()) {
    // The position comes from the matrix's fourth row, the translation, which the sound offset in
    // move uses.
    wisp.position = Vector3(wisp.transform._41, wisp.transform._42, wisp.transform._43);
    trail.push_back(wisp);
  }
  std::stable_sort(trail.begin(), trail.end(), [](const Wisp& a, const Wisp& b) { return a.order < b.order; });
}

void WispsComp::update() {
  // Without a player there is nobody to lead.
  if (transform == nullptr || playerTransform == nullptr || playerController == nullptr) return;
  const std::string active = playerController->getActivePlayerName();
  // From the first update that has a player, every move fades out.
  firstMove = false;
  ParticleSystemManager& particles = ParticleSystemManager::get();
  // If the player takes control of the character whose dark self is shown, that group stops and
  // the other character's is spawned below. For example, with hun shown and hun played, po's dark
  // self appears.
  if (active == shownCharacter) {
    particles.stopGroup(darkSelfGroup());
    shownCharacter = shownCharacter == "hun" ? "po" : "hun";
    darkSelfShown = false;
  }
  if (!darkSelfShown) {
    particles.spawnGroup(darkSelfGroup(), true, transform->getPosition(), transform->getRotation());
    darkSelfShown = true;
  }
  // The marker moves on by one point on each frame in which the player is within reach of the
  // current point. At the end of the trail, move returns early and the marker stays.
  if (transform->getDistanceXZTo(playerTransform->getPosition()) < kReach) move();
}

void WispsComp::move() {
  if (trail.empty() || transform == nullptr) return;
  ParticleSystemManager& particles = ParticleSystemManager::get();
  particles.stopGroup(darkSelfGroup());
  // Copied before pop_front, so next stays valid after the pop.
  const Wisp next = trail.front();
  if (!firstMove) {
    const D3DXQUATERNION unturned(0.0f, 0.0f, 0.0f, 1.0f);
    particles.spawnGroup(fadeOutGroup(), true, transform->getPosition(), unturned);
    if (sound_ != nullptr) {
      // The entity moves on next: the offset keeps the sound at the point being left.
      sound_->setOffset(transform->getPosition() - next.position);
      sound_->playSound(kFadeSound, true);
    }
  }
  transform->setWorldMatrix(next.transform);
  trail.pop_front();
  particles.spawnGroup(darkSelfGroup(), true, transform->getPosition(), transform->getRotation());
  darkSelfShown = true;
}

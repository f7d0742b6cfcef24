#include "game/sound/SoundManager.h"

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/Log.h"
#include "game/core/ResourceName.h"
#include "game/core/TransformComp.h"
#include "game/sound/SoundComp.h"

namespace {

// Ambient reverb presets, fields in the record's order.
const FMOD_REVERB_PROPERTIES kCave = {0,     8,      1.0f,  -1000, 0,      0,       2.91f,   1.3f,   1.0f,   -602,
                                      0.015f, -302,  0.022f, 0.25f, 0.0f,  5000.0f, 250.0f, 100.0f, 100.0f, 0x1F};
const FMOD_REVERB_PROPERTIES kUnderwater = {0,      22,   1.0f,   -1000, -4000, 0,       1.49f,  0.2f,   1.0f,   -449,
                                            0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3F};

ListenerKey ownerKey(const SoundManager* manager) { return reinterpret_cast<ListenerKey>(manager); }

}  // namespace

SoundManager::~SoundManager() { release(); }

void SoundManager::init() {
  // A second init without a release (the menu boots it every time) would leave the
  // first system playing with nobody to stop it: it goes first, and with it the table of
  // sound components, whose channels belonged to the system being closed (a component kept
  // there would play through a dead system).
  if (initialised) release();
  FMOD_System_Create(&system);
  system.init(100, FMOD_INIT_NORMAL, nullptr);
  system.createChannelGroup(nullptr, &musicGroup);
  system.createChannelGroup(nullptr, &fxGroup);
  system.set3DSettings(1.0f, 1.0f, 1.0f);
  system.getReverbAmbientProperties(&savedReverb);

  XMLAudioParser parser(params);
  if (!parser.xmlParseFile(soundListFile))
    Log::errorOnce("soundlist:" + soundListFile, "sound list %s: %s", soundListFile.c_str(),
                   parser.getErrorText().c_str());
  musicVolume = parser.musicVolume;
  fxVolume = parser.fxVolume;
  initialised = true;
  // A level begins unpaused, even when the one before was left from its pause.
  paused = false;

  EventDispatcher& events = EventDispatcher::get();
  events.subscribe("pause_game", [this](Event& e) { onPauseGame(e); }, ownerKey(this));
  events.subscribe("resume_game", [this](Event& e) { onResumeGame(e); }, ownerKey(this));
}

void SoundManager::release() {
  system.close();
  system.release();
  system = FMOD::System();
  musicGroup = FMOD::ChannelGroup();
  fxGroup = FMOD::ChannelGroup();
  componentList.clear();
  components.clear();
  params.clear();
  camera = nullptr;
  cameraSearched = false;
  initialised = false;
}

void SoundManager::update() {
  if (paused) return;  // the system keeps mixing what already plays
  musicGroup.setVolume(musicVolume);
  fxGroup.setVolume(fxVolume);
  updateListener();
  const FMOD_VECTOR position = fmodVector(listenerPosition);
  const FMOD_VECTOR still{0.0f, 0.0f, 0.0f};
  const FMOD_VECTOR forward = fmodVector(listenerForward);
  const FMOD_VECTOR up = fmodVector(listenerUp);
  system.set3DListenerAttributes(0, &position, &still, &forward, &up);
  // By index: a component's update may register another one.
  for (size_t i = 0; i < componentList.size(); ++i) {
    SoundComp* component = componentList[i];
    if (component->isActive()) component->update();
  }
  system.update();
}

void SoundManager::updateListener() {
  EntityManager& entities = EntityManager::get();
  if (!cameraSearched) {
    // Looked up once per level: the "mainCamera", or failing that the level's fixed camera.
    cameraSearched = true;
    Entity* holder = entities.getEntityByTag("mainCamera");
    if (holder == nullptr) holder = entities.getEntityByTag("camera");
    camera = holder ? holder->getComponent<CameraComp>() : nullptr;
  }
  const TransformComp* player = entities.getPlayerTransform();
  if (camera == nullptr || camera->getOwner() == nullptr) {
    // No camera: the listener stands at the player (when there is one) and keeps its orientation.
    if (player != nullptr) listenerPosition = player->getOwner()->getPosition();
    return;
  }
  const Vector3 cameraPosition = camera->getOwner()->getPosition();
  listenerUp = camera->up;
  if (player == nullptr || player->getOwner() == nullptr) {
    // No player yet: the listener is the camera and faces where it looks.
    listenerPosition = cameraPosition;
    listenerForward = camera->front;
    return;
  }
  listenerPosition = player->getOwner()->getPosition();
  listenerForward = cameraPosition - listenerPosition;
  listenerForward.normalize();
}

void SoundManager::registerComponent(SoundComp* component) {
  if (component == nullptr) return;
  if (!components.emplace(component->getName(), component).second) return;
  componentList.push_back(component);
}

void SoundManager::unregisterComponent(SoundComp* component) {
  for (size_t i = 0; i < componentList.size(); ++i) {
    if (componentList[i] == component) {
      componentList.erase(componentList.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  for (auto it = components.begin(); it != components.end(); ++it) {
    if (it->second == component) {
      components.erase(it);
      break;
    }
  }
}

const SoundParams* SoundManager::findParams(const std::string& name) const {
  auto it = params.find(name);
  return it == params.end() ? nullptr : &it->second;
}

SoundComp* SoundManager::findComponent(const std::string& name) const {
  auto it = components.find(name);
  return it == components.end() ? nullptr : it->second;
}

void SoundManager::setCaveReverb() { system.setReverbAmbientProperties(&kCave); }

void SoundManager::setUnderwaterReverb() { system.setReverbAmbientProperties(&kUnderwater); }

void SoundManager::restoreReverb() { system.setReverbAmbientProperties(&savedReverb); }

void SoundManager::playSound(const std::string& component, const std::string& sound) {
  // The level script calls this directly too: its names are checked as the logic's are.
  if (!acceptResourceName("level script: SoundManager playSound", sound)) return;
  if (SoundComp* c = findComponent(component)) c->playSound(sound, false);
}

void SoundManager::stopSound(const std::string& component, const std::string& sound) {
  if (SoundComp* c = findComponent(component)) c->stopSound(sound);
}

void SoundManager::changeBackgroundMusic(const std::string& component, const std::string& sound) {
  if (SoundComp* c = findComponent(component)) c->changeBackgroundMusic(sound);
}

void SoundManager::fadeOutAllSound(const std::string& component) {
  if (SoundComp* c = findComponent(component)) c->fadeOutAll();
}

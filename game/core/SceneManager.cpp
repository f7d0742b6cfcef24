#include "game/core/SceneManager.h"

#include "game/core/IScene.h"
#include "game/core/Log.h"
#include "game/core/RenderDevice.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneHooks.h"
#include "platform/base/Clock.h"
#include "platform/base/Thread.h"

SceneManager::SceneManager() { init(); }

SceneManager::~SceneManager() { shutdown(); }

void SceneManager::init() {
  firstScene_ = 0;
  plainRequest_ = -1;
  threadedRequest_ = -1;
  current_ = -1;
  threadAlive_ = false;
  threadRun_ = false;
  createRenderMutex();
}

void SceneManager::addScene(const SceneDescriptor& descriptor) {
  descriptors_.push_back(descriptor);
  scenes_.push_back(nullptr);
}

void SceneManager::setFirstScene(int index) { firstScene_ = index; }

void SceneManager::changeScene(int index) { plainRequest_ = index; }

void SceneManager::changeSceneThreaded(int index) { threadedRequest_ = index; }

bool SceneManager::validIndex(int index) const {
  return index >= 0 && index < static_cast<int>(descriptors_.size());
}

IScene* SceneManager::sceneFor(int index) {
  IScene*& slot = scenes_[static_cast<size_t>(index)];
  if (!slot) slot = descriptors_[static_cast<size_t>(index)].createScene();
  return slot;
}

void SceneManager::update() {
  if (threadedRequest_ != -1) {
    const int index = threadedRequest_;
    threadedRequest_ = -1;
    loadSceneThreaded(index);
  } else if (plainRequest_ != -1) {
    const int index = plainRequest_;
    plainRequest_ = -1;
    loadScene(index);
  } else if (IScene* scene = getCurrentScene()) {
    scene->update();
  } else {
    plainRequest_ = firstScene_;
  }
}

void SceneManager::render() {
  if (IScene* scene = getCurrentScene()) scene->render();
}

void SceneManager::unloadCurrentScene() {
  if (!validIndex(current_)) return;
  IScene*& slot = scenes_[static_cast<size_t>(current_)];
  if (!slot) return;
  slot->unload();
  delete slot;
  slot = nullptr;
}

void SceneManager::loadScene(int index) {
  // Requests come from menu scripts and data; an unknown index leaves the game where it is.
  if (!validIndex(index)) {
    Log::errorOnce("scene index " + std::to_string(index), "scene %d is not registered (%d scenes)", index,
                   getSceneCount());
    return;
  }
  unloadCurrentScene();
  current_ = index;
  IScene* scene = sceneFor(index);
  scene->boot();
  scene->load();
  onSceneLoaded(index);
}

void SceneManager::loadSceneThreaded(int index) {
  if (!validIndex(index)) {
    Log::errorOnce("scene index " + std::to_string(index), "scene %d is not registered (%d scenes)", index,
                   getSceneCount());
    return;
  }
  // With nothing on screen there is nothing for the loading thread to keep
  // drawing, and drawing the very scene being loaded would race with its load:
  // both cases switch plainly.
  if (getCurrentScene() == nullptr || index == current_) {
    loadScene(index);
    return;
  }
  previous_ = current_;
  current_ = index;
  IScene* scene = sceneFor(index);
  IScene* previous = scenes_[static_cast<size_t>(previous_)];
  scene->boot();

  // The loading thread takes the render mutex (and so the graphics context)
  // between the parser's elements; this thread must not hold it meanwhile.
  const int heldLevels = RenderMutex::releaseAllLevels();
  threadRun_ = true;
  threadAlive_ = true;
  platform::Thread thread;
  thread.start([this, previous] { loadingThread(previous); });
  scene->load();
  threadRun_ = false;
  while (threadAlive_.load()) platform::sleepMs(1);
  thread.join();
  RenderMutex::restoreLevels(heldLevels);

  onSceneLoaded(current_);
}

void SceneManager::loadingThread(IScene* previous) {
  while (threadRun_.load()) {
    lockRenderMutex();
    previous->update();
    previous->render();
    unlockRenderMutex();
    // Sleep in short steps so the end of the load is noticed without waiting the whole period.
    for (unsigned slept = 0; slept < kLoadingFrameMs && threadRun_.load(); slept += 8) platform::sleepMs(8);
  }
  // SDL keeps the current context per thread and frees that only for threads it started.
  RenderDevice::get().threadEnding();
  threadAlive_ = false;
}

void SceneManager::onSceneLoaded(int index) {
  IScene* scene = getScene(index);
  if (!scene) return;
  scene->onLoaded();
  // The menu (index 0) tells only the menu controller; levels also tell every listener.
  SceneHooks::get().sceneLoaded(index, index != 0);
}

void SceneManager::shutdown() {
  for (IScene*& scene : scenes_) {
    if (!scene) continue;
    scene->unload();
    delete scene;
    scene = nullptr;
  }
  // Slots stay, one per descriptor, so a later switch finds its slot empty and builds the scene anew.
  current_ = -1;
  plainRequest_ = -1;
  threadedRequest_ = -1;
}

IScene* SceneManager::getCurrentScene() const { return getScene(current_); }

std::string SceneManager::getCurrentSceneName() const {
  const IScene* scene = getCurrentScene();
  return scene ? scene->getName() : std::string();
}

IScene* SceneManager::getScene(int index) const {
  return validIndex(index) ? scenes_[static_cast<size_t>(index)] : nullptr;
}

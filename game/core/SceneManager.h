#pragma once
// Keeps the registered scene descriptions, creates scenes on demand, switches
// between them at the start of a frame and forwards the frame to the current
// one. A threaded switch keeps the previous scene animated on a loading thread
// (every 128 ms, under the render mutex) while the main thread loads the new one.
#include <atomic>
#include <string>
#include <vector>

#include "game/core/SceneDescriptor.h"
#include "game/core/Singleton.h"

class IScene;

/// The scene switcher.
class SceneManager : public Singleton<SceneManager> {
 public:
  /// Milliseconds the loading thread waits between two frames of the previous scene.
  static constexpr unsigned kLoadingFrameMs = 128;

  SceneManager();
  /// Deletes every scene still alive.
  ~SceneManager();

  /// First scene 0, no requests, no current scene, thread flags down; creates the render mutex.
  void init();
  /// Appends a copy of the descriptor; its index is the scene index.
  void addScene(const SceneDescriptor& descriptor);
  /// The scene requested when none is current and none is requested.
  void setFirstScene(int index);
  /// The first scene's index.
  int getFirstScene() const { return firstScene_; }
  /// Requests a plain switch at the next update (replaces an earlier plain request).
  void changeScene(int index);
  /// Requests a threaded switch at the next update (replaces an earlier threaded request).
  void changeSceneThreaded(int index);
  /// Performs a pending switch, or updates the current scene, or requests the first scene.
  void update();
  /// Draws the current scene, if any.
  void render();
  /// Unloads and deletes every scene; the descriptors stay.
  void shutdown();

  /// The current scene, or null.
  IScene* getCurrentScene() const;
  /// The current scene's name, or the empty string.
  std::string getCurrentSceneName() const;
  /// The current scene's index, -1 when none.
  int getCurrentIndex() const { return current_; }
  /// The scene object in slot `index` (null when not created or out of range).
  IScene* getScene(int index) const;
  /// The number of registered descriptors.
  int getSceneCount() const { return static_cast<int>(descriptors_.size()); }
  /// The descriptor at `index` (index must be valid).
  const SceneDescriptor& getDescriptor(int index) const { return descriptors_[static_cast<size_t>(index)]; }
  /// True while the loading thread runs.
  bool isLoadingThreadAlive() const { return threadAlive_.load(); }

  using Singleton<SceneManager>::get;

 private:
  bool validIndex(int index) const;
  IScene* sceneFor(int index);
  void unloadCurrentScene();
  void loadScene(int index);
  void loadSceneThreaded(int index);
  void loadingThread(IScene* previous);
  void onSceneLoaded(int index);

  std::vector<SceneDescriptor> descriptors_;
  int firstScene_ = 0;
  int plainRequest_ = -1;
  int threadedRequest_ = -1;
  int current_ = -1;
  int previous_ = 0;
  std::atomic<bool> threadAlive_{false};
  std::atomic<bool> threadRun_{false};
  std::vector<IScene*> scenes_;
};

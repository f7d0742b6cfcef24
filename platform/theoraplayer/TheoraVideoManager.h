#pragma once

#include "platform/theoraplayer/TheoraOutputMode.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TheoraVideoClip;

/// Owns the video clips and the worker threads that decode them. Clips are
/// created, updated, read and destroyed on one thread (the main thread); the
/// workers only fill the clips' frame queues.
class TheoraVideoManager
{
public:
  /// Starts numWorkerThreads decoding threads (at least one).
  explicit TheoraVideoManager(int numWorkerThreads = 1);
  /// Stops and joins the workers, then destroys every clip still alive.
  ~TheoraVideoManager();
  TheoraVideoManager(const TheoraVideoManager&) = delete;
  TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

  /// Opens a video file and reads its headers; returns the clip, or null with
  /// getLastError set when the file is missing or is no playable Ogg Theora.
  /// numPrecachedOverride sets the frame queue length (0: the default);
  /// usePower2Stride pads every row to a power-of-two number of pixels.
  TheoraVideoClip* createVideoClip(const std::string& filename, TheoraOutputMode outputMode = TH_BGRX,
                                   int numPrecachedOverride = 0, bool usePower2Stride = false);
  /// Stops decoding the clip and frees it; null is ignored.
  void destroyVideoClip(TheoraVideoClip* clip);
  /// Advances every clip's playback clock by timeIncrease seconds.
  void update(float timeIncrease);

  /// The message of the last failed createVideoClip.
  const std::string& getLastError() const { return mLastError; }
  /// Number of clips alive.
  int getNumClips() const;
  /// Number of decoding threads of this manager.
  int getNumWorkerThreads() const { return mNumWorkers; }
  /// Decoding threads running in the whole process, over every manager.
  static int getLiveWorkerThreadCount();
  /// Frame queue length used when a clip does not ask for one.
  static constexpr int kDefaultPrecachedFrames = 6;

  /// Wakes a worker because a clip may have work (called by clips).
  void notifyWork();

private:
  void workerLoop();
  TheoraVideoClip* pickClipLocked();

  mutable std::mutex mMutex;
  std::condition_variable mWorkCv;   // workers wait here for work
  std::condition_variable mIdleCv;   // destroyVideoClip waits here for a busy clip
  bool mWorkPending = false;
  bool mStop = false;
  std::vector<TheoraVideoClip*> mClips;
  std::vector<std::thread> mWorkers;
  int mNumWorkers = 0;
  std::string mLastError;
  static std::atomic<int> sLiveWorkers;
};

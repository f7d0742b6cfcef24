/*
 * Runs a pool of worker threads that decode frames for every clip the main thread owns. One mutex
 * guards the clip list, the busy flags and the wake flags. Workers sleep on mWorkCv until
 * notifyWork or a new clip sets mWorkPending. Each loop picks the neediest clip, marks it busy,
 * decodes one frame without the lock and then clears the flag. destroyVideoClip waits on mIdleCv
 * until that flag clears before deleting the clip.
 */
#include "platform/theoraplayer/TheoraVideoManager.h"

#include "platform/theoraplayer/TheoraStreamDecoder.h"
#include "platform/theoraplayer/TheoraVideoClip.h"

#include <algorithm>
#include <memory>

// Counts worker threads over every manager in the process.
std::atomic<int> TheoraVideoManager::sLiveWorkers{0};

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads)
{
  const int count = std::max(1, numWorkerThreads);
  mNumWorkers = count;
  // The count is added before any thread starts and subtracted only after all are joined.
  sLiveWorkers += count;
  mWorkers.reserve(count);
  for (int i = 0; i < count; ++i)
    mWorkers.emplace_back([this]() { workerLoop(); });
}

TheoraVideoManager::~TheoraVideoManager()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStop = true;
  }
  mWorkCv.notify_all();
  for (std::thread& worker : mWorkers)
    worker.join();
  sLiveWorkers -= mNumWorkers;
  // Workers are already joined here, so no clip is being decoded while it is deleted.
  for (TheoraVideoClip* clip : mClips)
    delete clip;
  mClips.clear();
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(const std::string& filename, TheoraOutputMode outputMode,
                                                     int numPrecachedOverride, bool usePower2Stride)
{
  if (!isSupportedTheoraOutputMode(outputMode))
  {
    // The mode is rejected before any file is opened; a successful call leaves mLastError
    // unchanged.
    mLastError = "video " + filename + ": output mode " + std::to_string(static_cast<int>(outputMode)) +
                 " is not supported";
    return nullptr;
  }
  auto decoder = std::make_unique<TheoraStreamDecoder>();
  if (!decoder->open(filename, mLastError))
    return nullptr;
  const int frames = numPrecachedOverride > 0 ? numPrecachedOverride : kDefaultPrecachedFrames;
  TheoraVideoClip* clip =
    new TheoraVideoClip(this, filename, std::move(decoder), outputMode, frames, usePower2Stride);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Added under the lock because workers scan mClips while picking a clip.
    mClips.push_back(clip);
    mWorkPending = true;
  }
  mWorkCv.notify_one();
  return clip;
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
  if (!clip)
    return;
  {
    std::unique_lock<std::mutex> lock(mMutex);
    auto it = std::find(mClips.begin(), mClips.end(), clip);
    if (it == mClips.end())
      return;  // not ours, or destroyed already
    // Erasing first keeps pickClipLocked from choosing the clip again; the wait then releases the
    // lock until a worker running it clears mBusy.
    mClips.erase(it);
    mIdleCv.wait(lock, [clip]() { return !clip->mBusy; });
  }
  delete clip;
}

void TheoraVideoManager::update(float timeIncrease)
{
  // The clip list only changes on this thread, so reading it needs no lock.
  for (TheoraVideoClip* clip : mClips)
    clip->advance(timeIncrease);
}

int TheoraVideoManager::getNumClips() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return static_cast<int>(mClips.size());
}

int TheoraVideoManager::getLiveWorkerThreadCount()
{
  return sLiveWorkers.load();
}

void TheoraVideoManager::notifyWork()
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mWorkPending = true;
  }
  mWorkCv.notify_one();
}

TheoraVideoClip* TheoraVideoManager::pickClipLocked()
{
  // The clip with the fewest frames ready is the closest to running dry.
  TheoraVideoClip* best = nullptr;
  // On a tie the clip earlier in mClips wins, since only a strictly smaller count replaces best.
  int bestReady = 0;
  for (TheoraVideoClip* clip : mClips)
  {
    if (clip->mBusy || !clip->needsDecoding())
      continue;
    const int ready = clip->getNumReadyFrames();
    if (!best || ready < bestReady)
    {
      best = clip;
      bestReady = ready;
    }
  }
  return best;
}

void TheoraVideoManager::workerLoop()
{
  std::unique_lock<std::mutex> lock(mMutex);
  while (!mStop)
  {
    // Cleared under the lock before the scan, so any notifyWork after this point makes the wait
    // predicate true.
    mWorkPending = false;
    TheoraVideoClip* clip = pickClipLocked();
    if (!clip)
    {
      mWorkCv.wait(lock, [this]() { return mStop || mWorkPending; });
      continue;
    }
    clip->mBusy = true;
    // Decoding runs without the lock; mBusy keeps other workers and destroyVideoClip off this clip
    // meanwhile.
    lock.unlock();
    clip->decodeNextFrame();
    lock.lock();
    clip->mBusy = false;
    // Wakes any destroyVideoClip waiting for this clip.
    mIdleCv.notify_all();
    // Other workers may have gone to sleep while this clip was busy.
    if (mNumWorkers > 1)
      mWorkCv.notify_one();
  }
}

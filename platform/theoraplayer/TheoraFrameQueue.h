#pragma once

#include "platform/theoraplayer/TheoraVideoFrame.h"

#include <memory>
#include <mutex>
#include <vector>

/// Fixed set of frames shared by the decoder thread (fills free frames) and the
/// main thread (shows and releases ready frames). Nothing is allocated after
/// construction; frames move between a free stack and a ready ring.
///
/// Every restart starts a new generation: frames decoded for an older
/// generation are dropped when they arrive, so a restart never shows a frame
/// from before it.
class TheoraFrameQueue
{
public:
  /// Allocates count frames of the given size.
  TheoraFrameQueue(int count, int width, int height, int stride);

  /// Number of frames the queue owns.
  int getCapacity() const { return static_cast<int>(mFrames.size()); }
  /// Number of decoded frames waiting to be shown.
  int getReadyCount() const;
  /// Generation the decoder should be producing frames for.
  unsigned getGeneration() const;
  /// True when the decoder has work: a restart is pending, or a free frame exists
  /// and the file has not ended this generation (or the end is to be looped over).
  bool wantsFrame(unsigned generation, bool loopOverEnd) const;

  /// Decoder side: takes a free frame, or null when all are in use.
  TheoraVideoFrame* requestEmptyFrame();
  /// Decoder side: queues a decoded frame; a frame of an older generation is recycled instead.
  void pushReady(TheoraVideoFrame* frame, unsigned generation);
  /// Decoder side: gives back a frame that was taken but not filled.
  void recycle(TheoraVideoFrame* frame);
  /// Decoder side: records that the file ended for this generation (no frames will follow).
  void markEnded(unsigned generation);
  /// Decoder side: clears the end mark when playback resumes by looping.
  void clearEnded(unsigned generation);

  /// Main side: the newest ready frame due at the given time, releasing older
  /// due frames it skips (counted in dropped); null when none is due.
  TheoraVideoFrame* getDue(double time, int* dropped);
  /// Main side: releases the oldest ready frame.
  void pop();
  /// Main side: releases every ready frame and starts a new generation.
  void restart();
  /// Main side: true when the decoder ended this generation and every frame was shown.
  bool isDrained() const;

private:
  TheoraVideoFrame* readyAt(int i) const { return mReady[(mHead + i) % mReady.size()]; }
  void popLocked();

  mutable std::mutex mMutex;
  std::vector<std::unique_ptr<TheoraVideoFrame>> mFrames;
  std::vector<TheoraVideoFrame*> mFree;   // capacity reserved for every frame
  std::vector<TheoraVideoFrame*> mReady;  // ring of capacity slots
  int mHead = 0;
  int mReadyCount = 0;
  unsigned mGeneration = 0;
  bool mEnded = false;
};

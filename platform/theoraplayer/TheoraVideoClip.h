#pragma once

#include "platform/theoraplayer/TheoraFrameQueue.h"
#include "platform/theoraplayer/TheoraOutputMode.h"

#include <atomic>
#include <memory>
#include <string>

class TheoraStreamDecoder;
class TheoraVideoFrame;
class TheoraVideoManager;

/// One video being played: its decoder (driven by the manager's worker
/// thread), its frame queue and its playback clock (driven by the main thread
/// through the manager's update). Made and destroyed by `TheoraVideoManager`.
///
/// Main-thread calls: getNextFrame, popFrame, restart, setAutoRestart, isDone
/// and the getters. The frame from getNextFrame stays valid until popFrame,
/// restart or the next getNextFrame.
class TheoraVideoClip
{
public:
  ~TheoraVideoClip();
  TheoraVideoClip(const TheoraVideoClip&) = delete;
  TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

  /// File the clip was made from.
  const std::string& getName() const { return mName; }
  /// Picture width in pixels, fixed for the clip.
  int getWidth() const { return mWidth; }
  /// Picture height in pixels, fixed for the clip.
  int getHeight() const { return mHeight; }
  /// Bytes per row of every frame.
  int getStride() const { return mStride; }
  /// Pixel layout of the frames.
  TheoraOutputMode getOutputMode() const { return mOutputMode; }
  /// Frames per second of the stream.
  double getFps() const { return mFps; }
  /// Frames in one pass over the file, 0 when the file does not say.
  unsigned long getNumFrames() const { return mNumFrames; }
  /// Length of one pass in seconds, 0 when unknown.
  double getDuration() const { return mNumFrames / mFps; }
  /// Number of frames the queue holds.
  int getNumPrecachedFrames() const { return mQueue.getCapacity(); }
  /// Decoded frames waiting in the queue.
  int getNumReadyFrames() const { return mQueue.getReadyCount(); }
  /// Frames skipped because they were already late when a newer one was due.
  int getNumDroppedFrames() const { return mDropped; }
  /// Playback clock in seconds since the last restart (loops keep counting).
  double getTimePosition() const { return mTime; }

  /// Loop at the end of the file instead of finishing.
  void setAutoRestart(bool value);
  /// True when the clip loops.
  bool getAutoRestart() const { return mAutoRestart.load(); }
  /// Plays from the first frame again: drops queued frames and resets the clock.
  void restart();
  /// The frame to show now, or null when none is due (or none is decoded yet).
  TheoraVideoFrame* getNextFrame();
  /// Releases the frame returned by getNextFrame so the decoder can reuse it.
  void popFrame();
  /// True when a clip that does not loop has shown its last frame.
  bool isDone() const;

private:
  friend class TheoraVideoManager;

  TheoraVideoClip(TheoraVideoManager* manager, const std::string& name,
                  std::unique_ptr<TheoraStreamDecoder> decoder, TheoraOutputMode mode,
                  int precachedFrames, bool usePower2Stride);

  // Manager side (main thread): advances the clock.
  void advance(double seconds) { mTime += seconds; }
  // Worker side: true when decodeNextFrame would do something.
  bool needsDecoding() const;
  // Worker side: decodes one frame into the queue (or rewinds after a restart).
  void decodeNextFrame();

  TheoraVideoManager* mManager;
  std::string mName;
  std::unique_ptr<TheoraStreamDecoder> mDecoder;
  TheoraOutputMode mOutputMode;
  int mWidth;
  int mHeight;
  double mFps;
  unsigned long mNumFrames;
  int mStride;
  TheoraFrameQueue mQueue;
  std::atomic<bool> mAutoRestart{false};

  // Main thread only.
  double mTime = 0.0;
  int mDropped = 0;

  // Worker side only (one worker at a time holds the clip).
  unsigned mDecodeGeneration = 0;
  unsigned long mFrameIndex = 0;
  unsigned mIteration = 0;
  double mPassStart = 0.0;
  bool mEndReached = false;

  // Set by the manager under its lock while a worker decodes this clip.
  bool mBusy = false;
};

/*
 * Wraps one opened Theora decoder with a frame queue and a playback clock shared by two threads.
 * The main thread advances mTime and reads due frames through getNextFrame and popFrame, while a
 * manager worker calls needsDecoding and decodeNextFrame to fill the queue. Every main-thread
 * change that can create work wakes a worker through notifyWork. The queue's generation links the
 * two sides: a restart changes it, and the next decode sees the change and rewinds the file.
 */
#include "platform/theoraplayer/TheoraVideoClip.h"

#include "platform/theoraplayer/TheoraStreamDecoder.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

namespace
{
// Bytes per row at 4 bytes a pixel, optionally padded to a power of two: width 300 gives 1200, or
// 512 pixels and 2048 bytes when padded.
int rowBytes(int width, bool power2)
{
  int pixels = width;
  if (power2)
  {
    pixels = 1;
    while (pixels < width)
      pixels <<= 1;
  }
  return pixels * 4;
}

// Clock slack when comparing due times: a clock built from many float deltas
// lands a hair short of the exact frame time.
constexpr double kDueSlack = 1e-6;
}

// Initialisers run in declaration order, so mDecoder is filled before the sizes read from it, and
// mStride before mQueue uses it; reordering the members would break this.
TheoraVideoClip::TheoraVideoClip(TheoraVideoManager* manager, const std::string& name,
                                 std::unique_ptr<TheoraStreamDecoder> decoder, TheoraOutputMode mode,
                                 int precachedFrames, bool usePower2Stride)
  : mManager(manager)
  , mName(name)
  , mDecoder(std::move(decoder))
  , mOutputMode(mode)
  , mWidth(mDecoder->getWidth())
  , mHeight(mDecoder->getHeight())
  , mFps(mDecoder->getFps())
  , mNumFrames(mDecoder->getNumFrames())
  , mStride(rowBytes(mWidth, usePower2Stride))
  , mQueue(precachedFrames, mWidth, mHeight, mStride)
{
}

TheoraVideoClip::~TheoraVideoClip() = default;

void TheoraVideoClip::setAutoRestart(bool value)
{
  mAutoRestart.store(value);
  mManager->notifyWork();
}

void TheoraVideoClip::restart()
{
  mQueue.restart();
  mTime = 0.0;
  mManager->notifyWork();
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
  const int droppedBefore = mDropped;
  // The slack lets a frame due at exactly mTime count as due despite float drift in the clock.
  TheoraVideoFrame* frame = mQueue.getDue(mTime + kDueSlack, &mDropped);
  if (mDropped != droppedBefore)
    mManager->notifyWork();
  return frame;
}

void TheoraVideoClip::popFrame()
{
  mQueue.pop();
  mManager->notifyWork();
}

bool TheoraVideoClip::isDone() const
{
  return !mAutoRestart.load() && mQueue.isDrained();
}

bool TheoraVideoClip::needsDecoding() const
{
  // The second argument says an ended pass still has work, because it can loop back to frame 0.
  return mQueue.wantsFrame(mDecodeGeneration, mEndReached && mAutoRestart.load() && mFrameIndex > 0);
}

void TheoraVideoClip::decodeNextFrame()
{
  // Read once so the rewind decision and every queue call below refer to the same generation.
  const unsigned generation = mQueue.getGeneration();
  if (generation != mDecodeGeneration)
  {
    mDecoder->rewind();
    mDecodeGeneration = generation;
    mFrameIndex = 0;
    mIteration = 0;
    mPassStart = 0.0;
    mEndReached = false;
  }
  // A pass that yielded no frame at all is not looped: it would spin forever.
  const bool canLoop = mAutoRestart.load() && mFrameIndex > 0;
  auto loop = [this]() {
    // Moves the pass start by the length of the pass just decoded: 250 frames at 25 fps adds 10 s,
    // so frame 3 of the next pass is due at 10.12 s.
    mPassStart += mFrameIndex / mFps;
    mFrameIndex = 0;
    ++mIteration;
    mDecoder->rewind();
  };
  if (mEndReached)
  {
    if (!canLoop)
      return;
    loop();
    mEndReached = false;
    mQueue.clearEnded(generation);
  }
  TheoraVideoFrame* frame = mQueue.requestEmptyFrame();
  if (!frame)
    return;
  bool decoded = mDecoder->decodeFrame(*frame, mOutputMode);
  // End of file on a looping clip rewinds and decodes the first frame in the same call.
  if (!decoded && canLoop)
  {
    loop();
    decoded = mDecoder->decodeFrame(*frame, mOutputMode);
  }
  if (!decoded)
  {
    // The empty frame goes back unused, and the end is recorded so later calls return early until
    // a loop or restart.
    mQueue.recycle(frame);
    mEndReached = true;
    mQueue.markEnded(generation);
    return;
  }
  frame->setTiming(mFrameIndex, mIteration, mPassStart + mFrameIndex / mFps);
  ++mFrameIndex;
  mQueue.pushReady(frame, generation);
}

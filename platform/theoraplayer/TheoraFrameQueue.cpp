/*
 * Moves a fixed pool of frames between a decoder thread and the main thread under one mutex. The
 * decoder takes a frame off the free stack with requestEmptyFrame, fills it and appends it to the
 * ready ring with pushReady; the main thread picks the current one with getDue and hands frames
 * back to the free stack with pop. restart empties the ring and bumps the generation, so frames
 * decoded before it are recycled when they arrive, and the decoder sees the new generation through
 * wantsFrame. markEnded and isDrained tell when a generation's last frame has been shown.
 */
#include "platform/theoraplayer/TheoraFrameQueue.h"

TheoraFrameQueue::TheoraFrameQueue(int count, int width, int height, int stride)
{
  // A count below 1 becomes 1, so the ring's modulo never divides by zero.
  if (count < 1)
    count = 1;
  mFrames.reserve(count);
  mFree.reserve(count);
  // One ring slot per frame: as long as only this queue's frames are pushed, no more can be ready
  // than there are slots.
  mReady.assign(count, nullptr);
  for (int i = 0; i < count; ++i)
  {
    mFrames.push_back(std::make_unique<TheoraVideoFrame>(width, height, stride));
    mFree.push_back(mFrames.back().get());
  }
}

int TheoraFrameQueue::getReadyCount() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mReadyCount;
}

unsigned TheoraFrameQueue::getGeneration() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mGeneration;
}

bool TheoraFrameQueue::wantsFrame(unsigned generation, bool loopOverEnd) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (generation != mGeneration)
    return true;  // a restart is pending; the decoder must rewind
  return !mFree.empty() && (!mEnded || loopOverEnd);
}

TheoraVideoFrame* TheoraFrameQueue::requestEmptyFrame()
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (mFree.empty())
    return nullptr;
  TheoraVideoFrame* frame = mFree.back();
  mFree.pop_back();
  return frame;
}

void TheoraFrameQueue::pushReady(TheoraVideoFrame* frame, unsigned generation)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // A frame decoded before a restart goes straight back to the free stack and is never shown.
  if (generation != mGeneration)
  {
    mFree.push_back(frame);
    return;
  }
  // Appends at the tail: with head 2, three ready and capacity 4, the frame goes in slot (2+3)%4 =
  // 1.
  mReady[(mHead + mReadyCount) % mReady.size()] = frame;
  ++mReadyCount;
}

void TheoraFrameQueue::recycle(TheoraVideoFrame* frame)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mFree.push_back(frame);
}

void TheoraFrameQueue::markEnded(unsigned generation)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (generation == mGeneration)
    mEnded = true;
}

void TheoraFrameQueue::clearEnded(unsigned generation)
{
  std::lock_guard<std::mutex> lock(mMutex);
  if (generation == mGeneration)
    mEnded = false;
}

TheoraVideoFrame* TheoraFrameQueue::getDue(double time, int* dropped)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Ready frames at 1.00, 1.04 and 1.08 with time 1.05: the second is due too, so the first is
  // dropped, and 1.04 is returned and stays queued until pop.
  if (mReadyCount == 0 || readyAt(0)->getTimeToDisplay() > time)
    return nullptr;
  // Late frames are skipped so a slow frame never makes the picture lag behind the clock.
  while (mReadyCount > 1 && readyAt(1)->getTimeToDisplay() <= time)
  {
    popLocked();
    if (dropped)
      ++*dropped;
  }
  return readyAt(0);
}

void TheoraFrameQueue::pop()
{
  std::lock_guard<std::mutex> lock(mMutex);
  popLocked();
}

void TheoraFrameQueue::popLocked()
{
  if (mReadyCount == 0)
    return;
  mFree.push_back(readyAt(0));
  mHead = (mHead + 1) % static_cast<int>(mReady.size());
  --mReadyCount;
}

void TheoraFrameQueue::restart()
{
  std::lock_guard<std::mutex> lock(mMutex);
  while (mReadyCount > 0)
    popLocked();
  mHead = 0;
  // The new generation makes wantsFrame true for the decoder's old one, which tells the decoder to
  // rewind.
  ++mGeneration;
  mEnded = false;
}

bool TheoraFrameQueue::isDrained() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mEnded && mReadyCount == 0;
}

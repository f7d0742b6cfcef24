/*
 * Holds one picture's pixel rows and its display timing, stamped after decoding.
 */
#include "platform/theoraplayer/TheoraVideoFrame.h"

#include <cstddef>

// Sizes in size_t so stride times height cannot overflow int; the rows start zeroed.
TheoraVideoFrame::TheoraVideoFrame(int width, int height, int stride)
  : mBuffer(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0)
  , mWidth(width)
  , mHeight(height)
  , mStride(stride)
{
}

void TheoraVideoFrame::setTiming(unsigned long frameNumber, unsigned iteration, double timeToDisplay)
{
  mFrameNumber = frameNumber;
  mIteration = iteration;
  mTimeToDisplay = timeToDisplay;
}

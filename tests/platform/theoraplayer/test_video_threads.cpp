// The decoding threads: they start and stop with their manager, and clips can
// be destroyed while a worker is decoding them.
#include "VideoTestClips.h"

#include "platform/theoraplayer/TheoraVideoManager.h"

#include <gtest/gtest.h>

using namespace videotest;

TEST(TheoraVideoManager, WorkerThreadsLiveExactlyAsLongAsTheirManager)
{
  const std::string path = makeClip("threads.ogv", 128, 64, 30, 8);
  // The count covers every manager, so it must be zero before any manager exists.
  EXPECT_EQ(TheoraVideoManager::getLiveWorkerThreadCount(), 0);
  for (int round = 0; round < 20; ++round)
  {
    {
      // The thread count cycles through 1, 2, 3 over the rounds.
      TheoraVideoManager manager(round % 3 + 1);
      EXPECT_EQ(manager.getNumWorkerThreads(), round % 3 + 1);
      EXPECT_EQ(TheoraVideoManager::getLiveWorkerThreadCount(), round % 3 + 1);
      // Clips left busy or half-decoded are the manager's to stop and free.
      for (int i = 0; i < 3; ++i)
      {
        TheoraVideoClip* clip = manager.createVideoClip(path, TH_BGRX, 2);
        ASSERT_NE(clip, nullptr) << manager.getLastError();
        clip->setAutoRestart(true);
      }
      // Gives the workers looping clips to decode, so they are busy when the manager leaves scope.
      manager.update(0.5f);
    }
    // The manager's destructor must have ended all of its workers.
    EXPECT_EQ(TheoraVideoManager::getLiveWorkerThreadCount(), 0);
  }
}

TEST(TheoraVideoManager, DestroysClipsWhileTheyAreBeingDecoded)
{
  const std::string path = makeClip("destroy.ogv", 128, 64, 30, 8);
  TheoraVideoManager manager(2);
  for (int round = 0; round < 50; ++round)
  {
    TheoraVideoClip* a = manager.createVideoClip(path, TH_BGRX, 3);
    TheoraVideoClip* b = manager.createVideoClip(path, TH_BGRX, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    a->setAutoRestart(true);
    // Starts decoding so both clips are likely mid-decode when they are destroyed just below.
    manager.update(0.2f);
    if (a->getNextFrame())
      a->popFrame();
    manager.destroyVideoClip(a);
    manager.destroyVideoClip(b);
  }
  // A null clip must be accepted and ignored.
  manager.destroyVideoClip(nullptr);
  EXPECT_EQ(manager.getNumClips(), 0);
}

TEST(TheoraVideoManager, SeveralClipsPlayTogetherOnSeveralWorkers)
{
  const int frames = 8;
  const ColourBarsPattern wide(128, 64, 16);
  const ColourBarsPattern small(64, 48, 8);
  const std::string widePath = makeClip("together_a.ogv", 128, 64, frames, 16);
  const std::string smallPath = makeClip("together_b.ogv", 64, 48, frames, 8);
  TheoraVideoManager manager(3);
  // Three clips on three workers, with the wide clip opened twice, using the default arguments of
  // createVideoClip.
  TheoraVideoClip* clips[] = {manager.createVideoClip(widePath), manager.createVideoClip(smallPath),
                              manager.createVideoClip(widePath)};
  const ColourBarsPattern* patterns[] = {&wide, &small, &wide};
  for (TheoraVideoClip* clip : clips)
    ASSERT_NE(clip, nullptr) << manager.getLastError();
  for (int f = 0; f < frames; ++f)
  {
    for (int i = 0; i < 3; ++i)
    {
      TheoraVideoFrame* frame = nullptr;
      ASSERT_TRUE(waitFor([&] { return (frame = clips[i]->getNextFrame()) != nullptr; }));
      EXPECT_EQ(frame->getFrameNumber(), static_cast<unsigned long>(f));
      // A tighter bound than the decode tests' 16, for the default output mode.
      EXPECT_LE(worstFlatError(*frame, *patterns[i], f), 12);
      clips[i]->popFrame();
    }
    manager.update(1.0f / 25.0f);
  }
  for (TheoraVideoClip* clip : clips)
    EXPECT_TRUE(waitFor([&] { return clip->isDone(); }));
}

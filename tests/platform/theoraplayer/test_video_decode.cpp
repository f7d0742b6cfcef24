// Decoding, timing, looping and bad input of the video kit, on clips encoded
// by the test itself.
#include "VideoTestClips.h"

#include "platform/theoraplayer/TheoraStreamDecoder.h"
#include "platform/theoraplayer/TheoraVideoManager.h"

#include <gtest/gtest.h>

using namespace videotest;

namespace
{
// Lossy coding of flat areas plus the two colour conversions.
constexpr int kTolerance = 16;
// One frame period at the 25 fps the clips must report, so each manager.update(kFrameTime) moves
// the playback clock on by exactly one frame.
constexpr float kFrameTime = 1.0f / 25.0f;

// Waits for the next due frame (decoded on the worker thread).
TheoraVideoFrame* waitNextFrame(TheoraVideoClip* clip)
{
  TheoraVideoFrame* frame = nullptr;
  // The assignment inside the lambda keeps the last result, so if the 5 second wait runs out the
  // function returns null and the caller's ASSERT_NE reports it.
  waitFor([&] { return (frame = clip->getNextFrame()) != nullptr; });
  return frame;
}
}

// One row of the decode table: geometry and pattern step for makeClip, the output mode and power2
// flag passed to createVideoClip, and the row stride every frame must have.
struct DecodeCase
{
  const char* name;
  int width, height, frames, step;
  bool centre;
  TheoraOutputMode mode;
  bool power2;
  int expectedStride;
};

TEST(TheoraVideoClip, DecodesEveryFrameIntoTheExpectedPixelsOnTime)
{
  // In the pow2 row the 120 pixel width is padded to 128, so the stride is 128*4 = 512 bytes while
  // getWidth still reports 120.
  const DecodeCase cases[] = {
    {"aligned.ogv", 128, 64, 10, 16, false, TH_BGRX, false, 128 * 4},
    // 100x50 sits 6 pixels in from the corner of a 112x64 coded frame: the crop must be right.
    {"cropped.ogv", 100, 50, 10, 10, true, TH_BGRX, false, 100 * 4},
    {"rgbx.ogv", 64, 48, 4, 16, false, TH_RGBX, false, 64 * 4},
    {"pow2.ogv", 120, 72, 4, 8, false, TH_BGRA, true, 128 * 4},
  };
  for (const DecodeCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    const std::string path = makeClip(c.name, c.width, c.height, c.frames, c.step, c.centre);
    const ColourBarsPattern pattern(c.width, c.height, c.step);
    // A fresh manager with one worker for each case keeps the cases from sharing a clock or a
    // decoder.
    TheoraVideoManager manager(1);
    TheoraVideoClip* clip = manager.createVideoClip(path, c.mode, 0, c.power2);
    ASSERT_NE(clip, nullptr) << manager.getLastError();
    EXPECT_EQ(clip->getWidth(), c.width);
    EXPECT_EQ(clip->getHeight(), c.height);
    EXPECT_EQ(clip->getStride(), c.expectedStride);
    EXPECT_DOUBLE_EQ(clip->getFps(), 25.0);
    EXPECT_EQ(clip->getNumFrames(), static_cast<unsigned long>(c.frames));

    for (int f = 0; f < c.frames; ++f)
    {
      SCOPED_TRACE("frame " + std::to_string(f));
      TheoraVideoFrame* frame = waitNextFrame(clip);
      ASSERT_NE(frame, nullptr);
      EXPECT_EQ(frame->getFrameNumber(), static_cast<unsigned long>(f));
      EXPECT_EQ(frame->getStride(), c.expectedStride);
      // TH_RGBX output has red and blue in the opposite order to BGRX, so worstFlatError is told
      // to read the pixels that way.
      EXPECT_LE(worstFlatError(*frame, pattern, f, c.mode == TH_RGBX), kTolerance);
      // The frame is popped before time moves on, so the checks below look at the following frame,
      // which is decoded but not yet due.
      clip->popFrame();
      // The next frame is decoded ahead but must wait for its time.
      if (f + 1 < c.frames)
      {
        EXPECT_FALSE(clip->isDone());
        // Once the worker has queued the next frame, getNextFrame must still return null because
        // the clock has not reached that frame's display time.
        ASSERT_TRUE(waitFor([&] { return clip->getNumReadyFrames() > 0; }));
        EXPECT_EQ(clip->getNextFrame(), nullptr);
      }
      // This makes frame f+1 due on the next pass; after the last frame it lets the clip reach its
      // end.
      manager.update(kFrameTime);
    }
    EXPECT_TRUE(waitFor([&] { return clip->isDone(); }));
    EXPECT_EQ(clip->getNextFrame(), nullptr);
    // Each frame is consumed and the clock moves exactly one period at a time, so nothing should
    // be skipped.
    EXPECT_EQ(clip->getNumDroppedFrames(), 0);
  }
}

TEST(TheoraVideoClip, AutoRestartLoopsForeverAndRestartGoesBackToTheStart)
{
  const int frames = 5;
  const std::string path = makeClip("loop.ogv", 64, 48, frames, 16);
  const ColourBarsPattern pattern(64, 48, 16);
  TheoraVideoManager manager;
  TheoraVideoClip* clip = manager.createVideoClip(path, TH_BGRX);
  ASSERT_NE(clip, nullptr) << manager.getLastError();
  clip->setAutoRestart(true);
  clip->restart();
  // 3*5+2 = 17 frames: three full loops and two more. For example, shown 12 expects frame 2,
  // iteration 2 and display time 12*0.04 = 0.48 s.
  for (int shown = 0; shown < 3 * frames + 2; ++shown)
  {
    SCOPED_TRACE("shown " + std::to_string(shown));
    TheoraVideoFrame* frame = waitNextFrame(clip);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getFrameNumber(), static_cast<unsigned long>(shown % frames));
    EXPECT_EQ(frame->getIteration(), static_cast<unsigned>(shown / frames));
    // The display time keeps growing across loops instead of starting again at zero with each
    // iteration.
    EXPECT_NEAR(frame->getTimeToDisplay(), shown * kFrameTime, 1e-6);
    EXPECT_LE(worstFlatError(*frame, pattern, shown % frames), kTolerance);
    clip->popFrame();
    EXPECT_FALSE(clip->isDone());
    manager.update(kFrameTime);
  }

  // After the loops, restart must bring both the time position and the iteration count back to
  // zero.
  clip->restart();
  EXPECT_DOUBLE_EQ(clip->getTimePosition(), 0.0);
  TheoraVideoFrame* first = waitNextFrame(clip);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getFrameNumber(), 0u);
  EXPECT_EQ(first->getIteration(), 0u);
  EXPECT_LE(worstFlatError(*first, pattern, 0), kTolerance);
}

TEST(TheoraVideoClip, LateFramesAreSkippedToTheNewestDueOne)
{
  const std::string path = makeClip("late.ogv", 64, 48, 8, 16);
  TheoraVideoManager manager;
  TheoraVideoClip* clip = manager.createVideoClip(path, TH_BGRX, 8);
  ASSERT_NE(clip, nullptr) << manager.getLastError();
  // Frames 0 to 4 are decoded first, so the clip has queued frames to choose among when it skips.
  ASSERT_TRUE(waitFor([&] { return clip->getNumReadyFrames() >= 5; }));
  // A jump of 3.5 periods puts the clock at 0.14 s. Frames 0 to 3 (0, 0.04, 0.08, 0.12 s) are due
  // and frame 4 (0.16 s) is not, so frame 3 is shown and frames 0 to 2 count as dropped.
  manager.update(3.5f * kFrameTime);
  TheoraVideoFrame* frame = clip->getNextFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getFrameNumber(), 3u);
  EXPECT_EQ(clip->getNumDroppedFrames(), 3);
}

TEST(TheoraVideoClip, ALoopedClipEndingOnlyWhenTheLoopIsSwitchedOff)
{
  const std::string path = makeClip("switch.ogv", 64, 48, 3, 16);
  TheoraVideoManager manager;
  TheoraVideoClip* clip = manager.createVideoClip(path, TH_BGRX);
  ASSERT_NE(clip, nullptr);
  for (int f = 0; f < 3; ++f)
  {
    ASSERT_NE(waitNextFrame(clip), nullptr);
    clip->popFrame();
    manager.update(kFrameTime);
  }
  // With the loop off, the clip finishes after its three frames.
  ASSERT_TRUE(waitFor([&] { return clip->isDone(); }));
  // Switching the loop on after the end plays on from the first frame.
  clip->setAutoRestart(true);
  EXPECT_FALSE(clip->isDone());
  TheoraVideoFrame* frame = waitNextFrame(clip);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->getFrameNumber(), 0u);
  // Playback continues as the second pass through the clip, so the iteration is 1, not 0.
  EXPECT_EQ(frame->getIteration(), 1u);
}

TEST(TheoraVideoManager, RefusesFilesThatAreNoPlayableTheora)
{
  const std::vector<char> good = readFile(makeClip("good.ogv", 64, 48, 4, 16));
  ASSERT_GT(good.size(), 200u);
  std::vector<char> garbage(20000);
  // A linear congruential generator with a fixed seed, so the garbage bytes are the same on every
  // run.
  unsigned state = 12345;
  for (char& b : garbage)
    b = static_cast<char>((state = state * 214013u + 2531011u) >> 16);
  // An Ogg stream whose first packet is not a Theora header.
  std::vector<char> otherStream;
  {
    ogg_stream_state os;
    // Builds a one-page Ogg stream with serial 7 whose only packet begins the stream but is not
    // Theora. It passes the Ogg check but has no Theora stream.
    ogg_stream_init(&os, 7);
    unsigned char text[] = "\x01vorbis-ish header";
    ogg_packet p{};
    p.packet = text;
    // sizeof includes the string's terminating NUL byte.
    p.bytes = sizeof text;
    p.b_o_s = 1;
    ogg_stream_packetin(&os, &p);
    ogg_page page;
    // Flushing forces the small buffered packet out as a full page of header plus body.
    while (ogg_stream_flush(&os, &page))
    {
      otherStream.insert(otherStream.end(), page.header, page.header + page.header_len);
      otherStream.insert(otherStream.end(), page.body, page.body + page.body_len);
    }
    ogg_stream_clear(&os);
  }
  struct BadCase
  {
    const char* name;
    std::string path;
    const char* message;
  };
  const BadCase cases[] = {
    {"missing", (tempFolder() / "nothing_here.ogv").string(), "cannot be opened"},
    {"empty", writeFile("empty.ogv", {}), "not an Ogg file"},
    {"garbage", writeFile("garbage.ogv", garbage), "not an Ogg file"},
    {"other stream only", writeFile("other.ogg", otherStream), "no Theora stream"},
    {"cut in the headers", writeFile("cut.ogv", std::vector<char>(good.begin(), good.begin() + 100)),
     "ends inside the Theora headers"},
  };
  TheoraVideoManager manager;
  for (const BadCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(manager.createVideoClip(c.path, TH_BGRX), nullptr);
    // Each error message must name the file as well as the reason.
    EXPECT_NE(manager.getLastError().find(c.path), std::string::npos) << manager.getLastError();
    EXPECT_NE(manager.getLastError().find(c.message), std::string::npos) << manager.getLastError();
  }
  // Mode value 1 is expected to be refused, even for a playable clip.
  EXPECT_EQ(manager.createVideoClip(makeClip("mode.ogv", 64, 48, 1, 16), static_cast<TheoraOutputMode>(1)),
            nullptr);
  // None of the refused attempts may leave a clip registered.
  EXPECT_EQ(manager.getNumClips(), 0);
}

TEST(TheoraVideoClip, DamagedPictureDataPlaysWhatItCanAndEnds)
{
  const int frames = 40;
  const std::vector<char> good = readFile(makeClip("source.ogv", 128, 64, frames, 16));
  // Keeps 70% of the bytes, so a 10000-byte file becomes 7000 bytes and ends in the middle of the
  // picture data.
  std::vector<char> truncated(good.begin(), good.begin() + good.size() * 7 / 10);
  std::vector<char> scribbled = good;
  // Overwrites 400 bytes starting at 60% of the file with a repeating byte pattern.
  for (std::size_t i = good.size() * 6 / 10; i < good.size() * 6 / 10 + 400; ++i)
    scribbled[i] = static_cast<char>(i * 37);
  struct DamageCase
  {
    const char* name;
    std::vector<char> bytes;
    bool loop;
  };
  const DamageCase cases[] = {
    {"truncated", truncated, false},
    {"scribbled", scribbled, false},
    {"truncated, looping", truncated, true},
  };
  for (const DamageCase& c : cases)
  {
    SCOPED_TRACE(c.name);
    TheoraVideoManager manager;
    TheoraVideoClip* clip = manager.createVideoClip(writeFile("damaged.ogv", c.bytes), TH_BGRX);
    ASSERT_NE(clip, nullptr) << manager.getLastError();
    clip->setAutoRestart(c.loop);
    int shown = 0;
    // The limit of 2*40 = 80 steps ends the looping case, which never reports done.
    for (int step = 0; step < 2 * frames && !clip->isDone(); ++step)
    {
      manager.update(kFrameTime);
      // The wait ends on either a due frame or the clip giving up after the damage.
      waitFor([&] { return clip->getNextFrame() != nullptr || clip->isDone(); });
      if (clip->getNextFrame())
      {
        ++shown;
        clip->popFrame();
      }
    }
    EXPECT_GT(shown, 0);
    // Without the loop, the damaged clip ends before all 40 frames are shown. With the loop, it
    // starts again after the damage and shows a frame on every one of the 80 steps.
    EXPECT_EQ(clip->isDone(), !c.loop);
    if (c.loop)
      EXPECT_EQ(shown, 2 * frames);
    else
      EXPECT_LT(shown, frames);
  }
}

TEST(TheoraStreamDecoder, RandomDamageAnywhereEndsCleanly)
{
  // Run under the sanitizers this shows the reader never reads outside its data,
  // whichever header, page or packet the damage lands in.
  const std::vector<char> good = readFile(makeClip("fuzz_source.ogv", 64, 48, 12, 16));
  unsigned state = 2024;
  // The same generator with another seed, so all 60 variants repeat exactly from run to run.
  auto next = [&state]() { return (state = state * 214013u + 2531011u) >> 16; };
  int opened = 0;
  for (int variant = 0; variant < 60; ++variant)
  {
    SCOPED_TRACE("variant " + std::to_string(variant));
    std::vector<char> bytes = good;
    // Every third variant is also cut off at a random length.
    if (variant % 3 == 0)
      bytes.resize(next() % bytes.size());
    // Odd variants spare the headers (the first 3.5 KB) so the damage reaches picture packets.
    const std::size_t from = variant % 2 ? std::min<std::size_t>(3500, bytes.size()) : 0;
    // Overwrites 12 random bytes at or after from; this is skipped when a cut leaves nothing past
    // from.
    for (int i = 0; i < 12; ++i)
      if (bytes.size() > from)
        bytes[from + next() % (bytes.size() - from)] = static_cast<char>(next());
    const std::string path = writeFile("fuzz.ogv", bytes);
    TheoraStreamDecoder decoder;
    std::string error;
    if (!decoder.open(path, error))
    {
      EXPECT_NE(error.find(path), std::string::npos);
      continue;
    }
    // The stride is width*4 for the 4-byte BGRX pixels.
    TheoraVideoFrame frame(decoder.getWidth(), decoder.getHeight(), decoder.getWidth() * 4);
    int frames = 0;
    // The clip has 12 frames, so the cap of 100 only stops a decoder that never ends.
    while (frames < 100 && decoder.decodeFrame(frame, TH_BGRX))
      ++frames;
    EXPECT_LT(frames, 100);
    opened += 1;
  }
  // At least 21 of the 60 variants must open, so the damage also reaches the picture decoding and
  // not only the header checks.
  EXPECT_GT(opened, 20);
}

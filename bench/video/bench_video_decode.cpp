// Decode rate of a 640x360 clip, in frames per second (items_per_second):
// the bare decoder with colour conversion, and the whole kit with its worker
// thread and frame queue as the game drives it.
#include "platform/theoraplayer/TheoraStreamDecoder.h"
#include "platform/theoraplayer/TheoraVideoClip.h"
#include "platform/theoraplayer/TheoraVideoFrame.h"
#include "platform/theoraplayer/TheoraVideoManager.h"
#include "tools/videogen/ColourBarsPattern.h"
#include "tools/videogen/TheoraClipWriter.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kFrames = 50;

// Declared before the remover below, so it is still alive when the remover runs at exit.
const std::string gClipPath =
  (std::filesystem::temp_directory_path() / ("nerith_bench_" + std::to_string(::getpid()) + ".ogv")).string();

const std::string& clipPath()
{
  static const bool written = [] {
    const std::string& p = gClipPath;
    TheoraClipWriter::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    TheoraClipWriter writer;
    const ColourBarsPattern pattern(kWidth, kHeight, 8);
    std::vector<unsigned char> pixels(kWidth * kHeight * 4);
    bool ok = writer.open(p, settings);
    for (int f = 0; ok && f < kFrames; ++f)
    {
      pattern.render(f, pixels.data(), kWidth * 4);
      ok = writer.writeFrame(pixels.data(), kWidth * 4);
    }
    if (!ok || !writer.close())
      std::fprintf(stderr, "%s\n", writer.getError().c_str());
    return ok;
  }();
  (void)written;
  return gClipPath;
}

void BM_DecoderFramesPerSecond(benchmark::State& state)
{
  TheoraStreamDecoder decoder;
  std::string error;
  if (!decoder.open(clipPath(), error))
  {
    state.SkipWithError(error.c_str());
    return;
  }
  TheoraVideoFrame frame(kWidth, kHeight, kWidth * 4);
  for (auto _ : state)
  {
    if (!decoder.decodeFrame(frame, TH_BGRX))
    {
      decoder.rewind();
      decoder.decodeFrame(frame, TH_BGRX);
    }
    benchmark::DoNotOptimize(frame.getBuffer()[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecoderFramesPerSecond);

void BM_KitFramesPerSecond(benchmark::State& state)
{
  TheoraVideoManager manager(1);
  TheoraVideoClip* clip = manager.createVideoClip(clipPath(), TH_BGRX);
  if (!clip)
  {
    state.SkipWithError(manager.getLastError().c_str());
    return;
  }
  clip->setAutoRestart(true);
  const float frameTime = static_cast<float>(1.0 / clip->getFps());
  for (auto _ : state)
  {
    // Every iteration makes the next frame due and waits until the worker has it.
    manager.update(frameTime);
    TheoraVideoFrame* frame;
    while (!(frame = clip->getNextFrame()))
      std::this_thread::yield();
    benchmark::DoNotOptimize(frame->getBuffer()[0]);
    clip->popFrame();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitFramesPerSecond)->UseRealTime();

struct RemoveClip
{
  ~RemoveClip() { std::remove(gClipPath.c_str()); }
} removeClip;
}

BENCHMARK_MAIN();

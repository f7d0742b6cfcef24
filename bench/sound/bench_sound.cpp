// Sound costs per frame and per second of audio, each beside its baseline in
// the same run:
//  - 200 positional sound components updated by the sound manager, against the
//    same 200 with nothing playing (the walk alone);
//  - one second of a streamed sound rendered, decoded and refilled as it goes,
//    against one second of the same file loaded whole (mixing alone).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/sound/SoundComp.h"
#include "game/sound/SoundManager.h"
#include "tools/soundgen/SoundFileWriter.h"
#include "tools/soundgen/SoundSynth.h"

namespace {

const std::string& folder() {
  static const std::string f = [] {
    const std::string dir = "/tmp/nerith_bench_sound/";
    if (std::system(("mkdir -p " + dir).c_str()) != 0) return dir;
    soundgen::writeSound(dir + "loop.wav", soundgen::tone(44100, 2.0f, 220.0f, 0.3f), 44100, nullptr);
    return dir;
  }();
  return f;
}

void components(benchmark::State& state, bool playing) {
  FMOD::setLoopbackOutput(44100);
  SoundManager& manager = SoundManager::get();
  manager.setSoundListFile("data/audio/sounds_params.xml");
  manager.init();
  for (int i = 0; i < 200; ++i) {
    Entity* e = new Entity;
    e->setPosition(Vector3(static_cast<float>(i % 20) * 3.0f, 0.0f, static_cast<float>(i / 20) * 3.0f));
    SoundComp* c = new SoundComp("bench_" + std::to_string(i));
    c->loadSound("loop", 2, playing, 1.0f, 40.0f, folder());
    e->addComponent(c);
    EntityManager::get().addEntity(e);
    e->init();
  }
  for (auto _ : state) manager.update();
  state.SetItemsProcessed(state.iterations() * 200);
  EntityManager::get().clear();
  manager.release();
  FMOD::setLoopbackOutput(0);
}

void BM_PositionalComponents200(benchmark::State& state) { components(state, true); }
void BM_PositionalComponents200_Silent(benchmark::State& state) { components(state, false); }

void render(benchmark::State& state, bool stream) {
  FMOD::setLoopbackOutput(44100);
  FMOD::System system;
  FMOD_System_Create(&system);
  system.init(8, FMOD_INIT_NORMAL, nullptr);
  FMOD::Sound sound;
  const std::string path = folder() + "loop.wav";
  if (stream)
    system.createStream(path.c_str(), FMOD_2D | FMOD_LOOP_NORMAL, nullptr, &sound);
  else
    system.createSound(path.c_str(), FMOD_2D, nullptr, &sound);
  sound.setMode(FMOD_LOOP_NORMAL);
  FMOD::Channel channel;
  system.playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
  std::vector<float> out(44100 * 2);
  for (auto _ : state) {
    system.renderLoopback(out.data(), 44100);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("per second of audio");
  system.release();
  FMOD::setLoopbackOutput(0);
}

void BM_StreamSecond(benchmark::State& state) { render(state, true); }
void BM_StreamSecond_Baseline_WholeFile(benchmark::State& state) { render(state, false); }

}  // namespace

BENCHMARK(BM_PositionalComponents200);
BENCHMARK(BM_PositionalComponents200_Silent);
BENCHMARK(BM_StreamSecond);
BENCHMARK(BM_StreamSecond_Baseline_WholeFile);
BENCHMARK_MAIN();

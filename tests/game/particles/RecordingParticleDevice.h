#pragma once
// A particle device that records what drawing asks of it.
#include <string>
#include <vector>

#include "game/particles/ParticleDevice.h"

namespace ptest {

class RecordingParticleDevice : public ParticleDevice {
 public:
  struct Draw {
    std::string technique;
    const Mesh* mesh;
    int byteOffset;
    int count;
  };
  ParticleBuffer* createInstanceBuffer(int bytes) override {
    buffers.push_back(new ParticleBuffer);
    buffers.back()->bytes = bytes;
    return buffers.back();
  }
  void releaseInstanceBuffer(ParticleBuffer* b) override {
    for (auto& p : buffers)
      if (p == b) p = nullptr;
    delete b;
  }
  void upload(ParticleBuffer*, const void*, int bytes) override { uploads.push_back(bytes); }
  void setTechnique(const char* name) override { technique = name; }
  void setFloat(const char* name, float v) override { floats.push_back(std::string(name) + "=" + std::to_string(v)); }
  void setInt(const char* name, int v) override { floats.push_back(std::string(name) + "=" + std::to_string(v)); }
  bool zEnable() override { return z; }
  void setZEnable(bool enable) override {
    z = enable;
    zChanges.push_back(enable);
  }
  void drawInstances(const Mesh& mesh, ParticleBuffer*, int byteOffset, int count) override {
    draws.push_back({technique, &mesh, byteOffset, count});
  }
  void resetStreamFrequencies() override { ++resets; }
  ~RecordingParticleDevice() override {
    for (ParticleBuffer* b : buffers) delete b;
  }

  std::vector<ParticleBuffer*> buffers;
  std::vector<int> uploads;
  std::vector<std::string> floats;
  std::vector<Draw> draws;
  std::vector<bool> zChanges;
  std::string technique;
  bool z = true;
  int resets = 0;
};

}  // namespace ptest

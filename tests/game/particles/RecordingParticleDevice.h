/*
 * Stands in for the particle device and records what the drawing code asks of it instead of
 * drawing. The current technique, mesh, stream 1 offset and stream frequencies are held as state
 * and copied into a Draw each time drawMesh is called. Every parameter set goes to params and also
 * to a pending list that the next Draw takes over, so each Draw carries only the parameters set
 * since the previous one. Buffers it creates are its own, deleted on release or in the destructor.
 */
#pragma once
// A particle device that records what drawing asks of it.
#include <string>
#include <utility>
#include <vector>

#include "game/particles/ParticleDevice.h"

namespace ptest {

class RecordingParticleDevice : public ParticleDevice {
 public:
  /// One draw with the state it was made in.
  struct Draw {
    std::string technique;
    const Mesh* mesh;
    int byteOffset;       ///< stream 1's offset into the instance buffer
    unsigned frequency0;  ///< stream 0's frequency
    unsigned frequency1;  ///< stream 1's frequency
    std::vector<std::string> params;  ///< parameters set since the previous draw
    // Masks off the top two bits, where the D3D9 indexed and instance flags sit, so
    // D3DSTREAMSOURCE_INDEXEDDATA | 7 counts 7.
    int count() const { return static_cast<int>(frequency0 & 0x3FFFFFFFu); }
  };
  ParticleBuffer* createInstanceBuffer(int bytes) override {
    buffers.push_back(new ParticleBuffer);
    buffers.back()->bytes = bytes;
    return buffers.back();
  }
  // The slot is nulled rather than erased so the destructor does not delete it again; deleting
  // null there does nothing.
  void releaseInstanceBuffer(ParticleBuffer* b) override {
    for (auto& p : buffers)
      if (p == b) p = nullptr;
    delete b;
  }
  void upload(ParticleBuffer*, const void*, int bytes) override { uploads.push_back(bytes); }
  void setTechnique(const char* name) override { technique = name; }
  void setTexture(const char* name, BaseTexture* t) override { param(name, t != nullptr ? "texture" : "null"); }
  // std::to_string writes six decimals, so 4 is recorded as 4.000000.
  void setFloat(const char* name, float v) override { param(name, std::to_string(v)); }
  void setInt(const char* name, int v) override { param(name, std::to_string(v)); }
  void setBool(const char* name, bool v) override { param(name, v ? "true" : "false"); }
  bool zEnable() override { return z; }
  void setZEnable(bool enable) override {
    z = enable;
    zChanges.push_back(enable);
  }
  bool bindMesh(const Mesh& m) override {
    mesh = &m;
    return true;
  }
  // A null buffer marks stream 1 unbound with -1.
  bool bindInstances(ParticleBuffer* b, int byteOffset) override {
    instanceOffset = b != nullptr ? byteOffset : -1;
    return true;
  }
  // stream & 1 folds the index to 0 or 1; the full history is in frequencies.
  void setStreamFrequency(int stream, unsigned setting) override {
    frequencies.emplace_back(stream, setting);
    frequency[stream & 1] = setting;
  }
  void drawMesh(const Mesh& m) override {
    draws.push_back({technique, &m, instanceOffset, frequency[0], frequency[1], std::move(pendingParams)});
    // A moved-from vector is left valid but unspecified, so it is cleared before the next
    // parameters are gathered.
    pendingParams.clear();
  }
  ~RecordingParticleDevice() override {
    for (ParticleBuffer* b : buffers) delete b;
  }

  std::vector<ParticleBuffer*> buffers;
  std::vector<int> uploads;
  std::vector<std::string> params;  ///< every parameter set, "name=value"
  std::vector<Draw> draws;
  std::vector<std::pair<int, unsigned>> frequencies;  ///< every frequency set, in order
  std::vector<bool> zChanges;
  std::string technique;
  bool z = true;
  const Mesh* mesh = nullptr;
  int instanceOffset = -1;  ///< -1 while stream 1 is unbound
  unsigned frequency[2] = {1, 1};

 private:
  void param(const char* name, const std::string& value) {
    params.push_back(std::string(name) + "=" + value);
    pendingParams.push_back(params.back());
  }
  std::vector<std::string> pendingParams;
};

}  // namespace ptest

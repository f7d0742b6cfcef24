#pragma once
// The device and effect calls of particle drawing: instance buffers, the
// particle vertex declaration, effect parameters and the instanced draw of a
// mesh. Until a real one is installed a device that draws nothing stands in,
// so batches fill and rotate (and are tested) without a GPU; tests install a
// recording one.
#include "platform/d3dx/d3dx_math.h"

class BaseTexture;
class Mesh;

/// An instance stream buffer made by a particle device.
struct ParticleBuffer {
  int bytes = 0;  ///< capacity in bytes
};

class ParticleDevice {
 public:
  virtual ~ParticleDevice() = default;
  /// A dynamic instance buffer of that many bytes, or null when none can be made.
  virtual ParticleBuffer* createInstanceBuffer(int bytes) { (void)bytes; return nullptr; }
  /// Releases a buffer made by createInstanceBuffer.
  virtual void releaseInstanceBuffer(ParticleBuffer* buffer) { (void)buffer; }
  /// Copies bytes into the buffer from offset 0 (callers keep within its capacity).
  virtual void upload(ParticleBuffer* buffer, const void* data, int bytes) { (void)buffer, (void)data, (void)bytes; }
  /// Sets the particle vertex declaration (quad or mesh on stream 0, 84-byte instances on stream 1).
  virtual void setParticleDeclaration() {}
  /// Selects a technique of the shared effect.
  virtual void setTechnique(const char* name) { (void)name; }
  /// Effect parameters by name.
  virtual void setTexture(const char* name, BaseTexture* texture) { (void)name, (void)texture; }
  virtual void setInt(const char* name, int value) { (void)name, (void)value; }
  virtual void setBool(const char* name, bool value) { (void)name, (void)value; }
  virtual void setFloat(const char* name, float value) { (void)name, (void)value; }
  virtual void setFloats(const char* name, const float* values, int count) { (void)name, (void)values, (void)count; }
  virtual void setMatrix(const char* name, const D3DXMATRIX& m) { (void)name, (void)m; }
  /// The depth-test render state.
  virtual bool zEnable() { return true; }
  /// Sets the depth-test render state.
  virtual void setZEnable(bool enable) { (void)enable; }
  /// The mesh's vertices on stream 0 and its indices; false when the mesh has no buffers on this device.
  virtual bool bindMesh(const Mesh& mesh) { (void)mesh; return true; }
  /// The instance buffer on stream 1 from byteOffset, stride 84 (null unbinds the stream); false when the
  /// buffer holds nothing on this device.
  virtual bool bindInstances(ParticleBuffer* buffer, int byteOffset) { (void)buffer, (void)byteOffset; return true; }
  /// A stream's frequency: D3DSTREAMSOURCE_INDEXEDDATA | n, D3DSTREAMSOURCE_INSTANCEDATA | 1, or 1.
  virtual void setStreamFrequency(int stream, unsigned setting) { (void)stream, (void)setting; }
  /// The bound mesh's indexed primitives through pass 0 of the current technique.
  virtual void drawMesh(const Mesh& mesh) { (void)mesh; }

  /// The installed device (never null).
  static ParticleDevice& current();
  /// Whether a device other than the one that draws nothing is installed.
  static bool isInstalled();
  /// Installs a device (null restores the one that draws nothing); the caller keeps ownership.
  static void install(ParticleDevice* device);
};

/// The particle device over the graphics device and the shared effect. Its
/// device objects follow the graphics device: when that is recreated they are
/// made again on their next use.
class D3DParticleDevice : public ParticleDevice {
 public:
  ~D3DParticleDevice() override;
  ParticleBuffer* createInstanceBuffer(int bytes) override;
  void releaseInstanceBuffer(ParticleBuffer* buffer) override;
  void upload(ParticleBuffer* buffer, const void* data, int bytes) override;
  void setParticleDeclaration() override;
  void setTechnique(const char* name) override;
  void setTexture(const char* name, BaseTexture* texture) override;
  void setInt(const char* name, int value) override;
  void setBool(const char* name, bool value) override;
  void setFloat(const char* name, float value) override;
  void setFloats(const char* name, const float* values, int count) override;
  void setMatrix(const char* name, const D3DXMATRIX& m) override;
  bool zEnable() override;
  void setZEnable(bool enable) override;
  bool bindMesh(const Mesh& mesh) override;
  bool bindInstances(ParticleBuffer* buffer, int byteOffset) override;
  void setStreamFrequency(int stream, unsigned setting) override;
  void drawMesh(const Mesh& mesh) override;

  /// Releases the mesh copies and the declaration made on the current graphics device (before it goes).
  void releaseDeviceObjects();
  /// Mesh buffers and declarations held now.
  int heldObjects() const;

  /// The one device for the game.
  static D3DParticleDevice& get();

 private:
  struct Impl;
  Impl* impl();
  Impl* impl_ = nullptr;
};

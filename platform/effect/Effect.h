#pragma once
// A compiled effect (ID3DXEffect): named techniques of passes, each pass a GL
// program plus render states, and one set of named parameters shared by all
// passes. Parameters are set by handle or by name; values reach a program at
// BeginPass and CommitChanges, as in Direct3D.
//
// Handles are stable for the effect's life: look them up once with
// GetParameterByName / GetTechniqueByName and keep them. Passing a name instead
// costs one hash look-up (no allocation).
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/d3d9/Device.h"
#include "platform/effect/EffectSource.h"
#include "platform/effect/EffectTypes.h"

class Effect : public Unknown {
 public:
  /// Builds an effect from parsed source; programs from binaries when given (pairs of
  /// "vertex|fragment" key and blob, format first 4 bytes). Null with error text on failure.
  static Effect* build(Device* device, const EffectSource& source, const std::string& path,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>>* binaries,
                       std::string* error);

  // ---- techniques
  /// Told of a technique asked for by name (GetTechniqueByName, SetTechnique) that the
  /// effect does not have: once per effect and name, so a draw asking every frame is told once.
  using MissingTechniqueHandler = void (*)(const Effect& effect, const char* name);
  /// Installs the handler for every effect (null: nobody is told).
  static void setMissingTechniqueHandler(MissingTechniqueHandler handler);
  /// Technique handle by name, or null (the missing-technique handler is told).
  D3DXHANDLE GetTechniqueByName(const char* name) const;
  /// Whether the effect has the technique; a question, so nobody is told when it has not.
  bool hasTechnique(const char* name) const;
  /// The file the effect was built from.
  const std::string& path() const { return path_; }
  /// Technique handle by index, or null.
  D3DXHANDLE GetTechnique(UINT index) const;
  /// Selects a technique by handle or name; fails (keeping the current one) when unknown.
  HRESULT SetTechnique(D3DXHANDLE technique);
  /// The selected technique's handle.
  D3DXHANDLE GetCurrentTechnique() const;
  /// Number of passes of the selected technique (0 when none).
  UINT passCount() const;

  // ---- drawing
  /// Starts the selected technique; *passes gets its pass count; flags 0 saves device state.
  HRESULT Begin(UINT* passes, DWORD flags);
  /// Applies pass i: program, render and sampler states, textures, changed parameters.
  HRESULT BeginPass(UINT pass);
  /// Sends parameters changed since BeginPass to the active pass.
  HRESULT CommitChanges();
  /// Ends the pass.
  HRESULT EndPass();
  /// Ends the technique and restores what Begin saved.
  HRESULT End();

  // ---- parameters
  /// Parameter handle by name, or null. (The first argument is the parent, unused here.)
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char* name) const;
  /// Sets one float (also converts to int and bool parameters).
  HRESULT SetFloat(D3DXHANDLE p, float f);
  /// Sets up to count floats, in order.
  HRESULT SetFloatArray(D3DXHANDLE p, const float* f, UINT count);
  /// Sets a 4-vector (fewer components are taken for smaller vectors).
  HRESULT SetVector(D3DXHANDLE p, const D3DXVECTOR4* v);
  /// Sets an array of 4-vectors.
  HRESULT SetVectorArray(D3DXHANDLE p, const D3DXVECTOR4* v, UINT count);
  /// Sets a Direct3D (row-vector) matrix.
  HRESULT SetMatrix(D3DXHANDLE p, const D3DXMATRIX* m);
  /// Sets an array of matrices.
  HRESULT SetMatrixArray(D3DXHANDLE p, const D3DXMATRIX* m, UINT count);
  /// Sets an int.
  HRESULT SetInt(D3DXHANDLE p, INT i);
  /// Sets ints.
  HRESULT SetIntArray(D3DXHANDLE p, const INT* i, UINT count);
  /// Sets a bool.
  HRESULT SetBool(D3DXHANDLE p, BOOL b);
  /// Sets bools.
  HRESULT SetBoolArray(D3DXHANDLE p, const BOOL* b, UINT count);
  /// Copies raw bytes into the parameter (floats or ints, tightly packed).
  HRESULT SetValue(D3DXHANDLE p, const void* data, UINT bytes);
  /// Binds a texture (2D or cube; null allowed) to a sampler parameter.
  HRESULT SetTexture(D3DXHANDLE p, BaseTexture* t);
  /// Lets go of the render targets and depth textures the sampler parameters hold (loaded
  /// textures stay): a scene's targets then go with the scene instead of living on in a
  /// shared effect until another scene sets the same parameters.
  void releaseTargetTextures();
  /// Reads a parameter's current bytes.
  HRESULT GetValue(D3DXHANDLE p, void* data, UINT bytes) const;
  /// Reads a float parameter.
  HRESULT GetFloat(D3DXHANDLE p, float* f) const;
  /// Number of parameters.
  UINT parameterCount() const { return UINT(params_.size()); }
  /// A serial number distinct for every effect ever built (lets callers refresh cached handles).
  uint64_t serial() const { return serial_; }
  /// The (vertex|fragment, program binary) pairs of the linked programs; empty blobs when the driver gives none.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> programBinaries() const;

 protected:
  ~Effect() override;

 private:
  enum Kind { FloatKind, IntKind, BoolKind, Sampler2DKind, SamplerCubeKind };
  struct Param {
    std::string name;
    Kind kind;
    unsigned glType;
    int rows, cols;   // Direct3D orientation for matrices; vectors are 1 x n
    int elements;     // array length (1 for non-arrays)
    size_t offset;    // first 32-bit word in values_
    size_t words;     // 32-bit words in total
    BaseTexture* texture = nullptr;
    uint32_t version = 0;
  };
  struct ProgramUniform {
    int param;
    int location;
    uint32_t uploaded;
    int unit;  // texture unit for samplers, -1 otherwise
  };
  struct SamplerBinding {
    int param;
    int unit;
    std::vector<EffectSource::StateValue> states;
  };
  struct Program {
    unsigned gl = 0;
    std::string key;
    std::vector<ProgramUniform> uniforms;
    std::vector<SamplerBinding> samplers;
  };
  struct Pass {
    int program;
    std::vector<EffectSource::StateValue> states;
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
    std::vector<DWORD> touchedStates;  // union of the passes' render states
    std::vector<int> touchedUnits;     // texture units any pass uses
  };

  explicit Effect(Device* d);
  int paramIndex(D3DXHANDLE h) const;
  int techniqueIndex(D3DXHANDLE h) const;
  bool introspect(Program& prog, std::string* error);
  void upload(Program& prog, bool texturesToo);
  HRESULT setWords(D3DXHANDLE p, const void* words, size_t count, bool fromFloats);

  Device* device_;
  std::vector<Param> params_;
  std::vector<uint32_t> values_;
  std::vector<Program> programs_;
  std::vector<Technique> techniques_;
  std::vector<char> handles_;  // params, then techniques; handles point into it
  std::unordered_map<std::string_view, int> paramByName_;
  std::unordered_map<std::string_view, int> techniqueByName_;
  int current_ = 0;
  int activeTechnique_ = -1;
  int activeProgram_ = -1;
  bool saved_ = false;
  std::vector<DWORD> savedStates_;
  struct SavedUnit {
    BaseTexture* texture;
    DWORD states[D3DSAMP_COUNT];
  };
  std::vector<SavedUnit> savedUnits_;
  unsigned savedProgram_ = 0;
  uint64_t serial_ = 0;
  std::string path_;
  // Names already told to the missing-technique handler; found again without allocating.
  mutable std::set<std::string, std::less<>> missingTold_;
  void missing(const char* name) const;
};

typedef Effect ID3DXEffect;
typedef Effect* LPD3DXEFFECT;

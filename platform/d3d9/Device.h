#pragma once
// The graphics device: Direct3D 9's calls, numbers and conventions over an
// OpenGL 4.5 core context. Row-vector matrices, depth 0..1, top-left origin and
// Direct3D's pixel centres hold at this boundary; GL stays inside.
//
// The back buffer is an offscreen target of our own, so the same code renders
// with and without a window; Present copies it to the window.
//
// State reaches GL when a draw, clear or copy needs it, and only where it differs
// from what GL has: an effect that sets its states and puts the old ones back
// around every object costs the driver nothing when the next object sets them
// again.
//
// The GL context is current on one thread at a time: whichever thread holds the
// game's render mutex calls makeCurrent() first and releaseCurrent() before
// letting go of the mutex.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/CubeTexture.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/IndexBuffer.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/Unknown.h"
#include "platform/d3d9/VertexBuffer.h"
#include "platform/d3d9/VertexDeclaration.h"
#include "platform/d3dx/d3dx_math.h"

class GlContext;

class Device : public Unknown {
 public:
  static constexpr int kMaxRenderTargets = 4;
  static constexpr int kMaxStreams = 4;
  static constexpr int kMaxSamplers = 16;

  /// Creates a device on an SDL_Window* made with SDL_WINDOW_OPENGL; error text on failure.
  static HRESULT Create(void* nativeWindow, const D3DPRESENT_PARAMETERS& pp, Device** out,
                        std::string* error = nullptr);
  /// Creates a device without a window (EGL surfaceless); the back buffer is offscreen.
  static HRESULT CreateHeadless(const D3DPRESENT_PARAMETERS& pp, Device** out, std::string* error = nullptr);

  /// Makes the device's GL context current on the calling thread.
  bool makeCurrent();
  /// Detaches the GL context from the calling thread.
  void releaseCurrent();
  /// Whether Present shows a window.
  bool hasWindow() const;
  /// Rebuilds the back buffer and depth buffer for new presentation parameters and
  /// binds them; textures, buffers and effects made on the device stay valid.
  HRESULT Reset(D3DPRESENT_PARAMETERS* pp);
  /// Presentation parameters the device was created with.
  const D3DPRESENT_PARAMETERS& presentParameters() const { return pp_; }

  // ---- frame
  /// Starts a scene (no GL work; kept for call symmetry).
  HRESULT BeginScene();
  /// Ends a scene.
  HRESULT EndScene();
  /// Copies the back buffer to the window and swaps (flushes when headless).
  HRESULT Present(const RECT* src, const RECT* dst, void* window, const void* dirty);
  /// Clears the viewport area (or the given rectangles in it) of the bound targets.
  HRESULT Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
  /// Sets the viewport (pixels from the top-left; depth range).
  HRESULT SetViewport(const D3DVIEWPORT9* vp);
  /// Reads the viewport.
  HRESULT GetViewport(D3DVIEWPORT9* vp) const;
  /// Sets the scissor rectangle (used when D3DRS_SCISSORTESTENABLE is on).
  HRESULT SetScissorRect(const RECT* r);

  // ---- resources
  /// Creates a 2D texture (levels 0 = full chain).
  HRESULT CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, Texture** out,
                        void* shared = nullptr);
  /// Creates a cube texture.
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, CubeTexture** out,
                            void* shared = nullptr);
  /// Creates a stand-alone colour target surface.
  HRESULT CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, DWORD ms, DWORD msq, BOOL lockable, Surface** out,
                             void* shared = nullptr);
  /// Creates a stand-alone depth-stencil surface.
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, DWORD ms, DWORD msq, BOOL discard, Surface** out,
                                    void* shared = nullptr);
  /// Creates a vertex buffer (the FVF argument is ignored as in Direct3D's programmable path).
  HRESULT CreateVertexBuffer(UINT bytes, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** out,
                             void* shared = nullptr);
  /// Creates an index buffer of D3DFMT_INDEX16 or D3DFMT_INDEX32.
  HRESULT CreateIndexBuffer(UINT bytes, DWORD usage, D3DFORMAT fmt, D3DPOOL pool, IndexBuffer** out,
                            void* shared = nullptr);
  /// Creates a vertex declaration from elements ending with D3DDECL_END().
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** out);

  // ---- targets
  /// Binds a colour target at index 0..3 (null unbinds; index 0 resets the viewport to its size).
  HRESULT SetRenderTarget(DWORD index, Surface* s);
  /// The colour target at an index with a new reference; *out null (and D3DERR_NOTFOUND-like failure) when none.
  HRESULT GetRenderTarget(DWORD index, Surface** out);
  /// Binds the depth-stencil surface (null for none).
  HRESULT SetDepthStencilSurface(Surface* s);
  /// The depth-stencil surface with a new reference.
  HRESULT GetDepthStencilSurface(Surface** out);
  /// The back buffer with a new reference.
  HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, Surface** out);
  /// Fills a rectangle of a colour surface with an ARGB colour, whatever is bound.
  HRESULT ColorFill(Surface* s, const RECT* r, D3DCOLOR color);
  /// Clears each bound colour target t < count to colors[t] inside the viewport, in one framebuffer
  /// pass; the colour write masks and the scissor stay as they were.
  HRESULT ClearRenderTargets(const D3DCOLOR* colors, DWORD count);
  /// Copies (and scales) between surfaces; filter D3DTEXF_POINT or D3DTEXF_LINEAR.
  HRESULT StretchRect(Surface* src, const RECT* srcRect, Surface* dst, const RECT* dstRect, DWORD filter);

  // ---- state
  /// Sets a render state by its Direct3D number.
  HRESULT SetRenderState(DWORD state, DWORD value);
  /// Reads a render state.
  HRESULT GetRenderState(DWORD state, DWORD* value) const;
  /// Sets a sampler state of a stage.
  HRESULT SetSamplerState(DWORD stage, DWORD type, DWORD value);
  /// Reads a sampler state.
  HRESULT GetSamplerState(DWORD stage, DWORD type, DWORD* value) const;
  /// Binds a texture to a stage (null unbinds).
  HRESULT SetTexture(DWORD stage, BaseTexture* t);
  /// The texture of a stage with a new reference (null when none).
  HRESULT GetTexture(DWORD stage, BaseTexture** out);
  /// Sets a fixed-function transform (world, view, projection).
  HRESULT SetTransform(DWORD which, const D3DMATRIX* m);
  /// Reads a fixed-function transform.
  HRESULT GetTransform(DWORD which, D3DMATRIX* m) const;

  // ---- vertex input and draws
  /// Selects a vertex declaration (replaces the FVF).
  HRESULT SetVertexDeclaration(VertexDeclaration* d);
  /// The current declaration with a new reference.
  HRESULT GetVertexDeclaration(VertexDeclaration** out);
  /// Selects a flexible vertex format (replaces the declaration).
  HRESULT SetFVF(DWORD fvf);
  /// The current FVF (0 when a declaration is set).
  HRESULT GetFVF(DWORD* fvf) const;
  /// Binds a vertex buffer to a stream with a byte offset and stride.
  HRESULT SetStreamSource(UINT stream, VertexBuffer* vb, UINT offset, UINT stride);
  /// Sets a stream's frequency: D3DSTREAMSOURCE_INDEXEDDATA|n, D3DSTREAMSOURCE_INSTANCEDATA|1 or 1.
  HRESULT SetStreamSourceFreq(UINT stream, UINT setting);
  /// Binds the index buffer.
  HRESULT SetIndices(IndexBuffer* ib);
  /// Draws from the bound streams.
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primCount);
  /// Draws indexed from the bound streams and index buffer (instanced when stream 0 says so).
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primCount);
  /// Draws vertices from client memory as stream 0 (stream 0 is unbound afterwards).
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primCount, const void* vertices, UINT stride);
  /// Draws indexed vertices from client memory.
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices, UINT stride);

  // ---- used by the effect layer
  /// Runs draws with a linked GL program instead of the fixed-function one (0 = fixed function).
  void setProgram(unsigned glProgram);
  /// The program set by setProgram.
  unsigned program() const { return program_; }
  /// Re-applies the device's GL bindings (framebuffer, vertex array, program) after code
  /// outside the device used GL directly.
  void restoreGlBindings();
  /// Number of draw calls issued since creation (for tests and statistics).
  uint64_t drawCount() const { return draws_; }
  /// Number of state changes passed on to GL since creation: render and sampler states,
  /// texture and program bindings (for tests and statistics).
  uint64_t glStateChangeCount() const { return glStateChanges_; }
  /// GL names of the renderer and version, for cache keys and logs.
  std::string rendererString() const;
  /// A number no other device of this process has had. Caches of GL objects key on it rather than
  /// on the device's address, which a later device may be given again.
  uint64_t serial() const { return serial_; }

 protected:
  ~Device() override;

 private:
  Device() = default;
  HRESULT init(GlContext* ctx, const D3DPRESENT_PARAMETERS& pp, std::string* error);
  HRESULT createBackBuffers(std::string* error);
  void applyRenderState(DWORD state);
  void applySampler(DWORD stage, DWORD type);
  void flushState();
  void bindFramebuffer();
  void restoreClearState();
  void prepareDraw();
  void applyInputLayout();
  void applyStreams();
  void updateDeviceBlock();
  void uploadFixedFunction();
  void uploadStreaming(const void* data, size_t bytes, size_t* offset);
  void setViewportInternal(const D3DVIEWPORT9& vp);
  VertexDeclaration* declForFVF(DWORD fvf);

  GlContext* ctx_ = nullptr;
  D3DPRESENT_PARAMETERS pp_{};
  Texture* backBuffer_ = nullptr;
  Texture* autoDepth_ = nullptr;

  Surface* targets_[kMaxRenderTargets] = {};
  Surface* depth_ = nullptr;
  bool fboDirty_ = true;
  unsigned fbo_ = 0, readFbo_ = 0, blitFbo_ = 0;

  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  // rs_, ss_, textures_ and program_ are the device's state as set; the applied* and bound*
  // members are what GL has, brought level by flushState.
  DWORD rs_[D3DRS_COUNT] = {};
  DWORD appliedRs_[D3DRS_COUNT] = {};
  bool rsPending_[D3DRS_COUNT] = {};
  DWORD pendingRs_[D3DRS_COUNT] = {};
  unsigned pendingRsCount_ = 0;
  DWORD ss_[kMaxSamplers][D3DSAMP_COUNT] = {};
  DWORD appliedSs_[kMaxSamplers][D3DSAMP_COUNT] = {};
  uint32_t pendingSs_[kMaxSamplers] = {};  // per stage, a bit per sampler state
  uint32_t pendingSsStages_ = 0;
  unsigned samplers_[kMaxSamplers] = {};
  BaseTexture* textures_[kMaxSamplers] = {};
  // The texture each unit has in GL, by address only (no reference): a texture deleted since
  // boundDeletions_ may have left its address or its GL name to another.
  const BaseTexture* boundTextures_[kMaxSamplers] = {};
  uint64_t boundDeletions_ = 0;
  uint32_t pendingTextures_ = 0;
  D3DMATRIX world_{}, view_{}, proj_{};
  bool transformsDirty_ = true;

  VertexDeclaration* decl_ = nullptr;
  DWORD fvf_ = 0;
  std::vector<std::pair<DWORD, VertexDeclaration*>> fvfDecls_;
  bool layoutDirty_ = true;
  struct Stream {
    VertexBuffer* vb = nullptr;
    UINT offset = 0, stride = 0, freq = 1;
  } streams_[kMaxStreams];
  bool streamsDirty_ = true;
  IndexBuffer* indices_ = nullptr;
  unsigned vao_ = 0;
  unsigned streamVbo_ = 0, streamIbo_ = 0;
  size_t streamVboHead_ = 0, streamIboHead_ = 0;

  unsigned program_ = 0;
  unsigned boundProgram_ = 0;  // the GL program in use (ffProgram_ for the fixed function)
  unsigned ffProgram_ = 0;
  int ffWvp_ = -1, ffFlags_ = -1, ffFlagsValue_ = -1;
  unsigned deviceUbo_ = 0;
  bool deviceBlockDirty_ = true;
  uint64_t draws_ = 0;
  uint64_t glStateChanges_ = 0;
  uint64_t serial_ = nextSerial();
  static uint64_t nextSerial();
};

// The game spells our classes by their Direct3D names. The COM interfaces of the
// same names (platform/direct3d, for the side libraries' hosts) turn these off.
#ifndef NERITH_D3D9_COM_INTERFACES
typedef Device IDirect3DDevice9;
typedef Device* LPDIRECT3DDEVICE9;
typedef BaseTexture IDirect3DBaseTexture9;
typedef Texture IDirect3DTexture9;
typedef Texture* LPDIRECT3DTEXTURE9;
typedef CubeTexture IDirect3DCubeTexture9;
typedef CubeTexture* LPDIRECT3DCUBETEXTURE9;
typedef Surface IDirect3DSurface9;
typedef Surface* LPDIRECT3DSURFACE9;
#endif
typedef VertexBuffer IDirect3DVertexBuffer9;
typedef VertexBuffer* LPDIRECT3DVERTEXBUFFER9;
typedef IndexBuffer IDirect3DIndexBuffer9;
typedef IndexBuffer* LPDIRECT3DINDEXBUFFER9;
typedef VertexDeclaration IDirect3DVertexDeclaration9;
typedef VertexDeclaration* LPDIRECT3DVERTEXDECLARATION9;

/*
 * Implements a Direct3D 9 style device on an OpenGL 4.5 context. Create and CreateHeadless make a
 * context, then init() sets fixed GL state and builds helper framebuffers, streaming buffers, a
 * device uniform block, samplers and the built-in fixed-function program. Most Set* calls only
 * record Direct3D state and mark it pending or dirty. prepareDraw(), and the clear and copy paths,
 * call flushState() to push just the values that differ from what GL last received, then rebuild
 * the framebuffer, uniform block, input layout and stream bindings as flagged. Bound objects are
 * held by reference through setRef and released in the destructor after the context is made
 * current.
 */
#include "platform/d3d9/Device.h"

#include <epoxy/gl.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/d3d9/FormatInfo.h"
#include "platform/d3d9/GlContext.h"
#include "platform/d3d9/GlProgram.h"
#include "platform/d3d9/ShaderPrelude.h"

namespace {
// Capacities of the streaming buffers, 8 MiB of vertices and 2 MiB of indices. When the next
// user-memory draw does not fit, the buffer's store is replaced and writing starts again at offset
// 0.
constexpr size_t kStreamVboBytes = 8u << 20;
constexpr size_t kStreamIboBytes = 2u << 20;

// Fixed-function vertex stage. With flag bit 2, pre-transformed pixel positions are mapped to clip
// space with y pointing down; otherwise each position is multiplied as a row vector by ff_wvp.
const char* kFixedVertex = R"(
layout(location = POSITION0) in vec4 a_pos;
layout(location = COLOR0) in vec4 a_color;
layout(location = TEXCOORD0) in vec4 a_tc;
uniform mat4 ff_wvp;
uniform int ff_flags;
out vec4 v_color;
out vec2 v_tc;
void main() {
  if ((ff_flags & 2) != 0) {
    // Pre-transformed vertices are in target pixels with Direct3D's integer pixel centres.
    vec2 p = (a_pos.xy - nerith_viewport.xy) / nerith_pixel.zw;
    gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, a_pos.z, 1.0);
  } else {
    gl_Position = vec4(a_pos.xyz, 1.0) * ff_wvp;
  }
  v_color = a_color;
  v_tc = a_tc.xy;
}
)";

// Outputs the vertex colour, multiplied by the texture on unit 0 when flag bit 1 is set.
const char* kFixedFragment = R"(
in vec4 v_color;
in vec2 v_tc;
uniform int ff_flags;
layout(binding = 0) uniform sampler2D ff_tex;
void main() {
  vec4 c = v_color;
  if ((ff_flags & 1) != 0) c *= texture(ff_tex, v_tc);
  oColor0 = c;
}
)";

void identity(D3DMATRIX& m) {
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

// Row-major product out = a * b. out must not alias a or b, because each entry is written while
// later entries still read the same rows.
void multiply(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] + a.m[r][3] * b.m[3][c];
}

// Reinterprets the bits of a DWORD state as a float, the way Direct3D stores float-valued states.
float asFloat(DWORD v) {
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// Splits ARGB into RGBA floats in 0..1: 0x80FF0000 gives 1, 0, 0, 0.502.
void argbToFloats(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

// Unknown comparison values map to GL_ALWAYS.
GLenum glCompare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Unknown blend factors map to GL_ONE.
GLenum glBlend(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

GLenum toGlBlendOp(DWORD op) {
  switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Direct3D's saturating increment and decrement map to GL's clamping INCR and DECR, and its
// wrapping ones to the _WRAP variants.
GLenum toGlStencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Unknown address modes map to GL_REPEAT.
GLenum glAddress(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum glPrimitive(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Vertices needed for a primitive count: 4 triangles need 12 as a list and 6 as a strip or fan. A
// result of 0, from an unknown type or from a point or list type with 0 primitives, makes the
// draws refuse the call.
UINT vertexCount(D3DPRIMITIVETYPE t, UINT prims) {
  switch (t) {
    case D3DPT_POINTLIST: return prims;
    case D3DPT_LINELIST: return prims * 2;
    case D3DPT_LINESTRIP: return prims + 1;
    case D3DPT_TRIANGLELIST: return prims * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return prims + 2;
    default: return 0;
  }
}

// A null surface detaches. A cube face attaches as a layer given by its face index. glName() makes
// deferred target storage here, on the target's first use.
void attachSurface(GLuint fbo, GLenum attachment, Surface* s) {
  if (!s) {
    glNamedFramebufferTexture(fbo, attachment, 0, 0);
    return;
  }
  BaseTexture* t = s->container();
  if (t->GetType() == D3DRTYPE_CUBETEXTURE)
    glNamedFramebufferTextureLayer(fbo, attachment, t->glName(), GLint(s->level()), GLint(s->face()));
  else
    glNamedFramebufferTexture(fbo, attachment, t->glName(), GLint(s->level()));
}

// Formats with stencil use the combined depth-stencil attachment.
GLenum depthAttachment(Surface* s) {
  return s->container()->formatInfo().stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// AddRef comes before Release, so setting a slot to the object it already holds cannot free that
// object in between.
template <class T>
void setRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}
}  // namespace

// Process-wide counter starting at 1; the atomic pre-increment gives each caller a distinct value,
// even across threads.
uint64_t Device::nextSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// On an init failure the half-made device is released and out stays null.
HRESULT Device::Create(void* nativeWindow, const D3DPRESENT_PARAMETERS& pp, Device** out, std::string* error) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  GlContext* ctx = GlContext::createForWindow(nativeWindow, error);
  if (!ctx) return D3DERR_NOTAVAILABLE;
  Device* d = new Device;
  HRESULT hr = d->init(ctx, pp, error);
  if (FAILED(hr)) {
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

HRESULT Device::CreateHeadless(const D3DPRESENT_PARAMETERS& pp, Device** out, std::string* error) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  GlContext* ctx = GlContext::createHeadless(error);
  if (!ctx) return D3DERR_NOTAVAILABLE;
  Device* d = new Device;
  HRESULT hr = d->init(ctx, pp, error);
  if (FAILED(hr)) {
    d->Release();
    return hr;
  }
  *out = d;
  return D3D_OK;
}

HRESULT Device::init(GlContext* ctx, const D3DPRESENT_PARAMETERS& pp, std::string* error) {
  // The driver keeps each texture's storage in one malloc block of up to tens of megabytes.
  // With the allocator's sliding mmap threshold, blocks of that size come from the heap once
  // the first one is freed, and a level's targets, freed at its unload, leave holes there
  // that the next level's do not fit exactly: the process grew on every visit. Above a fixed
  // threshold every such block is mapped of its own and goes back to the system when freed.
  static const bool fixedThreshold = mallopt(M_MMAP_THRESHOLD, 512 * 1024) == 1;
  (void)fixedThreshold;

  ctx_ = ctx;
  pp_ = pp;
  // Everything after this needs the context current on this thread.
  if (!ctx_->makeCurrent()) {
    if (error) *error = "cannot make the GL context current";
    return D3DERR_NOTAVAILABLE;
  }
  if (epoxy_gl_version() < 45) {
    if (error) *error = "OpenGL 4.5 is required, the driver offers " + std::to_string(epoxy_gl_version());
    return D3DERR_NOTAVAILABLE;
  }
  // An upper-left origin and a 0..1 depth range match Direct3D's conventions for the transform to
  // window coordinates.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
  glFrontFace(GL_CW);  // Direct3D's front faces are clockwise on screen
  {
    // Back buffers are made before any other GL object. If they fail, init returns, and the
    // destructor's deletes of names that are still zero do nothing in GL.
    const HRESULT hr = createBackBuffers(error);
    if (FAILED(hr)) return hr;
  }
  glCreateFramebuffers(1, &fbo_);
  glCreateFramebuffers(1, &readFbo_);
  glCreateFramebuffers(1, &blitFbo_);
  // fbo_ stays bound for drawing; readFbo_ and blitFbo_ are only used through named calls.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glCreateVertexArrays(1, &vao_);
  glBindVertexArray(vao_);
  glCreateBuffers(1, &streamVbo_);
  glNamedBufferData(streamVbo_, kStreamVboBytes, nullptr, GL_STREAM_DRAW);
  glCreateBuffers(1, &streamIbo_);
  glNamedBufferData(streamIbo_, kStreamIboBytes, nullptr, GL_STREAM_DRAW);
  glCreateBuffers(1, &deviceUbo_);
  // 48 bytes hold the 12 floats that updateDeviceBlock() writes.
  glNamedBufferData(deviceUbo_, 48, nullptr, GL_DYNAMIC_DRAW);
  glBindBufferBase(GL_UNIFORM_BUFFER, ShaderPrelude::kDeviceBlockBinding, deviceUbo_);
  // Attributes a vertex layout leaves out read these values, as Direct3D's defaults.
  glVertexAttrib4f(5, 1.0f, 1.0f, 1.0f, 1.0f);
  glVertexAttrib4f(6, 0.0f, 0.0f, 0.0f, 0.0f);

  std::string log;
  ffProgram_ = GlProgram::link(ShaderPrelude::build(ShaderPrelude::Vertex, "", 1, kFixedVertex, 1),
                               ShaderPrelude::build(ShaderPrelude::Fragment, "", 1, kFixedFragment, 1), &log);
  // The link log becomes part of the error text.
  if (!ffProgram_) {
    if (error) *error = "built-in program: " + log;
    return D3DERR_NOTAVAILABLE;
  }
  ffWvp_ = glGetUniformLocation(ffProgram_, "ff_wvp");
  ffFlags_ = glGetUniformLocation(ffProgram_, "ff_flags");
  glUseProgram(ffProgram_);
  boundProgram_ = ffProgram_;
  // Starting from the current deletion count means flushState() does no rebinding for deletions
  // that happened before this device existed.
  boundDeletions_ = BaseTexture::deletionCount();

  // Every stage's sampler states get Direct3D's defaults in ss_ and are then applied. Type 0 is
  // skipped because it is not a valid sampler state, and applySampler records each value so
  // appliedSs_ matches ss_.
  glCreateSamplers(kMaxSamplers, samplers_);
  for (int s = 0; s < kMaxSamplers; ++s) {
    glBindSampler(GLuint(s), samplers_[s]);
    ss_[s][D3DSAMP_ADDRESSU] = ss_[s][D3DSAMP_ADDRESSV] = ss_[s][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
    ss_[s][D3DSAMP_BORDERCOLOR] = 0;
    ss_[s][D3DSAMP_MAGFILTER] = ss_[s][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    ss_[s][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    ss_[s][D3DSAMP_MAXANISOTROPY] = 1;
    for (DWORD t = 1; t < D3DSAMP_COUNT; ++t) applySampler(DWORD(s), t);
  }

  // Direct3D's defaults, pushed through the same path as later changes.
  rs_[D3DRS_ZENABLE] = pp_.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
  rs_[D3DRS_ZWRITEENABLE] = TRUE;
  rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
  rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
  rs_[D3DRS_CCW_STENCILFAIL] = rs_[D3DRS_CCW_STENCILZFAIL] = rs_[D3DRS_CCW_STENCILPASS] = D3DSTENCILOP_KEEP;
  rs_[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
  rs_[D3DRS_LIGHTING] = TRUE;
  rs_[D3DRS_COLORWRITEENABLE] = rs_[D3DRS_COLORWRITEENABLE1] = rs_[D3DRS_COLORWRITEENABLE2] =
      rs_[D3DRS_COLORWRITEENABLE3] = 0xF;
  rs_[D3DRS_BLENDOP] = rs_[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
  rs_[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
  rs_[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
  rs_[D3DRS_BLENDFACTOR] = 0xFFFFFFFFu;
  // applyRenderState() also records each value in appliedRs_, so flushState() will not apply these
  // again. States not set above are applied with whatever rs_ already holds.
  for (DWORD s = 0; s < D3DRS_COUNT; ++s) applyRenderState(s);

  identity(world_);
  identity(view_);
  identity(proj_);
  // Binding the back buffer also sets the viewport and scissor to its size.
  SetRenderTarget(0, backBuffer_->surfaceAt(0, 0));
  SetDepthStencilSurface(autoDepth_ ? autoDepth_->surfaceAt(0, 0) : nullptr);
  // IMMEDIATE turns waiting off (0), TWO waits two intervals, and every other value waits one.
  ctx_->setSwapInterval(pp_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                        : pp_.PresentationInterval == D3DPRESENT_INTERVAL_TWO      ? 2
                                                                                    : 1);
  return D3D_OK;
}

// A width or height of 0 is taken from the drawable, falling back to 640x480 when it reports none.
// Both new textures are made before the old ones are released, so a failure leaves the previous
// buffers in place.
HRESULT Device::createBackBuffers(std::string* error) {
  if (pp_.BackBufferWidth == 0 || pp_.BackBufferHeight == 0) {
    int w = 0, h = 0;
    ctx_->drawableSize(&w, &h);
    pp_.BackBufferWidth = w > 0 ? UINT(w) : 640;
    pp_.BackBufferHeight = h > 0 ? UINT(h) : 480;
  }

  // Only A8R8G8B8 keeps alpha; any other requested format becomes X8R8G8B8.
  const D3DFORMAT bbFormat = pp_.BackBufferFormat == D3DFMT_A8R8G8B8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  Texture* bb = Texture::create(pp_.BackBufferWidth, pp_.BackBufferHeight, 1, D3DUSAGE_RENDERTARGET, bbFormat);
  if (!bb) {
    if (error) *error = "cannot create the back buffer";
    return D3DERR_NOTAVAILABLE;
  }
  Texture* depth = nullptr;
  if (pp_.EnableAutoDepthStencil) {
    // A format of 0 selects D24S8.
    const D3DFORMAT df = pp_.AutoDepthStencilFormat ? pp_.AutoDepthStencilFormat : D3DFMT_D24S8;
    depth = Texture::create(pp_.BackBufferWidth, pp_.BackBufferHeight, 1, D3DUSAGE_DEPTHSTENCIL, df);
    if (!depth) {
      bb->Release();
      if (error) *error = "cannot create the depth-stencil buffer";
      return D3DERR_NOTAVAILABLE;
    }
  }
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  backBuffer_ = bb;
  autoDepth_ = depth;
  return D3D_OK;
}

// On failure the old parameters come back and the old buffers stay bound. On success pp is written
// back with the values actually used, including sizes taken from the drawable.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  const D3DPRESENT_PARAMETERS old = pp_;
  pp_ = *pp;
  // Targets still bound keep their textures alive until they are replaced below.
  std::string error;
  if (FAILED(createBackBuffers(&error))) {
    pp_ = old;
    return D3DERR_NOTAVAILABLE;
  }
  // Targets 1 and up are unbound. Target 0 and the depth slot then take the new buffers, and
  // setRef releases the surfaces they held before.
  for (DWORD i = 1; i < DWORD(kMaxRenderTargets); ++i) SetRenderTarget(i, nullptr);
  SetRenderTarget(0, backBuffer_->surfaceAt(0, 0));
  SetDepthStencilSurface(autoDepth_ ? autoDepth_->surfaceAt(0, 0) : nullptr);
  ctx_->setSwapInterval(pp_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0
                        : pp_.PresentationInterval == D3DPRESENT_INTERVAL_TWO      ? 2
                                                                                    : 1);
  *pp = pp_;
  return D3D_OK;
}

// The context is made current so the releases below can delete GL objects. Each cached FVF
// declaration is released once, for the one reference the cache holds.
Device::~Device() {
  if (ctx_) {
    ctx_->makeCurrent();
    for (auto& t : targets_) setRef(t, static_cast<Surface*>(nullptr));
    setRef(depth_, static_cast<Surface*>(nullptr));
    for (auto& t : textures_) setRef(t, static_cast<BaseTexture*>(nullptr));
    for (auto& s : streams_) setRef(s.vb, static_cast<VertexBuffer*>(nullptr));
    setRef(indices_, static_cast<IndexBuffer*>(nullptr));
    setRef(decl_, static_cast<VertexDeclaration*>(nullptr));
    for (auto& fd : fvfDecls_) fd.second->Release();
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    if (ffProgram_) glDeleteProgram(ffProgram_);
    glDeleteSamplers(kMaxSamplers, samplers_);
    const GLuint fbos[] = {fbo_, readFbo_, blitFbo_};
    glDeleteFramebuffers(3, fbos);
    const GLuint bufs[] = {streamVbo_, streamIbo_, deviceUbo_};
    glDeleteBuffers(3, bufs);
    glDeleteVertexArrays(1, &vao_);
    ctx_->release();
    delete ctx_;
  }
}

bool Device::makeCurrent() { return ctx_ && ctx_->makeCurrent(); }
void Device::releaseCurrent() {
  if (ctx_) ctx_->release();
}
bool Device::hasWindow() const { return ctx_ && ctx_->hasWindow(); }

std::string Device::rendererString() const {
  // Needs a current context; a null string shows as '?'.
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  return std::string(r ? r : "?") + " | " + (v ? v : "?");
}

// ---------------------------------------------------------------- frame

HRESULT Device::BeginScene() { return D3D_OK; }
HRESULT Device::EndScene() { return D3D_OK; }

HRESULT Device::Present(const RECT*, const RECT*, void*, const void*) {
  // Pending state is flushed so the frame's last draws use it. A device without a window only
  // flushes GL's queue.
  flushState();
  if (!ctx_->hasWindow()) {
    glFlush();
    return D3D_OK;
  }
  int w = 0, h = 0;
  ctx_->drawableSize(&w, &h);
  attachSurface(readFbo_, GL_COLOR_ATTACHMENT0, backBuffer_->surfaceAt(0, 0));
  // The blit obeys the scissor test, so the test is turned off around the blit while Direct3D's
  // scissor test is on.
  if (rs_[D3DRS_SCISSORTESTENABLE]) glDisable(GL_SCISSOR_TEST);
  // Our back buffer keeps row 0 at the top; the window's row 0 is at the bottom.
  glBlitNamedFramebuffer(readFbo_, 0, 0, 0, GLint(pp_.BackBufferWidth), GLint(pp_.BackBufferHeight), 0, h, w, 0,
                         GL_COLOR_BUFFER_BIT, GL_LINEAR);
  if (rs_[D3DRS_SCISSORTESTENABLE]) glEnable(GL_SCISSOR_TEST);
  // ctx_->swap() may change the draw framebuffer binding, so fbo_ is bound again afterwards for
  // later draws.
  ctx_->swap();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  return D3D_OK;
}

// Clears the viewport, or each given rect intersected with it, through the scissor. Colour, depth
// and stencil write masks are opened for the clear and restored from Direct3D state at the end.
HRESULT Device::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  flushState();
  bindFramebuffer();
  float rgba[4];
  argbToFloats(color, rgba);
  const RECT vp = {static_cast<int32_t>(viewport_.X), static_cast<int32_t>(viewport_.Y), static_cast<int32_t>(viewport_.X + viewport_.Width),
                   static_cast<int32_t>(viewport_.Y + viewport_.Height)};
  glEnable(GL_SCISSOR_TEST);
  if (flags & D3DCLEAR_ZBUFFER) glDepthMask(GL_TRUE);
  if (flags & D3DCLEAR_STENCIL) glStencilMask(0xFF);
  // A count of 0 or null rects clears the whole viewport once.
  const DWORD n = (count && rects) ? count : 1;
  for (DWORD i = 0; i < n; ++i) {
    RECT r = vp;
    if (count && rects) {
      r.left = std::max(r.left, rects[i].left);
      r.top = std::max(r.top, rects[i].top);
      r.right = std::min(r.right, rects[i].right);
      r.bottom = std::min(r.bottom, rects[i].bottom);
      // Rects that miss the viewport are skipped.
      if (r.left >= r.right || r.top >= r.bottom) continue;
    }
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (flags & D3DCLEAR_TARGET) {
      for (int t = 0; t < kMaxRenderTargets; ++t) {
        if (!targets_[t]) continue;
        glColorMaski(GLuint(t), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearNamedFramebufferfv(fbo_, GL_COLOR, t, rgba);
      }
    }
    if (depth_) {
      // Depth and stencil are cleared together only when the surface has stencil. A stencil-only
      // request on a depth-only surface does nothing, and stencil values keep their low 8 bits.
      const bool hasStencil = depth_->container()->formatInfo().stencil;
      if ((flags & D3DCLEAR_ZBUFFER) && (flags & D3DCLEAR_STENCIL) && hasStencil)
        glClearNamedFramebufferfi(fbo_, GL_DEPTH_STENCIL, 0, z, GLint(stencil & 0xFF));
      else if (flags & D3DCLEAR_ZBUFFER)
        glClearNamedFramebufferfv(fbo_, GL_DEPTH, 0, &z);
      else if ((flags & D3DCLEAR_STENCIL) && hasStencil) {
        const GLint s = GLint(stencil & 0xFF);
        glClearNamedFramebufferiv(fbo_, GL_STENCIL, 0, &s);
      }
    }
  }
  // Put back the state the clear borrowed.
  applyRenderState(D3DRS_ZWRITEENABLE);
  applyRenderState(D3DRS_STENCILWRITEMASK);
  restoreClearState();
  return D3D_OK;
}

void Device::setViewportInternal(const D3DVIEWPORT9& vp) {
  // The viewport also sets the depth range and marks the device block, which carries viewport
  // values to shaders.
  viewport_ = vp;
  glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
  glDepthRangef(vp.MinZ, vp.MaxZ);
  deviceBlockDirty_ = true;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* vp) {
  // Zero-sized viewports are refused.
  if (!vp || vp->Width == 0 || vp->Height == 0) return D3DERR_INVALIDCALL;
  setViewportInternal(*vp);
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* vp) const {
  if (!vp) return D3DERR_INVALIDCALL;
  *vp = viewport_;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* r) {
  if (!r) return D3DERR_INVALIDCALL;
  // Stored so the clear and copy paths can restore it; GL's scissor rect is set at once, whatever
  // the scissor-test state.
  scissor_ = *r;
  glScissor(r->left, r->top, r->right - r->left, r->bottom - r->top);
  return D3D_OK;
}

// ---------------------------------------------------------------- resources

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL, Texture** out,
                              void*) {
  // Pool and shared handle are ignored.
  if (!out) return D3DERR_INVALIDCALL;
  *out = Texture::create(w, h, levels, usage, fmt);
  return *out ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT fmt, D3DPOOL, CubeTexture** out,
                                  void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = CubeTexture::create(edge, levels, usage, fmt);
  return *out ? D3D_OK : D3DERR_INVALIDCALL;
}

// Multisample, quality and lockable arguments are ignored; the surface is level 0 of a
// single-level target texture.
HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT fmt, DWORD, DWORD, BOOL, Surface** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  Texture* t = Texture::create(w, h, 1, D3DUSAGE_RENDERTARGET, fmt);
  if (!t) return D3DERR_INVALIDCALL;
  // The surface holds the only reference to its hidden texture.
  *out = t->surfaceAt(0, 0);
  return D3D_OK;
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT fmt, DWORD, DWORD, BOOL, Surface** out, void*) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Like CreateRenderTarget, except that the hidden texture is a depth-stencil texture.
  Texture* t = Texture::create(w, h, 1, D3DUSAGE_DEPTHSTENCIL, fmt);
  if (!t) return D3DERR_INVALIDCALL;
  *out = t->surfaceAt(0, 0);
  return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT bytes, DWORD usage, DWORD, D3DPOOL, VertexBuffer** out, void*) {
  if (!out || bytes == 0) return D3DERR_INVALIDCALL;
  *out = VertexBuffer::create(bytes, usage);
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT bytes, DWORD usage, D3DFORMAT fmt, D3DPOOL, IndexBuffer** out, void*) {
  // Only 16-bit and 32-bit index formats are accepted.
  if (!out || bytes == 0 || (fmt != D3DFMT_INDEX16 && fmt != D3DFMT_INDEX32)) return D3DERR_INVALIDCALL;
  *out = IndexBuffer::create(bytes, usage, fmt);
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = VertexDeclaration::create(elements);
  return *out ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------- targets

HRESULT Device::SetRenderTarget(DWORD index, Surface* s) {
  if (index >= DWORD(kMaxRenderTargets)) return D3DERR_INVALIDCALL;
  // Slot 0 can never be emptied, and only surfaces of render-target textures can be bound.
  if (index == 0 && !s) return D3DERR_INVALIDCALL;
  if (s && !(s->container()->getUsage() & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  setRef(targets_[index], s);
  // Attachments are rebuilt by bindFramebuffer() at the next draw or clear.
  fboDirty_ = true;
  if (index == 0) {
    // Direct3D resets the viewport and scissor to the new target's size.
    D3DVIEWPORT9 vp = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
    setViewportInternal(vp);
    const RECT r = {0, 0, static_cast<int32_t>(s->width()), static_cast<int32_t>(s->height())};
    // Going through SetScissorRect also records the rect that the restore paths use.
    SetScissorRect(&r);
  }
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, Surface** out) {
  if (!out || index >= DWORD(kMaxRenderTargets)) return D3DERR_INVALIDCALL;
  *out = targets_[index];
  // An empty slot gives NOTAVAILABLE and leaves out null.
  if (!*out) return D3DERR_NOTAVAILABLE;
  (*out)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(Surface* s) {
  // Only depth formats are accepted; null unbinds.
  if (s && !s->container()->formatInfo().depth) return D3DERR_INVALIDCALL;
  setRef(depth_, s);
  fboDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(Surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = depth_;
  if (!*out) return D3DERR_NOTAVAILABLE;
  (*out)->AddRef();
  return D3D_OK;
}

// Swap-chain, index and type arguments are ignored; the back buffer always gets a new reference.
HRESULT Device::GetBackBuffer(UINT, UINT, DWORD, Surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = backBuffer_->surfaceAt(0, 0);
  (*out)->AddRef();
  return D3D_OK;
}

// Takes one of three paths. A whole level-0 face of a texture without storage is deferred. Other
// non-target textures are cleared with glClearTexSubImage. Render targets are cleared through
// blitFbo_ under a scissor.
HRESULT Device::ColorFill(Surface* s, const RECT* r, D3DCOLOR color) {
  if (!s) return D3DERR_INVALIDCALL;
  const FormatInfo& fi = s->container()->formatInfo();
  if (fi.depth || fi.blockBytes) return D3DERR_INVALIDCALL;
  RECT rr = r ? *r : RECT{0, 0, static_cast<int32_t>(s->width()), static_cast<int32_t>(s->height())};
  // The rect is clipped to the surface; an empty result succeeds with nothing drawn.
  rr.left = std::max(rr.left, 0);
  rr.top = std::max(rr.top, 0);
  rr.right = std::min(rr.right, static_cast<int32_t>(s->width()));
  rr.bottom = std::min(rr.bottom, static_cast<int32_t>(s->height()));
  if (rr.left >= rr.right || rr.top >= rr.bottom) return D3D_OK;
  float rgba[4];
  argbToFloats(color, rgba);
  // A whole target filled before anything used it: the fill comes with its storage.
  const bool whole = rr.left == 0 && rr.top == 0 && UINT(rr.right) == s->width() && UINT(rr.bottom) == s->height();
  // deferFill() refuses once storage exists, and the GL paths below then run instead.
  if (whole && s->level() == 0 && s->container()->deferFill(s->face(), rgba)) return D3D_OK;
  // Non-target textures always have storage from creation, so glName() makes nothing here.
  if (!s->container()->isRenderable()) {
    glClearTexSubImage(s->container()->glName(), GLint(s->level()), rr.left, rr.top, GLint(s->face()),
                       rr.right - rr.left, rr.bottom - rr.top, 1, GL_RGBA, GL_FLOAT, rgba);
    return D3D_OK;
  }
  // A render target is filled by the GPU through a framebuffer: glClearTexSubImage falls back to a
  // synchronous CPU fill on Mesa and stalled the frame.
  flushState();
  attachSurface(blitFbo_, GL_COLOR_ATTACHMENT0, s);
  glEnable(GL_SCISSOR_TEST);
  glScissor(rr.left, rr.top, rr.right - rr.left, rr.bottom - rr.top);
  // Only attachment 0 is open here. restoreClearState() then puts back every target's write mask,
  // the recorded scissor rect and the scissor test.
  glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearNamedFramebufferfv(blitFbo_, GL_COLOR, 0, rgba);
  // Detached at once so blitFbo_ holds no texture afterwards.
  glNamedFramebufferTexture(blitFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
  restoreClearState();
  return D3D_OK;
}

// One colour per target, up to count. Empty slots skip their colour, and the clear stays within
// the viewport.
HRESULT Device::ClearRenderTargets(const D3DCOLOR* colors, DWORD count) {
  if (!colors) return D3DERR_INVALIDCALL;
  flushState();
  bindFramebuffer();
  glEnable(GL_SCISSOR_TEST);
  glScissor(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
  for (DWORD t = 0; t < count && t < DWORD(kMaxRenderTargets); ++t) {
    if (!targets_[t]) continue;
    float rgba[4];
    argbToFloats(colors[t], rgba);
    glColorMaski(GLuint(t), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearNamedFramebufferfv(fbo_, GL_COLOR, GLint(t), rgba);
  }
  restoreClearState();
  return D3D_OK;
}

// Reapplies the colour write mask of every target slot, the recorded scissor rect and the
// scissor-test state from Direct3D state, undoing what the clear paths changed.
void Device::restoreClearState() {
  for (int t = 0; t < kMaxRenderTargets; ++t)
    applyRenderState(t == 0 ? D3DRS_COLORWRITEENABLE : DWORD(D3DRS_COLORWRITEENABLE1 + t - 1));
  glScissor(scissor_.left, scissor_.top, scissor_.right - scissor_.left, scissor_.bottom - scissor_.top);
  applyRenderState(D3DRS_SCISSORTESTENABLE);
}

// Colour to colour or depth to depth, with no compressed formats. Rects default to whole surfaces
// and are blitted as given, scaling when their sizes differ. Depth copies always use nearest
// filtering and copy stencil only when both surfaces have it.
HRESULT Device::StretchRect(Surface* src, const RECT* srcRect, Surface* dst, const RECT* dstRect, DWORD filter) {
  if (!src || !dst) return D3DERR_INVALIDCALL;
  const FormatInfo& sf = src->container()->formatInfo();
  const FormatInfo& df = dst->container()->formatInfo();
  if (sf.depth != df.depth || sf.blockBytes || df.blockBytes) return D3DERR_INVALIDCALL;
  const RECT s = srcRect ? *srcRect : RECT{0, 0, static_cast<int32_t>(src->width()), static_cast<int32_t>(src->height())};
  const RECT d = dstRect ? *dstRect : RECT{0, 0, static_cast<int32_t>(dst->width()), static_cast<int32_t>(dst->height())};
  flushState();
  GLbitfield mask = GL_COLOR_BUFFER_BIT;
  if (sf.depth) {
    mask = GL_DEPTH_BUFFER_BIT | (sf.stencil && df.stencil ? GL_STENCIL_BUFFER_BIT : 0);
    attachSurface(readFbo_, depthAttachment(src), src);
    attachSurface(blitFbo_, depthAttachment(dst), dst);
  } else {
    attachSurface(readFbo_, GL_COLOR_ATTACHMENT0, src);
    attachSurface(blitFbo_, GL_COLOR_ATTACHMENT0, dst);
  }
  if (rs_[D3DRS_SCISSORTESTENABLE]) glDisable(GL_SCISSOR_TEST);
  glBlitNamedFramebuffer(readFbo_, blitFbo_, s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom,
                         mask, (filter == D3DTEXF_LINEAR && !sf.depth) ? GL_LINEAR : GL_NEAREST);
  if (rs_[D3DRS_SCISSORTESTENABLE]) glEnable(GL_SCISSOR_TEST);
  // Leave the helper framebuffers empty so no texture stays attached behind our back.
  if (sf.depth) {
    glNamedFramebufferTexture(readFbo_, depthAttachment(src), 0, 0);
    glNamedFramebufferTexture(blitFbo_, depthAttachment(dst), 0, 0);
  } else {
    glNamedFramebufferTexture(readFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
    glNamedFramebufferTexture(blitFbo_, GL_COLOR_ATTACHMENT0, 0, 0);
  }
  return D3D_OK;
}

// Rebuilds fbo_'s attachments only after a target or the depth surface changed. The combined
// depth-stencil attachment is cleared first, so a depth-only surface that replaces a depth-stencil
// one leaves no stencil attached.
void Device::bindFramebuffer() {
  if (!fboDirty_) return;
  fboDirty_ = false;
  GLenum bufs[kMaxRenderTargets];
  for (int i = 0; i < kMaxRenderTargets; ++i) {
    attachSurface(fbo_, GL_COLOR_ATTACHMENT0 + i, targets_[i]);
    // Empty slots are GL_NONE in the draw-buffer list, which keeps each slot's index equal to its
    // attachment number.
    bufs[i] = targets_[i] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
  }
  glNamedFramebufferDrawBuffers(fbo_, kMaxRenderTargets, bufs);
  glNamedFramebufferTexture(fbo_, GL_DEPTH_STENCIL_ATTACHMENT, 0, 0);
  if (depth_) attachSurface(fbo_, depthAttachment(depth_), depth_);
}

// ---------------------------------------------------------------- state

HRESULT Device::SetRenderState(DWORD state, DWORD value) {
  if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
  if (rs_[state] == value) return D3D_OK;
  rs_[state] = value;
  if (!rsPending_[state]) {
    rsPending_[state] = true;
    pendingRs_[pendingRsCount_++] = state;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderState(DWORD state, DWORD* value) const {
  if (state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = rs_[state];
  return D3D_OK;
}

// Pushes rs_[state] to GL and records it in appliedRs_. States that combine several values read
// all of them from rs_, so a change to any member reapplies the whole group.
void Device::applyRenderState(DWORD state) {
  const DWORD v = rs_[state];
  appliedRs_[state] = v;
  ++glStateChanges_;
  auto toggle = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  switch (state) {
    case D3DRS_ZENABLE: toggle(GL_DEPTH_TEST, v != D3DZB_FALSE); break;
    case D3DRS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case D3DRS_ZFUNC: glDepthFunc(glCompare(v)); break;
    case D3DRS_FILLMODE:
      glPolygonMode(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
      break;
    case D3DRS_CULLMODE:
      // glFrontFace(GL_CW) made clockwise faces the front faces, so Direct3D's CULL_CW culls
      // GL_FRONT and CULL_CCW culls GL_BACK; any other value turns culling off.
      toggle(GL_CULL_FACE, v == D3DCULL_CW || v == D3DCULL_CCW);
      glCullFace(v == D3DCULL_CW ? GL_FRONT : GL_BACK);
      break;
    case D3DRS_ALPHABLENDENABLE: toggle(GL_BLEND, v != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND:
    case D3DRS_SRCBLENDALPHA:
    case D3DRS_DESTBLENDALPHA:
    case D3DRS_SEPARATEALPHABLENDENABLE: {
      const bool sep = rs_[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
      glBlendFuncSeparate(glBlend(rs_[D3DRS_SRCBLEND]), glBlend(rs_[D3DRS_DESTBLEND]),
                          glBlend(sep ? rs_[D3DRS_SRCBLENDALPHA] : rs_[D3DRS_SRCBLEND]),
                          glBlend(sep ? rs_[D3DRS_DESTBLENDALPHA] : rs_[D3DRS_DESTBLEND]));
      // Switching separate alpha on or off also changes the alpha half of the blend equation.
      if (state == D3DRS_SEPARATEALPHABLENDENABLE) applyRenderState(D3DRS_BLENDOP);
      break;
    }
    case D3DRS_BLENDOP:
    case D3DRS_BLENDOPALPHA: {
      const bool sep = rs_[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
      glBlendEquationSeparate(toGlBlendOp(rs_[D3DRS_BLENDOP]),
                              toGlBlendOp(sep ? rs_[D3DRS_BLENDOPALPHA] : rs_[D3DRS_BLENDOP]));
      break;
    }
    case D3DRS_BLENDFACTOR: {
      float c[4];
      argbToFloats(v, c);
      glBlendColor(c[0], c[1], c[2], c[3]);
      break;
    }
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_ALPHAFUNC:
    // Alpha testing is done in shaders through the device block, so these states only mark the
    // block dirty.
    case D3DRS_ALPHAREF: deviceBlockDirty_ = true; break;
    case D3DRS_STENCILENABLE: toggle(GL_STENCIL_TEST, v != 0); break;
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_CCW_STENCILFUNC:
    case D3DRS_TWOSIDEDSTENCILMODE: {
      // Reference and mask keep their low 8 bits. Back faces use the CCW function only in
      // two-sided mode.
      const GLint ref = GLint(rs_[D3DRS_STENCILREF] & 0xFF);
      const GLuint mask = rs_[D3DRS_STENCILMASK] & 0xFF;
      const bool two = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
      glStencilFuncSeparate(GL_FRONT, glCompare(rs_[D3DRS_STENCILFUNC]), ref, mask);
      glStencilFuncSeparate(GL_BACK, glCompare(two ? rs_[D3DRS_CCW_STENCILFUNC] : rs_[D3DRS_STENCILFUNC]), ref,
                            mask);
      // A mode change also reselects the back-face operations.
      if (state == D3DRS_TWOSIDEDSTENCILMODE) applyRenderState(D3DRS_STENCILPASS);
      break;
    }
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    case D3DRS_CCW_STENCILFAIL:
    case D3DRS_CCW_STENCILZFAIL:
    case D3DRS_CCW_STENCILPASS: {
      const bool two = rs_[D3DRS_TWOSIDEDSTENCILMODE] != 0;
      glStencilOpSeparate(GL_FRONT, toGlStencilOp(rs_[D3DRS_STENCILFAIL]), toGlStencilOp(rs_[D3DRS_STENCILZFAIL]),
                          toGlStencilOp(rs_[D3DRS_STENCILPASS]));
      glStencilOpSeparate(GL_BACK, toGlStencilOp(rs_[two ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                          toGlStencilOp(rs_[two ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                          toGlStencilOp(rs_[two ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
      break;
    }
    case D3DRS_STENCILWRITEMASK: glStencilMask(v & 0xFF); break;
    case D3DRS_COLORWRITEENABLE:
    case D3DRS_COLORWRITEENABLE1:
    case D3DRS_COLORWRITEENABLE2:
    case D3DRS_COLORWRITEENABLE3: {
      const GLuint i = state == D3DRS_COLORWRITEENABLE ? 0 : GLuint(state - D3DRS_COLORWRITEENABLE1 + 1);
      // Bits 1, 2, 4 and 8 enable red, green, blue and alpha.
      glColorMaski(i, (v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
      break;
    }
    case D3DRS_SCISSORTESTENABLE: toggle(GL_SCISSOR_TEST, v != 0); break;
    case D3DRS_DEPTHBIAS:
    case D3DRS_SLOPESCALEDEPTHBIAS: {
      // Both values are float bits stored in DWORDs. Offset fill is on while either is nonzero; a
      // bias of 0.0001 becomes about 1678 GL units.
      const float bias = asFloat(rs_[D3DRS_DEPTHBIAS]), slope = asFloat(rs_[D3DRS_SLOPESCALEDEPTHBIAS]);
      toggle(GL_POLYGON_OFFSET_FILL, bias != 0.0f || slope != 0.0f);
      // Direct3D's bias is in depth units; GL's unit is one step of a 24-bit buffer.
      glPolygonOffset(slope, bias * 16777215.0f);
      break;
    }
    case D3DRS_SRGBWRITEENABLE: toggle(GL_FRAMEBUFFER_SRGB, v != 0); break;
    default: break;
  }
}

HRESULT Device::SetSamplerState(DWORD stage, DWORD type, DWORD value) {
  // A change sets its type's bit in the stage's mask and the stage's bit in pendingSsStages_;
  // flushState() walks both masks.
  if (stage >= DWORD(kMaxSamplers) || type == 0 || type >= D3DSAMP_COUNT) return D3DERR_INVALIDCALL;
  if (ss_[stage][type] == value) return D3D_OK;
  ss_[stage][type] = value;
  pendingSs_[stage] |= 1u << type;
  pendingSsStages_ |= 1u << stage;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD stage, DWORD type, DWORD* value) const {
  if (stage >= DWORD(kMaxSamplers) || type >= D3DSAMP_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = ss_[stage][type];
  return D3D_OK;
}

void Device::applySampler(DWORD stage, DWORD type) {
  const GLuint s = samplers_[stage];
  const DWORD* st = ss_[stage];
  appliedSs_[stage][type] = st[type];
  ++glStateChanges_;
  switch (type) {
    case D3DSAMP_ADDRESSU: glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(glAddress(st[type]))); break;
    case D3DSAMP_ADDRESSV: glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(glAddress(st[type]))); break;
    case D3DSAMP_ADDRESSW: glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(glAddress(st[type]))); break;
    case D3DSAMP_BORDERCOLOR: {
      float c[4];
      argbToFloats(st[type], c);
      glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, c);
      break;
    }
    case D3DSAMP_MAGFILTER:
      glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, st[type] == D3DTEXF_POINT ? GL_NEAREST : GL_LINEAR);
      break;
    case D3DSAMP_MINFILTER:
    case D3DSAMP_MIPFILTER:
    case D3DSAMP_MAXANISOTROPY: {
      // A MINFILTER of LINEAR or above, including anisotropic, counts as linear. MIPFILTER NONE
      // keeps a filter without mips, POINT picks the nearest level, and LINEAR or above blends two
      // levels.
      const bool linear = st[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
      GLint f = linear ? GL_LINEAR : GL_NEAREST;
      if (st[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        f = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
      else if (st[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
        f = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
      glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, f);
      // Anisotropy applies only with an anisotropic min filter and is clamped to 1..16: 0 gives 1,
      // and 32 gives 16.
      const DWORD aniso = st[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC ? std::max<DWORD>(1, st[D3DSAMP_MAXANISOTROPY]) : 1;
      glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, float(std::min<DWORD>(aniso, 16)));
      break;
    }
    case D3DSAMP_MIPMAPLODBIAS: glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, asFloat(st[type])); break;
    // Direct3D's most detailed allowed level becomes GL's minimum LOD.
    case D3DSAMP_MAXMIPLEVEL: glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(st[type])); break;
    default: break;
  }
}

HRESULT Device::SetTexture(DWORD stage, BaseTexture* t) {
  if (stage >= DWORD(kMaxSamplers)) return D3DERR_INVALIDCALL;
  // Setting the same pointer again does nothing; otherwise the unit is rebound at the next
  // flushState().
  if (textures_[stage] == t) return D3D_OK;
  setRef(textures_[stage], t);
  pendingTextures_ |= 1u << stage;
  return D3D_OK;
}

HRESULT Device::GetTexture(DWORD stage, BaseTexture** out) {
  if (stage >= DWORD(kMaxSamplers) || !out) return D3DERR_INVALIDCALL;
  *out = textures_[stage];
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

HRESULT Device::SetTransform(DWORD which, const D3DMATRIX* m) {
  if (!m) return D3DERR_INVALIDCALL;
  switch (which) {
    case D3DTS_WORLD: world_ = *m; break;
    case D3DTS_VIEW: view_ = *m; break;
    case D3DTS_PROJECTION: proj_ = *m; break;
    // Other transform types are accepted and ignored; the product is uploaded at the next
    // fixed-function draw.
    default: return D3D_OK;
  }
  transformsDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetTransform(DWORD which, D3DMATRIX* m) const {
  if (!m) return D3DERR_INVALIDCALL;
  switch (which) {
    case D3DTS_WORLD: *m = world_; break;
    case D3DTS_VIEW: *m = view_; break;
    case D3DTS_PROJECTION: *m = proj_; break;
    // Types that are not stored read back as identity.
    default: identity(*m); break;
  }
  return D3D_OK;
}

// ---------------------------------------------------------------- vertex input

HRESULT Device::SetVertexDeclaration(VertexDeclaration* d) {
  // Leaving FVF mode always goes through, even with the same declaration, because fvf_ must return
  // to 0.
  if (decl_ == d && fvf_ == 0) return D3D_OK;
  setRef(decl_, d);
  fvf_ = 0;
  layoutDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(VertexDeclaration** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = fvf_ ? nullptr : decl_;
  if (*out) (*out)->AddRef();
  return D3D_OK;
}

// Linear cache with one declaration per FVF. Each is created once and keeps its reference until
// the device ends; a failed conversion is not cached.
VertexDeclaration* Device::declForFVF(DWORD fvf) {
  for (auto& fd : fvfDecls_)
    if (fd.first == fvf) return fd.second;
  VertexDeclaration* d = VertexDeclaration::fromFVF(fvf);
  if (d) fvfDecls_.emplace_back(fvf, d);
  return d;
}

HRESULT Device::SetFVF(DWORD fvf) {
  // Setting the same nonzero FVF again does nothing.
  if (fvf_ == fvf && fvf) return D3D_OK;
  VertexDeclaration* d = declForFVF(fvf);
  if (!d) return D3DERR_INVALIDCALL;
  setRef(decl_, d);
  fvf_ = fvf;
  layoutDirty_ = true;
  return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* fvf) const {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = fvf_;
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, VertexBuffer* vb, UINT offset, UINT stride) {
  if (stream >= UINT(kMaxStreams)) return D3DERR_INVALIDCALL;
  Stream& s = streams_[stream];
  if (s.vb == vb && s.offset == offset && s.stride == stride) return D3D_OK;
  setRef(s.vb, vb);
  s.offset = offset;
  s.stride = stride;
  // Buffers, offsets and strides reach the VAO at the next draw.
  streamsDirty_ = true;
  return D3D_OK;
}

HRESULT Device::SetStreamSourceFreq(UINT stream, UINT setting) {
  if (stream >= UINT(kMaxStreams)) return D3DERR_INVALIDCALL;
  if (streams_[stream].freq == setting) return D3D_OK;
  streams_[stream].freq = setting;
  streamsDirty_ = true;
  return D3D_OK;
}

HRESULT Device::SetIndices(IndexBuffer* ib) {
  if (indices_ == ib) return D3D_OK;
  setRef(indices_, ib);
  // The element buffer is set on the VAO at once, not at draw time.
  glVertexArrayElementBuffer(vao_, ib ? ib->glName() : 0);
  return D3D_OK;
}

// Maps each element's usage to an attribute location, sets its format and binds it to the
// element's stream. Then exactly the used locations are enabled; elements with an unknown usage or
// type are left out, and their locations read the current generic attribute value.
void Device::applyInputLayout() {
  layoutDirty_ = false;
  bool used[16] = {};
  if (decl_) {
    for (const D3DVERTEXELEMENT9& e : decl_->elements()) {
      const int loc = VertexDeclaration::attributeLocation(e.Usage, e.UsageIndex);
      if (loc < 0) continue;
      used[loc] = true;
      const GLuint l = GLuint(loc);
      switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: glVertexArrayAttribFormat(vao_, l, 1, GL_FLOAT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_FLOAT2: glVertexArrayAttribFormat(vao_, l, 2, GL_FLOAT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_FLOAT3: glVertexArrayAttribFormat(vao_, l, 3, GL_FLOAT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_FLOAT4: glVertexArrayAttribFormat(vao_, l, 4, GL_FLOAT, GL_FALSE, e.Offset); break;
        // D3DCOLOR is stored as BGRA bytes; a size of GL_BGRA reorders them to RGBA and normalises
        // them.
        case D3DDECLTYPE_D3DCOLOR: glVertexArrayAttribFormat(vao_, l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_UBYTE4: glVertexArrayAttribFormat(vao_, l, 4, GL_UNSIGNED_BYTE, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_UBYTE4N: glVertexArrayAttribFormat(vao_, l, 4, GL_UNSIGNED_BYTE, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_SHORT2: glVertexArrayAttribFormat(vao_, l, 2, GL_SHORT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_SHORT4: glVertexArrayAttribFormat(vao_, l, 4, GL_SHORT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_SHORT2N: glVertexArrayAttribFormat(vao_, l, 2, GL_SHORT, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_SHORT4N: glVertexArrayAttribFormat(vao_, l, 4, GL_SHORT, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_USHORT2N: glVertexArrayAttribFormat(vao_, l, 2, GL_UNSIGNED_SHORT, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_USHORT4N: glVertexArrayAttribFormat(vao_, l, 4, GL_UNSIGNED_SHORT, GL_TRUE, e.Offset); break;
        case D3DDECLTYPE_FLOAT16_2: glVertexArrayAttribFormat(vao_, l, 2, GL_HALF_FLOAT, GL_FALSE, e.Offset); break;
        case D3DDECLTYPE_FLOAT16_4: glVertexArrayAttribFormat(vao_, l, 4, GL_HALF_FLOAT, GL_FALSE, e.Offset); break;
        default: used[loc] = false; continue;
      }
      // The binding index is the stream number, and applyStreams() binds buffers to the same
      // indices.
      glVertexArrayAttribBinding(vao_, l, e.Stream);
    }
  }
  for (GLuint l = 0; l < 16; ++l) used[l] ? glEnableVertexArrayAttrib(vao_, l) : glDisableVertexArrayAttrib(vao_, l);
}

void Device::applyStreams() {
  streamsDirty_ = false;
  for (int i = 0; i < kMaxStreams; ++i) {
    const Stream& s = streams_[i];
    glVertexArrayVertexBuffer(vao_, GLuint(i), s.vb ? s.vb->glName() : 0, s.offset, GLsizei(s.stride));
    // Instance-data streams advance once per instance, using the low 30 bits as the divisor; the
    // top two bits are flags. Other streams advance per vertex.
    const GLuint divisor = (s.freq & D3DSTREAMSOURCE_INSTANCEDATA) ? (s.freq & 0x3FFFFFFFu) : 0;
    glVertexArrayBindingDivisor(vao_, GLuint(i), divisor);
  }
}

// Writes 12 floats: the reciprocal viewport size with y negated, the size, the viewport origin,
// then the alpha-test enable, the alpha function, and the reference scaled to 0..1 (128 gives
// 0.502).
void Device::updateDeviceBlock() {
  deviceBlockDirty_ = false;
  const float w = float(viewport_.Width), h = float(viewport_.Height);
  // Half a pixel right and down puts Direct3D's integer pixel centres where GL samples,
  // so texel centres land exactly on pixel centres as the game's passes expect.
  const float data[12] = {
      1.0f / w, -1.0f / h, w, h,
      float(viewport_.X), float(viewport_.Y), 0.0f, 0.0f,           // origin
      rs_[D3DRS_ALPHATESTENABLE] ? 1.0f : 0.0f, float(rs_[D3DRS_ALPHAFUNC]),
      float(rs_[D3DRS_ALPHAREF] & 0xFF) / 255.0f, 0.0f,
  };
  // Fresh storage each time (the draws queued so far keep the old block), so the update
  // does not wait for them.
  glNamedBufferData(deviceUbo_, sizeof data, nullptr, GL_DYNAMIC_DRAW);
  glNamedBufferSubData(deviceUbo_, 0, sizeof data, data);
}

void Device::uploadFixedFunction() {
  // WVP is world * view * proj in Direct3D's row-vector order, recomputed only after a transform
  // changed.
  if (transformsDirty_) {
    transformsDirty_ = false;
    D3DMATRIX wv, wvp;
    multiply(world_, view_, wv);
    multiply(wv, proj_, wvp);
    // Transposed upload: GLSL then sees Direct3D's matrix and multiplies row vectors.
    glProgramUniformMatrix4fv(ffProgram_, ffWvp_, 1, GL_TRUE, &wvp._11);
  }
  // Bit 1 is set when unit 0 holds a 2D texture and bit 2 when the first element is POSITIONT; the
  // uniform is sent only when the bits change.
  int flags = textures_[0] && textures_[0]->GetType() == D3DRTYPE_TEXTURE ? 1 : 0;
  if (decl_ && !decl_->elements().empty() && decl_->elements()[0].Usage == D3DDECLUSAGE_POSITIONT) flags |= 2;
  if (flags != ffFlagsValue_) {
    ffFlagsValue_ = flags;
    glProgramUniform1i(ffProgram_, ffFlags_, flags);
  }
}

// 0 selects the fixed-function program at the next flush.
void Device::setProgram(unsigned glProgram) { program_ = glProgram; }

// Applies the queued render states that still differ from GL, then changed sampler states, then
// texture units, then the program. A state set and then set back before a flush leaves the queue
// without any GL work.
void Device::flushState() {
  for (unsigned i = 0; i < pendingRsCount_; ++i) {
    const DWORD state = pendingRs_[i];
    rsPending_[state] = false;
    if (rs_[state] != appliedRs_[state]) applyRenderState(state);
  }
  pendingRsCount_ = 0;
  for (uint32_t stages = pendingSsStages_; stages != 0; stages &= stages - 1) {
    // ctz picks the lowest set bit, and x &= x - 1 clears it for the next round.
    const DWORD stage = DWORD(__builtin_ctz(stages));
    for (uint32_t types = pendingSs_[stage]; types != 0; types &= types - 1) {
      const DWORD type = DWORD(__builtin_ctz(types));
      if (ss_[stage][type] != appliedSs_[stage][type]) applySampler(stage, type);
    }
    pendingSs_[stage] = 0;
  }
  pendingSsStages_ = 0;
  const uint64_t deletions = BaseTexture::deletionCount();
  uint32_t unknown = 0;
  if (deletions != boundDeletions_) {
    // A texture a unit held may be gone, its address or GL name taken by a newer one: every unit
    // that held something is bound anew.
    boundDeletions_ = deletions;
    for (int t = 0; t < kMaxSamplers; ++t)
      if (boundTextures_[t]) unknown |= 1u << t;
  }
  for (uint32_t stages = pendingTextures_ | unknown; stages != 0; stages &= stages - 1) {
    const int stage = __builtin_ctz(stages);
    const BaseTexture* t = textures_[stage];
    // A unit is skipped when it already holds the pointer and no deletion has made that pointer
    // doubtful.
    if (t == boundTextures_[stage] && (unknown & (1u << stage)) == 0) continue;
    boundTextures_[stage] = t;
    // glName() may make a target's storage here, when the target is first sampled.
    glBindTextureUnit(GLuint(stage), t ? t->glName() : 0);
    ++glStateChanges_;
  }
  pendingTextures_ = 0;
  // 0 means the fixed-function program.
  const unsigned program = program_ ? program_ : ffProgram_;
  if (program != boundProgram_) {
    boundProgram_ = program;
    glUseProgram(program);
    ++glStateChanges_;
  }
}

// For use after other code has used the context. It rebinds the framebuffer, VAO and program,
// unbinds every texture unit and queues all units so the next flush binds the device's textures
// again, then restores the viewport and the depth test.
void Device::restoreGlBindings() {
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
  glBindVertexArray(vao_);
  boundProgram_ = program_ ? program_ : ffProgram_;
  glUseProgram(boundProgram_);
  // Code outside may have bound its own textures: every unit is bound again at the next draw.
  for (int t = 0; t < kMaxSamplers; ++t) boundTextures_[t] = nullptr;
  for (int t = 0; t < kMaxSamplers; ++t) glBindTextureUnit(GLuint(t), 0);
  pendingTextures_ = (1u << kMaxSamplers) - 1;
  glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
  applyRenderState(D3DRS_ZENABLE);
}

// Each stage below runs only when it has work; the fixed-function uniforms are sent only while no
// program is set.
void Device::prepareDraw() {
  flushState();
  bindFramebuffer();
  if (deviceBlockDirty_) updateDeviceBlock();
  if (!program_) uploadFixedFunction();
  if (layoutDirty_) applyInputLayout();
  if (streamsDirty_) applyStreams();
}

// Writes at the current head without moving it; the caller reads the head afterwards as the data's
// offset, then advances it. The buffer is chosen by which head's address is passed.
void Device::uploadStreaming(const void* data, size_t bytes, size_t* offset) {
  const bool vertices = offset == &streamVboHead_;
  const GLuint buf = vertices ? streamVbo_ : streamIbo_;
  const size_t cap = vertices ? kStreamVboBytes : kStreamIboBytes;
  size_t& head = *offset;
  if (head + bytes > cap) {
    // Start over in fresh storage rather than overwrite data a pending draw may still read:
    // re-specifying the store orphans the old one, which the pending draws keep.
    // (glInvalidateBufferData may do nothing, and Mesa's llvmpipe ignores it.)
    glNamedBufferData(buf, GLsizeiptr(cap), nullptr, GL_STREAM_DRAW);
    head = 0;
  }
  // Draws only read what lies before the head, so the bytes from it on are free: writing
  // them unsynchronised spares a wait for every queued draw (a plain glNamedBufferSubData
  // on a buffer in use makes llvmpipe finish the frame so far before it returns).
  void* to = glMapNamedBufferRange(buf, GLintptr(head), GLsizeiptr(bytes),
                                   GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  // If mapping fails, the data is uploaded the ordinary way at the same offset.
  if (to == nullptr) {
    glNamedBufferSubData(buf, GLintptr(head), GLsizeiptr(bytes), data);
    return;
  }
  std::memcpy(to, data, bytes);
  glUnmapNamedBuffer(buf);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primCount) {
  const UINT n = vertexCount(type, primCount);
  if (!n) return D3DERR_INVALIDCALL;
  prepareDraw();
  glDrawArrays(glPrimitive(type), GLint(startVertex), GLsizei(n));
  ++draws_;
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                     UINT primCount) {
  const UINT n = vertexCount(type, primCount);
  if (!n || !indices_) return D3DERR_INVALIDCALL;
  prepareDraw();
  const bool i32 = indices_->format() == D3DFMT_INDEX32;
  const size_t isz = i32 ? 4 : 2;
  // The index range must lie inside the index buffer: 100 16-bit indices starting at index 50 need
  // 300 bytes.
  if (size_t(startIndex + n) * isz > indices_->size()) return D3DERR_INVALIDCALL;
  const void* off = reinterpret_cast<const void*>(size_t(startIndex) * isz);
  const UINT f0 = streams_[0].freq;
  // With indexed-data frequency on stream 0, its low 30 bits give the instance count.
  if (f0 & D3DSTREAMSOURCE_INDEXEDDATA) {
    glDrawElementsInstancedBaseVertex(glPrimitive(type), GLsizei(n), i32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, off,
                                      GLsizei(f0 & 0x3FFFFFFFu), baseVertex);
  } else {
    glDrawElementsBaseVertex(glPrimitive(type), GLsizei(n), i32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, off,
                             baseVertex);
  }
  ++draws_;
  return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primCount, const void* vertices, UINT stride) {
  const UINT n = vertexCount(type, primCount);
  if (!n || !vertices || !stride) return D3DERR_INVALIDCALL;
  uploadStreaming(vertices, size_t(n) * stride, &streamVboHead_);
  const size_t at = streamVboHead_;
  // The head moves past the data rounded up to 256 bytes, so the next upload starts aligned: 100
  // vertices of 24 bytes (2400) advance it by 2560.
  streamVboHead_ += (size_t(n) * stride + 255) & ~size_t(255);
  // Direct3D leaves stream 0 unbound after a user-memory draw.
  setRef(streams_[0].vb, static_cast<VertexBuffer*>(nullptr));
  streams_[0].offset = 0;
  streams_[0].stride = stride;
  prepareDraw();
  // Binding 0 points straight at the streamed copy. streamsDirty_ makes the next draw restore the
  // recorded stream bindings.
  glVertexArrayVertexBuffer(vao_, 0, streamVbo_, GLintptr(at), GLsizei(stride));
  glVertexArrayBindingDivisor(vao_, 0, 0);
  glDrawArrays(glPrimitive(type), 0, GLsizei(n));
  streamsDirty_ = true;
  ++draws_;
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primCount,
                                       const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                       UINT stride) {
  const UINT n = vertexCount(type, primCount);
  if (!n || !indices || !vertices || !stride || (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  const size_t isz = indexFormat == D3DFMT_INDEX32 ? 4 : 2;
  // Vertices from 0 up to minIndex + numVertices are uploaded, because the indices count from the
  // start of the copy.
  const size_t vbytes = size_t(minIndex + numVertices) * stride;
  uploadStreaming(vertices, vbytes, &streamVboHead_);
  const size_t vat = streamVboHead_;
  streamVboHead_ += (vbytes + 255) & ~size_t(255);
  uploadStreaming(indices, size_t(n) * isz, &streamIboHead_);
  const size_t iat = streamIboHead_;
  streamIboHead_ += (size_t(n) * isz + 255) & ~size_t(255);
  setRef(streams_[0].vb, static_cast<VertexBuffer*>(nullptr));
  streams_[0].stride = stride;
  // Like stream 0, the index slot is left empty after a user-memory draw.
  setRef(indices_, static_cast<IndexBuffer*>(nullptr));
  prepareDraw();
  glVertexArrayVertexBuffer(vao_, 0, streamVbo_, GLintptr(vat), GLsizei(stride));
  glVertexArrayBindingDivisor(vao_, 0, 0);
  glVertexArrayElementBuffer(vao_, streamIbo_);
  glDrawElements(glPrimitive(type), GLsizei(n), isz == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                 reinterpret_cast<const void*>(iat));
  // The element buffer is cleared so the VAO matches the empty index slot.
  glVertexArrayElementBuffer(vao_, 0);
  streamsDirty_ = true;
  ++draws_;
  return D3D_OK;
}

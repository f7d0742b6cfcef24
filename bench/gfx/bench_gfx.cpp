// How much the device and effect layers cost per draw compared with plain GL,
// and how long the reference full-screen 16-tap pass (bench/common/SixteenTapPass.h)
// takes at 1280x720 on this machine.
//
//   build-*/bench/gfx/bench_gfx
//
// EffectDraws and RawGlDraws issue the same draws (a 36-index cube into a 64x64
// target, a new "world" matrix each draw); EffectVsRawGl times both in turn and
// reports their ratio.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/SixteenTapPass.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/GlProgram.h"
#include "platform/d3d9/ShaderPrelude.h"
#include "platform/effect/EffectFactory.h"

namespace {

// The number of draws per iteration, and also the number of world matrices. Items processed =
// iterations × 1000, so the report shows draws per second.
constexpr int kDrawsPerIteration = 1000;

// The vertex shader multiplies the position as a row vector by world, then by view_proj. Depth
// testing is off, so draw order alone decides the pixels.
const char* kEffect = R"(
[common]
uniform mat4 world;
uniform mat4 view_proj;
uniform sampler2D texture_diffuse;
[sampler texture_diffuse]
MinFilter = LINEAR
MagFilter = LINEAR
[vertex vs_mesh]
layout(location = POSITION0) in vec3 p;
void main() { gl_Position = vec4(p, 1.0) * world * view_proj; }
[fragment fs_mesh]
void main() { oColor0 = vec4(1.0, 0.5, 0.25, 1.0); }
[technique tech_mesh]
pass p0
  vertex = vs_mesh
  fragment = fs_mesh
  ZEnable = FALSE
)";

// Both paths share the vertex buffer, index buffer and target texture. Only the program, vertex
// array and framebuffer are separate GL objects.
struct Scene {
  Device* dev = nullptr;
  Effect* fx = nullptr;
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  VertexDeclaration* decl = nullptr;
  Texture* target = nullptr;
  D3DXHANDLE world = nullptr, viewProj = nullptr;
  unsigned rawProgram = 0, rawVao = 0, rawFbo = 0;
  int rawWorld = -1;
  std::vector<D3DXMATRIX> worlds;
};

// Built once on the first call, since a set dev marks it ready, and reused by every benchmark. Any
// failure ends the process.
Scene& scene() {
  static Scene s;
  if (s.dev) return s;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 64;
  pp.BackBufferHeight = 64;
  std::string err;
  if (FAILED(Device::CreateHeadless(pp, &s.dev, &err))) {
    std::fprintf(stderr, "no device: %s\n", err.c_str());
    std::exit(1);
  }
  const std::string path = "/tmp/nerith_bench_gfx.fx";
  std::ofstream(path) << kEffect;
  TextBuffer* errors = nullptr;
  if (FAILED(EffectFactory::createFromFile(s.dev, path, &s.fx, &errors))) {
    std::fprintf(stderr, "%s\n", static_cast<const char*>(errors->GetBufferPointer()));
    std::exit(1);
  }
  std::remove(path.c_str());
  const float cube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                            {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  const uint16_t idx[36] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                            3, 2, 6, 3, 6, 7, 1, 5, 6, 1, 6, 2, 0, 3, 7, 0, 7, 4};
  s.dev->CreateVertexBuffer(sizeof cube, 0, 0, D3DPOOL_DEFAULT, &s.vb);
  s.dev->CreateIndexBuffer(sizeof idx, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &s.ib);
  void* p;
  s.vb->Lock(0, 0, &p, 0);
  std::memcpy(p, cube, sizeof cube);
  s.vb->Unlock();
  s.ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx, sizeof idx);
  s.ib->Unlock();
  // A single FLOAT3 position at offset 0, matching the 12-byte stride used by both paths.
  const D3DVERTEXELEMENT9 el[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  s.dev->CreateVertexDeclaration(el, &s.decl);
  s.dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &s.target);
  s.world = s.fx->GetParameterByName(nullptr, "world");
  s.viewProj = s.fx->GetParameterByName(nullptr, "view_proj");
  // Scale 0.1, with a translation running from (−0.8, 0.5, 0.5) towards (0.8, −0.5, 0.5). For
  // example, i = 500 gives t = 0.5 and places the cube at (0, 0, 0.5).
  for (int i = 0; i < kDrawsPerIteration; ++i) {
    const float t = float(i) / kDrawsPerIteration;
    s.worlds.push_back(D3DXMATRIX(0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.1f, 0, t * 1.6f - 0.8f, 0.5f - t, 0.5f, 1));
  }
  // view_proj stays the identity, so world alone places the cube in clip space.
  const D3DXMATRIX id(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  s.fx->SetMatrix(s.viewProj, &id);

  // The same draws written straight against GL.
  std::string log;
  const char* vs = "layout(location = POSITION0) in vec3 p;\nuniform mat4 world;\n"
                   "void main() { gl_Position = vec4(p, 1.0) * world; }\n";
  const char* fs = "void main() { oColor0 = vec4(1.0, 0.5, 0.25, 1.0); }\n";
  // Built through the same ShaderPrelude as the effect's shaders, so POSITION0 and oColor0 resolve
  // as they do there.
  s.rawProgram = GlProgram::link(ShaderPrelude::build(ShaderPrelude::Vertex, "", 1, vs, 1),
                                 ShaderPrelude::build(ShaderPrelude::Fragment, "", 1, fs, 1), &log);
  s.rawWorld = glGetUniformLocation(s.rawProgram, "world");
  glCreateVertexArrays(1, &s.rawVao);
  // The vertex array reads the device's own buffers by GL name with the same 12-byte stride, so
  // both paths draw identical data.
  glVertexArrayVertexBuffer(s.rawVao, 0, s.vb->glName(), 0, 12);
  glVertexArrayElementBuffer(s.rawVao, s.ib->glName());
  glEnableVertexArrayAttrib(s.rawVao, 0);
  glVertexArrayAttribFormat(s.rawVao, 0, 3, GL_FLOAT, GL_FALSE, 0);
  glVertexArrayAttribBinding(s.rawVao, 0, 0);
  glCreateFramebuffers(1, &s.rawFbo);
  glNamedFramebufferTexture(s.rawFbo, GL_COLOR_ATTACHMENT0, s.target->glName(), 0);
  return s;
}

// One Begin/BeginPass for all 1000 draws. Each draw sets world and commits it, then draws 8
// vertices as 12 triangles (36 indices). glFinish makes each iteration include the device
// finishing.
void effectDraws(Scene& s) {
  Surface* rt = s.target->surfaceAt(0, 0);
  s.dev->SetRenderTarget(0, rt);
  s.dev->SetVertexDeclaration(s.decl);
  s.dev->SetStreamSource(0, s.vb, 0, 12);
  s.dev->SetIndices(s.ib);
  s.fx->SetTechnique("tech_mesh");
  UINT passes = 0;
  s.fx->Begin(&passes, 0);
  s.fx->BeginPass(0);
  for (const D3DXMATRIX& w : s.worlds) {
    s.fx->SetMatrix(s.world, &w);
    s.fx->CommitChanges();
    s.dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12);
  }
  s.fx->EndPass();
  s.fx->End();
  glFinish();
}

void rawDraws(Scene& s) {
  // A fixed view_proj of identity, so "world" alone places the cube, as above.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.rawFbo);
  glViewport(0, 0, 64, 64);
  glDisable(GL_DEPTH_TEST);
  glUseProgram(s.rawProgram);
  glBindVertexArray(s.rawVao);
  for (const D3DXMATRIX& w : s.worlds) {
    // _11 is the first of the matrix's 16 floats; GL_TRUE transposes them on upload.
    glUniformMatrix4fv(s.rawWorld, 1, GL_TRUE, &w._11);
    glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
  }
  glFinish();
  // Called after the raw GL binds, since EffectVsRawGl runs the effect path right after this one.
  s.dev->restoreGlBindings();
}

void EffectDraws(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) effectDraws(s);
  state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
}
BENCHMARK(EffectDraws)->Unit(benchmark::kMillisecond);

void RawGlDraws(benchmark::State& state) {
  Scene& s = scene();
  for (auto _ : state) rawDraws(s);
  state.SetItemsProcessed(state.iterations() * kDrawsPerIteration);
}
BENCHMARK(RawGlDraws)->Unit(benchmark::kMillisecond);

// Each path is timed by its own clock within the same iteration, and the times are summed. The
// ratio is effect over raw: 3 s against 1.5 s gives 2.0. It is 0 when no raw time was recorded.
void EffectVsRawGl(benchmark::State& state) {
  Scene& s = scene();
  double effectSeconds = 0, rawSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    effectDraws(s);
    auto t1 = std::chrono::steady_clock::now();
    rawDraws(s);
    auto t2 = std::chrono::steady_clock::now();
    effectSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio"] = rawSeconds > 0 ? effectSeconds / rawSeconds : 0;
}
BENCHMARK(EffectVsRawGl)->Unit(benchmark::kMillisecond);

void FullScreenPass1280x720(benchmark::State& state) {
  // Opened once per process on the shared device. If it fails, every later run of this benchmark
  // skips with the error.
  static benchpass::SixteenTapPass pass;
  static const bool ready = pass.open(scene().dev);
  if (!ready) {
    state.SkipWithError("the 16-tap pass did not compile");
    return;
  }
  for (auto _ : state) {
    // Each iteration draws and then waits, so the time includes the device finishing the pass.
    pass.draw();
    pass.finish();
  }
}
BENCHMARK(FullScreenPass1280x720)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

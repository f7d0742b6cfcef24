// One full deferred frame at 1280 x 720 offscreen: G-buffer pass of a simple
// scene (ground and a grid of boxes), ambient, 16 point lights and a sun, the
// lit image drawn to the back buffer, and a one-pixel read-back so the driver
// has finished the frame. Reports the median per frame and the threads the
// process runs (llvmpipe renders on its own threads; LP_NUM_THREADS sets them).
//   SDL_VIDEODRIVER=offscreen ./bench_deferred_frame --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <dirent.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/IRenderFrameHost.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render_deferred/PlainGBufferTechnique.h"

namespace {

// The size is used three times: the headless back buffer, the G-buffer passed to init, and the
// resolution written into Config. The camera's aspect ratio is 1280 / 720 ≈ 1.78.
constexpr UINT kWidth = 1280, kHeight = 720;

// Position, then normal, six floats (24 bytes). This is the layout D3DFVF_XYZ | D3DFVF_NORMAL
// describes, and the stride DrawPrimitiveUP is given.
struct Vertex {
  float x, y, z, nx, ny, nz;
};

// Appends 36 vertices (six faces of two triangles) of an axis-aligned cube centred on (cx, cy, cz)
// with half-size h. For each face normal f, a and b are f's components rotated, which gives the
// face's two in-plane axes.
void addBox(std::vector<Vertex>& v, float cx, float cy, float cz, float h) {
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    const float a[3] = {f[1], f[2], f[0]}, b[3] = {f[2], f[0], f[1]};
    float p[4][3];
    for (int i = 0; i < 4; ++i) {
      const float s = (i & 1) ? 1.0f : -1.0f, t = (i & 2) ? 1.0f : -1.0f;
      // Corner i takes s and t of ±1 from its two low bits, at centre + (f + a·s + b·t)·h. For f =
      // (1,0,0), a = (0,0,1) and b = (0,1,0), so corner 0 (s = t = −1) lands at centre + (h, −h,
      // −h).
      for (int k = 0; k < 3; ++k) p[i][k] = (k == 0 ? cx : k == 1 ? cy : cz) + (f[k] + a[k] * s + b[k] * t) * h;
    }
    // Corners 0,1,2 and 2,1,3 are the quad's two triangles. Every vertex carries the face normal,
    // so each face is flat.
    for (int i : {0, 1, 2, 2, 1, 3}) v.push_back({p[i][0], p[i][1], p[i][2], f[0], f[1], f[2]});
  }
}

// The frame host a game frame would be: camera, effect, and one static stage.
class BenchHost : public IRenderFrameHost {
 public:
  // Returns false, with a message on stderr, if the device or the effect cannot be made. The
  // effect is the lighting shader's text followed by the test G-buffer technique. That text goes
  // through a temporary file because createFromFile takes a path.
  bool open() {
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kWidth;
    pp.BackBufferHeight = kHeight;
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    std::string err;
    if (FAILED(Device::CreateHeadless(pp, &dev_, &err))) {
      std::fprintf(stderr, "bench_deferred_frame: no device: %s\n", err.c_str());
      return false;
    }
    // The path is relative, which is why the bench must start in the repository root.
    std::ifstream in("data/shaders/ingame/deferred_lighting.fx");
    if (!in) {
      std::fprintf(stderr, "bench_deferred_frame: run from the repository root\n");
      return false;
    }
    std::stringstream text;
    text << in.rdbuf() << deferredtest::kPlainGBufferTechnique;
    // The suffix length of 3 keeps ".fx" after the six X's that mkstemps replaces. The descriptor
    // is closed at once, and the file is written again by name.
    char name[] = "/tmp/nerith_bench_deferred_XXXXXX.fx";
    const int fd = mkstemps(name, 3);
    if (fd >= 0) close(fd);
    std::ofstream(name) << text.str();
    TextBuffer* errors = nullptr;
    const HRESULT hr = EffectFactory::createFromFile(dev_, name, &fx_, &errors);
    // The temporary file is removed whether or not the effect compiled.
    std::remove(name);
    if (FAILED(hr)) {
      std::fprintf(stderr, "%s\n", errors ? static_cast<const char*>(errors->GetBufferPointer()) : "effect failed");
      return false;
    }
    if (errors) errors->Release();
    cameraEntity_.addComponent<CameraComp>(camera_ = new CameraComp());
    // The camera sits at (0, 12, −30) looking at the origin. A far plane of 200 covers the whole
    // 120 × 120 ground.
    camera_->setPerspective(1.0f, float(kWidth) / float(kHeight), 0.1f, 200.0f);
    camera_->lookAt(Vector3(0, 12, -30), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The ground is a square of side 2s = 120 at y = 0, made of two upward-facing triangles.
    const float s = 60.0f;
    ground_ = {{-s, 0, -s, 0, 1, 0}, {s, 0, -s, 0, 1, 0}, {-s, 0, s, 0, 1, 0},
               {-s, 0, s, 0, 1, 0},  {s, 0, -s, 0, 1, 0}, {s, 0, s, 0, 1, 0}};
    // i − 5 runs from −5 to 4, so box centres fall on x, z ∈ {−20, −16, …, 16}. With y = 1 and
    // half-size 1, each box rests on the ground. 100 boxes × 36 = 3600 vertices.
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) addBox(boxes_, float(i - 5) * 4.0f, 1.0f, float(j - 5) * 4.0f, 1.0f);
    install(this);
    // The camera never moves, so its matrices are pushed into the effect once, here, after fx_ and
    // camera_ both exist.
    refreshCameraParams();
    return true;
  }
  // Uninstalls the host first, then releases the effect before the device that made it.
  ~BenchHost() override {
    install(nullptr);
    if (fx_) fx_->Release();
    if (dev_) dev_->Release();
  }

  Device* device() override { return dev_; }
  Effect* effect() override { return fx_; }
  CameraComp* getCamera() override { return camera_; }
  void setCamera(CameraComp*) override {}
  void refreshCameraParams() override {
    fx_->SetMatrix("view", &camera_->view);
    fx_->SetMatrix("view_proj", &camera_->viewProjection);
    const Vector3& p = camera_->getPosition();
    fx_->SetFloatArray("camera_pos", &p.x, 3);
    fx_->SetFloat("camera_zfar", camera_->zfar);
  }
  void setGBufferFilter(int) override {}
  // Vertices are already in world space, so world is the identity. CommitChanges must come before
  // each draw, or the change of test_albedo would not reach the open pass. Without the test
  // technique, nothing is drawn.
  void drawGBufferStage1() override {
    if (FAILED(fx_->SetTechnique("tech_test_gbuffer"))) return;
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    fx_->SetMatrix("world", &id);
    UINT passes = 0;
    fx_->Begin(&passes, 0);
    fx_->BeginPass(0);
    const float grey[3] = {0.5f, 0.5f, 0.5f}, tan[3] = {0.8f, 0.6f, 0.4f};
    dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    fx_->SetFloatArray("test_albedo", grey, 3);
    fx_->CommitChanges();
    // 6 / 3 = 2 triangles of ground; the boxes give 3600 / 3 = 1200.
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(ground_.size() / 3), ground_.data(), sizeof(Vertex));
    fx_->SetFloatArray("test_albedo", tan, 3);
    fx_->CommitChanges();
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(boxes_.size() / 3), boxes_.data(), sizeof(Vertex));
    fx_->EndPass();
    fx_->End();
  }
  void drawGBufferLayer(int) override {}
  int countLayer(int) override { return 0; }

 private:
  Device* dev_ = nullptr;
  Effect* fx_ = nullptr;
  Entity cameraEntity_;
  CameraComp* camera_ = nullptr;
  std::vector<Vertex> ground_, boxes_;
};

// Each entry of /proc/self/task other than "." and ".." is one thread of the process. Returns 0
// when the directory cannot be opened.
int processThreads() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

void BM_DeferredFrame(benchmark::State& state) {
  BenchHost host;
  if (!host.open()) {
    state.SkipWithError("no device or effect");
    return;
  }
  // Config is set to the bench's size and quality before the renderer is initialised.
  Config::get().x_res = int(kWidth);
  Config::get().y_res = int(kHeight);
  Config::get().graphicQuality = 1;
  DeferredRenderer& deferred = DeferredRenderer::get();
  deferred.init(kWidth, kHeight);
  // The benchmark argument: 1 rejects light pixels, 0 lights every light's whole screen area.
  deferred.setLightRejection(state.range(0) != 0);
  std::vector<Entity*> lights;
  // Only the sun (type 0) is given a direction; the entities are kept so they can be deleted after
  // the loop.
  auto addLight = [&](int type, Vector3 p, Vector3 dir) {
    Entity* e = new Entity();
    e->setPosition(p);
    LightComp* l = new LightComp();
    l->setType(type);
    if (type == 0) l->setDirection(dir);
    e->addComponent<LightComp>(l);
    e->init();
    lights.push_back(e);
  };
  addLight(0, Vector3(0, 0, 0), Vector3(0.3f, -1.0f, 0.2f));
  // A 4 × 4 grid at y = 2 with x, z ∈ {−16, −8, 0, 8}. For example, i = 5 gives x = (1 − 2)·8 = −8
  // and z = (1 − 2)·8 = −8.
  for (int i = 0; i < 16; ++i) addLight(1, Vector3(float(i % 4 - 2) * 8.0f, 2.0f, float(i / 4 - 2) * 8.0f), Vector3());

  Surface* back = nullptr;
  // Fetched once, before the loop, and released at the end.
  host.device()->GetRenderTarget(0, &back);
  const RECT one{0, 0, 1, 1};
  for (auto _ : state) {
    deferred.render(2, nullptr);
    D3DLOCKED_RECT lr{};
    // Without this read-back, the timing would end when the commands are queued rather than when
    // the frame is drawn. If the lock fails, the wait is simply skipped.
    if (back && SUCCEEDED(back->LockRect(&lr, &one, D3DLOCK_READONLY))) {  // waits for the frame
      benchmark::DoNotOptimize(lr.pBits);
      back->UnlockRect();
    }
  }
  // Counted after the loop, so the driver's rendering threads started by the frames are included.
  state.counters["threads"] = double(processThreads());
  if (back) back->Release();
  for (Entity* e : lights) delete e;
  LightManager::get().clear();
  // Rejection is switched back on and the lights are cleared, so the next run (the other argument)
  // starts from the game's settings.
  deferred.setLightRejection(true);
  deferred.release();
}

// Argument: 1 the game's lighting (rejected point-light pixels, the sun in the ambient pass),
// 0 every light over its whole screen area; the ratio of the two is what the rejection saves.
BENCHMARK(BM_DeferredFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

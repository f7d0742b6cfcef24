#pragma once
// A small frame host for the deferred tests: a headless device, the shared
// effect built from the lighting file plus a test G-buffer technique, one
// camera entity, and a G-buffer stage made of the quads and boxes a test adds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/render/IRenderFrameHost.h"
#include "platform/effect/EffectFactory.h"
#include "tests/game/render_deferred/PlainGBufferTechnique.h"
#include "tests/platform/d3d9/GfxTestDevice.h"

namespace deferredtest {


struct NormalVertex {
  float x, y, z, nx, ny, nz;
};

/// A box (12 triangles, outward normals) centred at c with half size h.
inline std::vector<NormalVertex> boxTriangles(D3DXVECTOR3 c, float h) {
  std::vector<NormalVertex> v;
  const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& f : n) {
    D3DXVECTOR3 nn(f[0], f[1], f[2]);
    D3DXVECTOR3 a(f[1], f[2], f[0]), b(f[2], f[0], f[1]);  // two axes in the face
    D3DXVECTOR3 p[4];
    for (int i = 0; i < 4; ++i) {
      const float s = (i & 1) ? 1.0f : -1.0f, t = (i & 2) ? 1.0f : -1.0f;
      p[i] = c + (nn + a * s + b * t) * h;
    }
    const int idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i : idx) v.push_back({p[i].x, p[i].y, p[i].z, nn.x, nn.y, nn.z});
  }
  return v;
}

/// The plane y = 0 from -s to s on x and z, normal up.
inline std::vector<NormalVertex> groundTriangles(float s) {
  return {{-s, 0, -s, 0, 1, 0}, {s, 0, -s, 0, 1, 0}, {-s, 0, s, 0, 1, 0},
          {-s, 0, s, 0, 1, 0},  {s, 0, -s, 0, 1, 0}, {s, 0, s, 0, 1, 0}};
}

class TestHost : public IRenderFrameHost {
 public:
  /// w x h device and configuration; the effect from the lighting file plus the test technique.
  TestHost(UINT w, UINT h) : w_(w), h_(h) {
    dev_ = gfxtest::makeDevice(w, h);
    Config::get().x_res = int(w);
    Config::get().y_res = int(h);
    Config::get().graphicQuality = 1;
    std::ifstream in("data/shaders/ingame/deferred_lighting.fx");
    std::stringstream text;
    text << in.rdbuf() << kPlainGBufferTechnique;
    char name[] = "/tmp/nerith_deferred_XXXXXX.fx";
    const int fd = mkstemps(name, 3);
    path_ = name;
    std::ofstream(path_) << text.str();
    if (fd >= 0) close(fd);
    TextBuffer* errors = nullptr;
    if (dev_ && FAILED(EffectFactory::createFromFile(dev_, path_, &fx_, &errors))) {
      ADD_FAILURE() << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "effect failed");
    }
    if (errors) errors->Release();
    cameraEntity_ = new Entity();
    camera_ = new CameraComp();
    cameraEntity_->addComponent<CameraComp>(camera_);
    IRenderFrameHost::install(this);
  }
  ~TestHost() override {
    IRenderFrameHost::install(nullptr);
    delete cameraEntity_;
    if (fx_) fx_->Release();
    if (dev_) dev_->Release();
    std::remove(path_.c_str());
  }

  /// Perspective camera at eye looking at target.
  void look(D3DXVECTOR3 eye, D3DXVECTOR3 target, D3DXVECTOR3 up, float fov, float zfar) {
    camera_->setPerspective(fov, float(w_) / float(h_), 0.1f, zfar);
    camera_->lookAt(Vector3(eye.x, eye.y, eye.z), Vector3(target.x, target.y, target.z), Vector3(up.x, up.y, up.z));
    refreshCameraParams();
  }
  /// Adds triangles drawn by stage 1 with an albedo.
  void addStage1(std::vector<NormalVertex> tris, D3DXVECTOR3 albedo) { stage1_.push_back({std::move(tris), albedo}); }
  /// Adds opaque triangles drawn by layer stage `layer` (0..4) with an albedo, and counts them.
  void addLayer(int layer, std::vector<NormalVertex> tris, D3DXVECTOR3 albedo) {
    layers_[layer].push_back({std::move(tris), albedo});
    ++layerCounts[layer];
  }
  /// Draws triangles with the current technique (world identity).
  void drawTriangles(const std::vector<NormalVertex>& tris) {
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    fx_->SetMatrix("world", &id);
    fx_->CommitChanges();
    dev_->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
    dev_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(tris.size() / 3), tris.data(), sizeof(NormalVertex));
  }
  /// The ground pixel under screen pixel (px, py): intersection of its ray with y = 0.
  D3DXVECTOR3 groundAt(int px, int py) const {
    D3DXMATRIX inv;
    D3DXMatrixInverse(&inv, nullptr, &camera_->viewProjection);
    const float x = (float(px) + 0.5f) / float(w_) * 2.0f - 1.0f, y = 1.0f - (float(py) + 0.5f) / float(h_) * 2.0f;
    D3DXVECTOR3 a(x, y, 0.0f), b(x, y, 1.0f), pa, pb;
    D3DXVec3TransformCoord(&pa, &a, &inv);
    D3DXVec3TransformCoord(&pb, &b, &inv);
    const float t = pa.y / (pa.y - pb.y);
    return pa + (pb - pa) * t;
  }

  Device* device() override { return dev_; }
  Effect* effect() override { return fx_; }
  CameraComp* getCamera() override { return current_ ? current_ : camera_; }
  void setCamera(CameraComp* c) override { current_ = c == camera_ ? nullptr : c; }
  void refreshCameraParams() override {
    CameraComp* c = getCamera();
    fx_->SetMatrix("view", &c->view);
    fx_->SetMatrix("view_proj", &c->viewProjection);
    const Vector3& p = c->getPosition();
    fx_->SetFloatArray("camera_pos", &p.x, 3);
    fx_->SetFloat("camera_zfar", c->zfar);
  }
  void setGBufferFilter(int f) override { filter = f; }
  void drawGBufferStage1() override {
    if (FAILED(fx_->SetTechnique("tech_test_gbuffer"))) return;
    UINT passes = 0;
    fx_->Begin(&passes, 0);
    fx_->BeginPass(0);
    for (const auto& item : stage1_) {
      fx_->SetFloatArray("test_albedo", &item.albedo.x, 3);
      drawTriangles(item.tris);
    }
    fx_->EndPass();
    fx_->End();
  }
  void drawGBufferLayer(int layer) override {
    ++layerDraws[layer];
    if (layers_[layer].empty() || FAILED(fx_->SetTechnique("tech_test_gbuffer"))) return;
    UINT passes = 0;
    fx_->Begin(&passes, 0);
    fx_->BeginPass(0);
    for (const auto& item : layers_[layer]) {
      fx_->SetFloatArray("test_albedo", &item.albedo.x, 3);
      drawTriangles(item.tris);
    }
    fx_->EndPass();
    fx_->End();
  }
  int countLayer(int layer) override { return layerCounts[layer]; }
  /// The box of the layer's own triangles; a layer counted without any is left unbounded.
  bool drawnLayerBounds(int layer, AABB& box) override {
    if (layers_[layer].empty()) return IRenderFrameHost::drawnLayerBounds(layer, box);
    Vector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const auto& item : layers_[layer])
      for (const NormalVertex& v : item.tris) {
        lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
      }
    box.setMinMax(lo, hi);
    return true;
  }
  /// Each item's own box, so a layer of items apart is lit over their rectangles only.
  bool visitDrawnLayerBoxes(int layer, LayerBoxVisitor visit, void* user) override {
    if (layers_[layer].empty()) return IRenderFrameHost::visitDrawnLayerBoxes(layer, visit, user);
    for (const auto& item : layers_[layer]) {
      Vector3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
      for (const NormalVertex& v : item.tris) {
        lo = Vector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = Vector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
      }
      visit(AABB(lo, hi), user);
    }
    return true;
  }
  BaseTexture* getShadowAtlas() override { return shadowAtlas; }
  void excludeEntity(unsigned id) override { excluded.push_back(int(id)); }
  void includeEntity(unsigned id) override { included.push_back(int(id)); }

  int filter = -1;
  int layerCounts[5] = {};
  int layerDraws[5] = {};
  BaseTexture* shadowAtlas = nullptr;
  std::vector<int> excluded, included;
  CameraComp* camera() { return camera_; }

 private:
  struct Item {
    std::vector<NormalVertex> tris;
    D3DXVECTOR3 albedo;
  };
  UINT w_, h_;
  Device* dev_ = nullptr;
  Effect* fx_ = nullptr;
  std::string path_;
  Entity* cameraEntity_ = nullptr;
  CameraComp* camera_ = nullptr;
  CameraComp* current_ = nullptr;
  std::vector<Item> stage1_;
  std::vector<Item> layers_[5];
};

/// Decodes the packed depth of a world-position G-buffer texel.
inline float unpackDepth(D3DCOLOR argb) {
  const float r = float((argb >> 16) & 0xFF) / 255.0f, g = float((argb >> 8) & 0xFF) / 255.0f,
              b = float(argb & 0xFF) / 255.0f, a = float(argb >> 24) / 255.0f;
  return r + g / 255.0f + b / 65025.0f + a / 16581375.0f;
}

}  // namespace deferredtest

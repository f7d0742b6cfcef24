#include "game/postprocess/HdrPostProcessChain.h"

#include <algorithm>
#include <utility>

#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/GameTimer.h"
#include "game/core/Log.h"
#include "game/core/Profiler.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/services/ScriptHooks.h"
#include "game/postprocess/EffectHandle.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/LightComp.h"
#include "game/render/LightManager.h"
#include "game/render/RenderManager.h"
#include "game/render/TextureManager.h"

namespace {
struct ChainHandles {
  EffectHandle view{"view"}, invView{"inv_view"}, proj{"proj"}, lightPos{"light_pos"}, nsplits{"nsplits"},
      ssao{"texture_ssao"}, diffuse{"texture_diffuse"}, offsets{"sample_offsets"}, hdrColor{"texture_hdr_color"},
      luminance{"texture_luminance"}, toneMap{"texture_tone_map"}, lut{"texture_lut"}, bloom{"texture_bloom"},
      middleGray{"g_middleGray"}, bloomFactor{"g_bloomFactor"}, deltaTime{"g_deltaTime"},
      brightOffset{"bright_pass_offset"}, brightThreshold{"bright_pass_threshold"}, ld{"ld"},
      linReference{"linReference"}, logReference{"logReference"}, logGamma{"logGamma"}, scaleLum{"scaleLum"},
      minLuminance{"minLuminance"}, maxLuminance{"maxLuminance"}, godraysPow{"godrays_pow"},
      rayFactor{"god_ray_factor"};
  EffectHandle techPreForward{"tech_pre_forward_filter_final_pass", true}, techBright{"tech_BrightPassFilter", true},
      techSampleLum{"techSampleAvgLum", true}, techResampleLum{"tech_ResampleAvgLum", true},
      techResampleLumExp{"tech_ResampleAvgLumExp", true}, techAdapt{"tech_CalculateAdaptedLum", true},
      techFinal{"tech_FinalScenePass", true};
};
ChainHandles& chainHandles() {
  static ChainHandles h;
  return h;
}

// The stage's members as entries of the game's profiler ("profilerEnabled", the frame bench).
struct ChainProfiles {
  Profile* shadows = Profiler::get().getEntry("post: shadows");
  Profile* preForward = Profiler::get().getEntry("post: pre-forward");
  Profile* forward = Profiler::get().getEntry("post: particles and trails");
  Profile* dof = Profiler::get().getEntry("post: depth of field");
  Profile* bloom = Profiler::get().getEntry("post: bright pass + bloom");
  Profile* luminance = Profiler::get().getEntry("post: luminance");
  Profile* godRays = Profiler::get().getEntry("post: god rays");
  Profile* final = Profiler::get().getEntry("post: final pass");
};
ChainProfiles& profiles() {
  static ChainProfiles p;
  return p;
}

// 0x88888888: 136/255 in every channel, a middle luminance to adapt from.
constexpr D3DCOLOR kAdaptedStart = 0x88888888u;
// A step long enough that the adaptation takes the measurement as it is (exp(-t) is 0).
constexpr float kAdoptMeasurement = 1.0e4f;
}  // namespace

HdrPostProcessChain::~HdrPostProcessChain() { PropertiesRegistry::get().remove(&hdrEditor); }

void HdrPostProcessChain::init() {
  const Config& cfg = Config::get();
  const int w = cfg.x_res, h = cfg.y_res;
  reset();
  adaptedPrevious = &adapted[0];
  adaptedCurrent = &adapted[1];
  adaptationStarted = false;
  if (d3dDevice != nullptr && w > 0 && h > 0) {
    sceneCopy.create(w, h, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    for (RenderTexture& a : adapted) {
      a.create(1, 1, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
      a.clearToColor(kAdaptedStart);
    }
    lumSource.create(std::max(w / 4, 1), std::max(h / 4, 1), D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
    for (int i = 0, side = 1; i < 4; ++i, side *= 4) luminance[i].create(side, side, D3DFMT_A16B16G16R16F, D3DFMT_UNKNOWN);
  }
  ssao.init();
  shadows.init();
  fog.load();
  dof.init(w, h);
  bloom.init(float(w), float(h));
  // The bright pass draws at the bloom's first level: what it keeps is blurred there anyway.
  const RenderTexture& firstLevel = bloom.layer(0, 1);
  if (d3dDevice != nullptr && firstLevel.width > 0 && firstLevel.height > 0)
    brightTarget.create(firstLevel.width, firstLevel.height, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
  godRays.init(w, h);
  vigneting.load();
  ScriptHooks::registerParam("debugHDR", &debugHDR);
  PropertiesRegistry::get().add("hdr", &hdrEditor);
  hdrProperties.load("data/render/hdr.xml");
}

void HdrPostProcessChain::reset() {
  current = nullptr;
  lumSource.release();
  sceneCopy.release();
  for (RenderTexture& t : luminance) t.release();
  brightTarget.release();
  for (RenderTexture& t : adapted) t.release();
  adaptedPrevious = adaptedCurrent = nullptr;
  ssao.reset();
  shadows.reset();
  dof.reset();
  bloom.reset();
  godRays.reset();
  vigneting.reset();
}

void HdrPostProcessChain::generateAmbientOcclusion() {
  if (!ssao.isSsaoLoaded() || postEffect() == nullptr) return;
  RenderManager::get().setCameraShaderParams();
  DeferredRenderer::get().setGBufferShaderParams();
  ssao.generate();
}

Texture* HdrPostProcessChain::filmLut() {
  // The manager's textures die with releaseAll; its count says when the held one is stale.
  TextureManager& textures = TextureManager::get();
  if (lut == nullptr || lutReleaseCount != textures.releaseCount()) {
    lut = textures.getTexture("FilmLut", true);
    lutReleaseCount = textures.releaseCount();
  }
  return lut;
}

void HdrPostProcessChain::setViewParams() {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  const CameraComp* camera = RenderManager::get().getCamera();
  if (camera != nullptr) {
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &camera->view);
    fx->SetMatrix(h.view.get(fx), &camera->view);
    fx->SetMatrix(h.invView.get(fx), &inverse);
    fx->SetMatrix(h.proj.get(fx), &camera->projection);
  }
  // Without a main light there is no light position and no shadow map to read: the shadow
  // scene then shows the sun everywhere (no splits).
  LightComp* light = LightManager::get().getMainLight();
  if (light != nullptr) {
    const Vector3 p = light->getWorldPosition();
    fx->SetFloatArray(h.lightPos.get(fx), &p.x, 3);
  }
  if (light != nullptr && light->isShadowCaster())
    light->setShadowShaderParams();
  else
    fx->SetFloat(h.nsplits.get(fx), 0.0f);
}

void HdrPostProcessChain::preForward(RenderTexture* source) {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  setViewParams();
  fx->SetTexture(h.ssao.get(fx), ssao.getResult()->getTexture());
  {
    const ProfileScope timed(profiles().shadows);
    shadows.generate();
  }
  const ProfileScope timed(profiles().preForward);
  shadows.bind();
  fog.setShaderParams();
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->CommitChanges();
  drawIntoTarget(fx, h.techPreForward.get(fx), &sceneCopy);
}

void HdrPostProcessChain::drawForward(RenderManager::ForwardPhase first, RenderManager::ForwardPhase last,
                                      bool clearStencil) {
  const ProfileScope timed(profiles().forward);
  sceneCopy.begin();
  if (clearStencil) d3dDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
  for (int phase = first; phase <= last; ++phase) RenderManager::drawForwardSteps(RenderManager::ForwardPhase(phase));
  sceneCopy.end();
}

void HdrPostProcessChain::brightPass(RenderTexture* source, RenderTexture* destination) {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  // The 4x4 screen pixels around the target's texel: offsets in screen pixels, centred on the
  // texel when the target is smaller than the screen (a half-size texel's centre is a pixel
  // corner, so the taps land on the centres of the 4x4 pixels around it).
  float w = 0, hh = 0, dw = 0, dh = 0, offsets[16][2];
  RenderTextureUtils::targetSize(nullptr, &w, &hh);
  RenderTextureUtils::targetSize(destination, &dw, &dh);
  const float centre = dw < w || dh < hh ? 0.5f : 0.0f;
  RenderTextureUtils::offsets4x4(w, hh, centre, centre, offsets);
  fx->SetValue(h.offsets.get(fx), offsets, sizeof offsets);
  fx->SetTexture(h.hdrColor.get(fx), source->getTexture());
  fx->SetTexture(h.luminance.get(fx), adaptedCurrent->getTexture());
  fx->SetFloat(h.middleGray.get(fx), hdrProperties.middleGray);
  fx->SetFloat(h.brightOffset.get(fx), bloom.bright_pass_offset);
  fx->SetFloat(h.brightThreshold.get(fx), bloom.bloom_threshold);
  fx->CommitChanges();
  drawIntoTarget(fx, h.techBright.get(fx), destination);
}

void HdrPostProcessChain::measureLuminance() {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  float offsets[16][2] = {};
  float w = 0, hh = 0;
  RenderTextureUtils::targetSize(&lumSource, &w, &hh);
  int k = 0;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y, ++k) {
      offsets[k][0] = float(x) / (3.0f * w);
      offsets[k][1] = float(y) / (3.0f * hh);
    }
  fx->SetTexture(h.diffuse.get(fx), lumSource.getTexture());
  fx->SetValue(h.offsets.get(fx), offsets, sizeof offsets);
  fx->CommitChanges();
  drawIntoTarget(fx, h.techSampleLum.get(fx), &luminance[3]);
  for (int i = 3; i > 0; --i) {
    RenderTextureUtils::targetSize(&luminance[i], &w, &hh);
    RenderTextureUtils::offsets4x4(w, hh, 0.0f, 0.0f, offsets);
    fx->SetTexture(h.diffuse.get(fx), luminance[i].getTexture());
    fx->SetValue(h.offsets.get(fx), offsets, sizeof offsets);
    fx->CommitChanges();
    drawIntoTarget(fx, (i > 1 ? h.techResampleLum : h.techResampleLumExp).get(fx), &luminance[i - 1]);
  }
}

void HdrPostProcessChain::adapt() {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  std::swap(adaptedPrevious, adaptedCurrent);
  fx->SetTexture(h.luminance.get(fx), adaptedPrevious->getTexture());
  fx->SetTexture(h.toneMap.get(fx), luminance[0].getTexture());
  // The level's first measurement is taken as it is: adapting towards it from a middle value
  // over seconds of game time left the opening frames a flat grey or white, for many seconds
  // where frames are slow (game time then runs far behind the clock).
  fx->SetFloat(h.deltaTime.get(fx), adaptationStarted ? GameTimer::get().delta : kAdoptMeasurement);
  adaptationStarted = true;
  fx->CommitChanges();
  drawIntoTarget(fx, h.techAdapt.get(fx), adaptedCurrent);
}

void HdrPostProcessChain::finalPass(RenderTexture* source, RenderTexture* destination, RenderTexture* bloomPicture) {
  Effect* fx = postEffect();
  ChainHandles& h = chainHandles();
  const HDRProperties& p = hdrProperties;
  fx->SetFloat(h.ld.get(fx), p.ld);
  fx->SetFloat(h.linReference.get(fx), p.linReference);
  fx->SetFloat(h.logReference.get(fx), p.logReference);
  fx->SetFloat(h.logGamma.get(fx), p.logGamma);
  fx->SetFloat(h.middleGray.get(fx), p.middleGray);
  fx->SetFloat(h.scaleLum.get(fx), p.scaleLum);
  fx->SetFloat(h.minLuminance.get(fx), p.minLuminance);
  fx->SetFloat(h.maxLuminance.get(fx), p.maxLuminance);
  fx->SetFloat(h.godraysPow.get(fx), p.godrays_pow);
  fx->SetTexture(h.diffuse.get(fx), source->getTexture());
  fx->SetTexture(h.luminance.get(fx), adaptedCurrent->getTexture());
  fx->SetTexture(h.lut.get(fx), filmLut());
  fx->SetFloat(h.bloomFactor.get(fx), p.bloomFactor);
  fx->SetTexture(h.bloom.get(fx), bloomPicture->getTexture());
  bool rays = false;
  if (Config::get().graphicQuality > 0) {
    const ProfileScope timed(profiles().godRays);
    rays = godRays.generate(source);
  }
  // The pass reads the ray target every frame; a frame without rays adds it times 0.
  godRays.setCompositeParams(rays);
  vigneting.setShaderParams();
  fx->CommitChanges();
  const ProfileScope timed(profiles().final);
  drawIntoTarget(fx, h.techFinal.get(fx), destination);
}

bool HdrPostProcessChain::run(RenderTexture* source, RenderTexture* destination) {
  Effect* fx = postEffect();
  if (fx == nullptr || source == nullptr || destination == nullptr || destination->surface == nullptr ||
      sceneCopy.surface == nullptr || adaptedCurrent == nullptr)
    return false;
  current = source;
  preForward(source);
  current = &sceneCopy;

  // The particles and trails go into the composed picture: the shadows, occlusion and fog of
  // the wall behind must not land on a flame in front of it, and the fogged particles bring
  // their own fog. Stage 1 is blurred with what lies behind it, stages 0 and 2 and the trails
  // are drawn sharp after the depth of field.
  drawForward(RenderManager::kForwardBeforeDepthOfField, RenderManager::kForwardBeforeDepthOfField, true);
  {
    const ProfileScope timed(profiles().dof);
    dof.generate(current);
    dof.blendInto(current);
  }
  drawForward(RenderManager::kForwardAfterDepthOfField, RenderManager::kForwardLast, false);

  RenderTexture* bloomPicture = nullptr;
  {
    const ProfileScope timed(profiles().bloom);
    brightPass(current, &brightTarget);
    bloomPicture = bloom.render(&brightTarget);
  }
  if (hdrProperties.enableUpdateLuminance) {
    const ProfileScope timed(profiles().luminance);
    RenderTextureUtils::get().downsample4x4(current, &lumSource);
    measureLuminance();
    adapt();
  }
  finalPass(current, destination, bloomPicture);
  bloom.endFrame();
  return true;
}

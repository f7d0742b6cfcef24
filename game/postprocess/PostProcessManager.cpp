#include "game/postprocess/PostProcessManager.h"

#include <utility>

#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/services/ScriptHooks.h"
#include "game/render/DeferredRenderer.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/RenderManager.h"
#include "game/postprocess/DisplacementMap.h"
#include "game/postprocess/RadialBlur.h"
#include "game/postprocess/RenderTextureUtils.h"
#include "game/postprocess/BlackFadein.h"
#include "game/postprocess/CinematicPostProcess.h"
#include "game/postprocess/FinalWhiteFadein.h"

namespace {
PostProcessManager* g_live = nullptr;

EffectHandle g_diffuse{"texture_diffuse"};
EffectHandle g_techImage{"tech_image2d", true};

// The effects every level gets, each on an entity of its own name.
struct EffectEntity {
  const char* name;
  void (*attach)(Entity* entity);
};
template <class T>
void attach(Entity* entity) {
  entity->addComponent(new T);
}
const EffectEntity kEffectEntities[] = {{"radial_blur", &attach<RadialBlur>},
                                        {"displacement_map", &attach<DisplacementMap>},
                                        {"cinematic_post_process", &attach<CinematicPostProcess>},
                                        {"FinalWhiteFadein", &attach<FinalWhiteFadein>}};
}  // namespace

PostProcessManager& PostProcessManager::get() {
  static PostProcessManager* const instance = new PostProcessManager;  // never destroyed: see Singleton.h
  return *instance;
}

void PostProcessManager::installIntoFrame() {
  RenderManager::setPostProcessPass([](RenderTexture& finished) { PostProcessManager::get().render(&finished); });
  RenderManager::setAmbientOcclusionPass([] { PostProcessManager::get().getHdrChain().generateAmbientOcclusion(); });
  Fog::installCubeMapFog();
}

void PostProcessManager::forget(IPostProcessComp* component) {
  if (g_live != nullptr) g_live->unregister(component);
}

PostProcessManager::PostProcessManager() {
  // Built first, the registry is destroyed after the members that leave it at exit.
  PropertiesRegistry::get();
  g_live = this;
}

PostProcessManager::~PostProcessManager() {
  g_live = nullptr;
  components.clear();
}

void PostProcessManager::init() {
  const Config& cfg = Config::get();
  swapTarget.release();
  if (d3dDevice != nullptr && cfg.x_res > 0 && cfg.y_res > 0) {
    // It holds the tone-mapped picture and what the effects after the HDR stage make of it:
    // 8 bits a channel, as on the screen.
    swapTarget.create(cfg.x_res, cfg.y_res, D3DFMT_A8R8G8B8, D3DFMT_UNKNOWN);
    swapTarget.clear();
  }
  RenderTextureUtils::get().load();
  hdrChain.init();
  fxaa.init(float(cfg.x_res), float(cfg.y_res));
  smaa.init();
  for (const EffectEntity& e : kEffectEntities) {
    Entity* entity = new Entity;
    entity->setName(e.name);
    e.attach(entity);
    EntityManager::get().addEntity(entity);
    entity->init();
  }
  ScriptHooks::registerParam("debugPostProcess", &debugPostProcess);
}

void PostProcessManager::registerComponent(IPostProcessComp* component) {
  if (component == nullptr || component->getOwner() == nullptr) return;
  components[component->getOwnerName()] = component;
}

void PostProcessManager::registerNamed(const std::string& name, IPostProcessComp* component) {
  if (component != nullptr) components[name] = component;
}

void PostProcessManager::unregister(IPostProcessComp* component) {
  for (auto it = components.begin(); it != components.end();)
    it = it->second == component ? components.erase(it) : std::next(it);
}

bool PostProcessManager::trigger(const std::string& name, float duration, const Vector3* position,
                                 const PostProcessParams* params) {
  // A lookup that inserted the unknown name would leave a null entry for the component phase.
  auto it = components.find(name);
  if (it == components.end()) return false;
  it->second->start(duration, position, params);
  return true;
}

void PostProcessManager::setFrameShaderParams() {
  RenderManager::get().setCameraShaderParams();
  DeferredRenderer::get().setGBufferShaderParams();
}

void PostProcessManager::render(RenderTexture* sceneTarget) {
  source = sceneTarget;
  target = &swapTarget;
  setFrameShaderParams();
  if (hdrChain.run(source, target)) {
    std::swap(source, target);
  } else if (source != nullptr && source->surface != nullptr) {
    // The chain draws the particles and trails into its picture; without it they go over the frame.
    source->begin();
    RenderManager::drawAllForwardSteps();
    source->end();
  }
  setFrameShaderParams();
  renderComponents();
  finalPass();
}

void PostProcessManager::renderComponents() {
  if (target == nullptr || target->surface == nullptr) return;
  for (auto& entry : components) {
    IPostProcessComp* c = entry.second;
    if (!c->isActive()) continue;
    target->begin();
    const bool drew = c->render(source, nullptr);
    target->end();
    if (drew) std::swap(source, target);
  }
}

void PostProcessManager::finalPass() {
  if (source == nullptr) return;
  // Below the highest graphic quality the cheaper FXAA stands in: SMAA's weight search is the
  // costliest pass of the frame on a software renderer.
  const bool smaaHere = useSmaa && Config::get().graphicQuality >= 2;
  const bool done = smaaHere ? smaa.run(source, nullptr) : fxaa.render(source, nullptr);
  if (done) return;
  // Without its targets or tables the anti-aliasing cannot run; the picture still reaches the screen.
  Effect* fx = postEffect();
  if (fx == nullptr) return;
  fx->SetTexture(g_diffuse.get(fx), source->getTexture());
  fx->CommitChanges();
  drawFullScreen(fx, g_techImage.get(fx));
}

void PostProcessManager::reset() {
  source = target = nullptr;
  swapTarget.release();
  components.clear();
  hdrChain.reset();
  smaa.reset();
}

void PostProcessManager::releaseDeviceResources() {
  reset();
  smaa.releaseDeviceResources();
  RenderTextureUtils::get().releaseDeviceResources();
}

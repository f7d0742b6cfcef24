#include "game/GameSceneHooks.h"

#include <malloc.h>
#include <memory>

#include "game/ai/AIManager.h"
#include "game/ai/FollowerBehavior.h"
#include "game/ai/GameAssistenceComp.h"
#include "game/animation/AnimationManager.h"
#include "game/core/Application.h"
#include "game/core/DemoGame.h"
#include "game/particles/ParticleDevice.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/GameTimer.h"
#include "game/core/GameplayManager.h"
#include "game/core/InputManager.h"
#include "game/core/Log.h"
#include "game/core/ParallelScheduler.h"
#include "game/core/Profiler.h"
#include "game/core/RenderMutex.h"
#include "game/core/SceneManager.h"
#include "game/core/XMLSceneParser.h"
#include "game/core/services/ScriptHooks.h"
#include "game/effects/DemoRenderManager.h"
#include "game/gameplay/AnimationBodyHooks.h"
#include "game/gameplay/GameplayHelper.h"
#include "game/gameplay/ProjectileManager.h"
#include "game/gameplay/RagdollTestBuilder.h"
#include "game/gameplay/SceneBuilders.h"
#include "game/gameplay/cameras/FreeCamera.h"
#include "game/logic/InputKeyState.h"
#include "game/logic/LogicController.h"
#include "game/logic/LogicManager.h"
#include "game/menu/CommandManager.h"
#include "game/menu/MenuController.h"
#include "game/menu/MenuScriptInterface.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/particles/ParticlesBuilder.h"
#include "game/particles/TailManager.h"
#include "game/physics/BulletPhysicsManager.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/CubeMapManager.h"
#include "game/render/DebugDraw.h"
#include "game/render/EffectRenderBackend.h"
#include "game/render/GraphicsDevice.h"
#include "game/render/GuiManager.h"
#include "game/render/LightManager.h"
#include "game/render/LightShadowSource.h"
#include "game/render/MenuTextureManager.h"
#include "game/render/Mesh.h"
#include "game/render/MeshFile.h"
#include "game/render/MeshManager.h"
#include "game/render/OverlayQuadList.h"
#include "game/render/ParticleTextureManager.h"
#include "game/render/RenderManager.h"
#include "game/render/RenderUtils.h"
#include "game/render/TextureManager.h"
#include "game/render/VideoPlayer.h"
#include "game/sound/SoundBuilders.h"
#include "game/sound/SoundManager.h"
#include "platform/base/Random.h"
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Surface.h"
#include "platform/d3d9/Texture.h"
#include "platform/effect/Effect.h"

namespace {

std::unique_ptr<EffectRenderBackend> g_backend;
LightShadowSource g_shadowSource;

void registerScriptSwitch(const std::string& name, bool* value) { ScriptHooks::registerParam(name.c_str(), value); }

BaseTexture* textureByName(const char* name) { return TextureManager::get().getTexture(name, true); }

// The graphics library's own hooks, wrapped so the render backend follows the effect.
ApplicationHooks g_graphicsHooks;

// The frame's targets are sized from the configuration; the window may have got
// another size (a resolution that is no display mode), so the configuration follows it.
IRenderDevice* createDeviceHook(platform::Window& window, int width, int height, bool fullscreen,
                                std::string* error) {
  Config& config = Config::get();
  config.x_res = width;
  config.y_res = height;
  return g_graphicsHooks.createDevice ? g_graphicsHooks.createDevice(window, width, height, fullscreen, error)
                                      : nullptr;
}

void loadEffectsHook(bool allowCompiled) {
  if (g_graphicsHooks.loadEffects) g_graphicsHooks.loadEffects(allowCompiled);
  lockRenderMutex();
  GameSceneHooks::installEffectBackend();
  unlockRenderMutex();
}

void releaseEffectsHook() {
  lockRenderMutex();
  GameSceneHooks::releaseGraphics();
  unlockRenderMutex();
  if (g_graphicsHooks.releaseEffects) g_graphicsHooks.releaseEffects();
}

// Compiling the shared effect takes seconds with an empty shader cache, and the title's first
// frame comes after it: meanwhile the window shows the title's background, copied straight to
// the back buffer (no effect needed). The menu keeps the texture for its own title screen.
void showFirstImageHook() {
  if (d3dDevice == nullptr) return;
  lockRenderMutex();
  MenuTextureManager& textures = MenuTextureManager::get();
  textures.addSubfolders(textures.root);
  Texture* image = textures.getTexture("title_bg", false);
  Surface* from = nullptr;
  Surface* back = nullptr;
  if (image != nullptr && SUCCEEDED(image->GetSurfaceLevel(0, &from)) &&
      SUCCEEDED(d3dDevice->GetBackBuffer(0, 0, 0, &back)) &&
      SUCCEEDED(d3dDevice->StretchRect(from, nullptr, back, nullptr, D3DTEXF_LINEAR)))
    d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
  if (back) back->Release();
  if (from) from->Release();
  unlockRenderMutex();
}

// The frame loop hands the GL context back after every frame, and the device
// adapter is already gone from the frame loop here: make it current directly.
void releaseDeviceHook(IRenderDevice* device) {
  if (d3dDevice != nullptr) d3dDevice->makeCurrent();
  if (g_graphicsHooks.releaseDevice) g_graphicsHooks.releaseDevice(device);
}

// The pause screen's "pause_game" stops the level's time and hands the input to the menu alone;
// "resume_game" gives both back, the level going on from where it stood.
void setLevelPaused(bool paused) {
  GameTimer& timer = GameTimer::get();
  if (timer.isPaused() == paused) return;
  timer.setPaused(paused);
  if (paused)
    InputManager::get().holdForPause();
  else
    InputManager::get().resumeAfterPause();
}

const char g_pauseListener = 0;  // its address is the pause's listener key

void listenForPause() {
  EventDispatcher& events = EventDispatcher::get();
  const ListenerKey key = listenerKey(&g_pauseListener);
  events.subscribe(EventNames::PAUSE_GAME, [](Event&) { setLevelPaused(true); }, key);
  events.subscribe(EventNames::RESUME_GAME, [](Event&) { setLevelPaused(false); }, key);
}

}  // namespace

void GameSceneHooks::installGlobals() {
  EffectRenderBackend::setTextureLookup(&textureByName);
  RenderManager::setParamRegistrar(&registerScriptSwitch);
  // The render manager keeps these across its rebuild at every level unload.
  RenderManager::get().setShadowSource(&g_shadowSource);
  installAnimationBodyHooks();
  PostProcessManager::installIntoFrame();
}

void GameSceneHooks::installApplicationHooks(ApplicationHooks& hooks) {
  installGlobals();
  GraphicsDevice::installHooks(g_graphicsHooks);
  hooks.createDevice = &createDeviceHook;
  hooks.releaseDevice = &releaseDeviceHook;
  hooks.loadEffects = &loadEffectsHook;
  hooks.releaseEffects = &releaseEffectsHook;
  hooks.showFirstImage = &showFirstImageHook;
}

void GameSceneHooks::installEffectBackend() {
  RenderBackend::install(nullptr);
  g_backend.reset();
  RenderManager::get().setGraphics(d3dDevice, mainEffect);
  if (d3dDevice == nullptr || mainEffect == nullptr) return;
  g_backend.reset(new EffectRenderBackend(d3dDevice, mainEffect));
  RenderBackend::install(g_backend.get());
  // Effects reloaded in a running level: the new backend needs the level's shadow atlas.
  if (RenderManager::get().isInitialised()) g_backend->createShadowAtlas();
}

void GameSceneHooks::releaseEffectBackend() {
  RenderBackend::install(nullptr);
  g_backend.reset();
  RenderManager::get().setGraphics(d3dDevice, nullptr);
}

void GameSceneHooks::releaseGraphics() {
  releaseEffectBackend();
  PostProcessManager::get().releaseDeviceResources();
  TextureManager::get().releaseAll();
  MenuController::get().forgetTextures();
  ParticleTextureManager::get().releaseAll();
  D3DParticleDevice::get().releaseDeviceObjects();
}

void GameSceneHooks::levelBoot() {
  activeCamera_ = nullptr;
  debugCamera_ = nullptr;
  // The scene files are parsed after boot; their templates need their builders by then.
  registerSceneBuilders();
  registerParticleBuilders();
  registerSoundBuilders();
  registerRagdollBuilders();
  GameplayHelper::installTrailSwitch();
  LogicManager::get().boot(SceneManager::get().getCurrentSceneName());
  ParallelScheduler::get().start();
  BulletPhysicsManager::get().init();
  AIManager::get().init();
  PostProcessManager::get().init();
  // The render manager starts the deferred renderer and the cube maps with it.
  RenderManager::get().init();
  GameplayManager::get().init();
  ProjectileManager::get().init();
  ParticleSystemManager::get().init();
  AnimationManager& animation = AnimationManager::get();
  animation.init();
  LogicController::get().boot();
  registerFollowerFactory();
  // Short-cuts, the time-scale keys and the reload key read the game's keyboard.
  LogicController::get().setKeyState(&InputKeyState::game());
  ScriptHooks::registerParam("profilerEnabled", &Profiler::get().enabled);
  ScriptHooks::registerParam("animInfo", &animation.animInfo());
  ScriptHooks::registerParam("animEnabled", &animation.animEnabled());
  ScriptHooks::registerParam("freeCamera", &FreeCamera::get().shown);
  // The water render callback is made here.
  LightManager& lights = LightManager::get();
  lights.init();
  ScriptHooks::registerParam("debugLights", &lights.debugLights);
  ScriptHooks::registerParam("cubeMapDebug", &CubeMapManager::get().cubeMapDebug);
  EventDispatcher::get().init();
  // A level begins unpaused, whatever the one before was left in.
  setLevelPaused(false);
  listenForPause();
  GuiManager::get().init();
  TailManager::get().init();
  VideoPlayer::instance().init();
  EntityManager::get().boot();
  // The sound manager starts last, and only when it is not running already.
  if (!SoundManager::get().isInitialised()) SoundManager::get().init();
  // The render-effect facade after the dispatcher and the render manager it hooks into; the end
  // of its credits hands the title back to the menu.
  DemoRenderManager& effects = DemoRenderManager::get();
  effects.init();
  effects.setCreditsEndHook([] {
    CommandManager::get().appendCommand("cm:wait()", 1.0f);
    CommandManager::get().appendCommand("menu:changeScreen(\"title\")", 0.0f);
    MenuScriptInterface::get().setEnabledMenuEvents(true);
  });
}

void GameSceneHooks::levelLoad(const std::string& sceneName, const std::vector<std::string>& files) {
  MeshManager::get().setSceneName(sceneName);
  XMLSceneParser parser;
  for (const std::string& file : files) {
    const std::string path = "data/scenes/" + sceneName + "/" + file + ".xml";
    if (parser.parseSceneFile(path)) Log::dbg("Scene loaded %s\n", path.c_str());
  }
}

void GameSceneHooks::useCamera(CameraComp* camera) {
  activeCamera_ = camera;
  RenderManager::get().setCamera(camera);
  AnimationManager::get().setCamera(camera ? camera->getOwner() : nullptr);
}

void GameSceneHooks::setupCameras() {
  Entity* holder = EntityManager::get().getEntityByTag("mainCamera");
  CameraComp* main = holder ? holder->getComponent<CameraComp>() : nullptr;

  Entity* debugEntity = new Entity;
  debugCamera_ = new CameraComp;
  debugEntity->setName("debug_camera");
  debugEntity->addComponent(debugCamera_);
  const float aspect =
      Application::height > 0 ? static_cast<float>(Application::width) / static_cast<float>(Application::height) : 1.0f;
  debugCamera_->setPerspective(1.0471976f, aspect, 1.0f, 500.0f);
  debugCamera_->lookAt(Vector3(15, 20, 0), Vector3(0, -1, 1), Vector3(0, 1, 0));
  debugCamera_->init();
  EntityManager::get().addEntity(debugEntity);

  // A level without a "mainCamera" is seen through its first fixed camera, and
  // with none of those through the debug camera, rather than from nowhere.
  if (main == nullptr) {
    Entity* fixed = EntityManager::get().getEntityByTag("camera");
    main = fixed ? fixed->getComponent<CameraComp>() : nullptr;
  }
  if (main == nullptr) {
    Log::errorOnce("nomaincamera:" + SceneManager::get().getCurrentSceneName(),
                   "level \"%s\" has no entity tagged \"mainCamera\" with a camera; using the debug camera",
                   SceneManager::get().getCurrentSceneName().c_str());
    main = debugCamera_;
  }
  useCamera(main);
}

void GameSceneHooks::levelOnLoaded(IScene&) {
  // A level whose script did not load has no player and none of its logic: the
  // title comes back (or, with nobody watching, the run ends with an error status).
  const bool scriptLoaded = LogicManager::get().isScriptLoaded();
  // A script that defines no load_player (an empty file) makes no player either.
  const bool playerMade = scriptLoaded && LogicManager::get().loadPlayer();
  setupCameras();
  if (d3dDevice != nullptr) {
    d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    d3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d3dDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  }
  EntityManager::get().findPlayer();
  FreeCamera::get().create(activeCamera_, EntityManager::get().getPlayerTransform());
  // Helper textures kept resident, and the assist entity with the help prompts.
  TextureManager::get().getTexture("noise", true);
  TextureManager::get().getTexture("distortion_texture", true);
  Entity* assist = new Entity;
  assist->setName("game_assist");
  assist->setTag("game_assist");
  assist->addComponent(new GameAssistenceComp);
  assist->init();
  EntityManager::get().addEntity(assist);
  platform::srand(static_cast<unsigned>(GameTimer::get().getTime()));
  if (!playerMade)
    refuseLevel(scriptLoaded ? "its script makes no player (see the error above)"
                             : "its script did not load (see the error above)");
}

void GameSceneHooks::refuseLevel(const char* why) {
  const std::string text = "level \"" + SceneManager::get().getCurrentSceneName() + "\" is not played: " + why;
  if (Application::isUnattended()) {
    Application::endWithError(text);
    return;
  }
  Log::error("%s; back to the title", text.c_str());
  SceneManager::get().changeScene(DemoGame::kMenuScene);
}

void GameSceneHooks::levelUpdate() {
  static Profile* const profile = Profiler::get().getEntry("update");
  const ProfileScope timed(profile);
  // Paused, nothing of the level moves: only the menu over it runs, and the level's last
  // picture stays behind it (its drawing reads the stood time and zero deltas).
  if (GameTimer::get().isPaused()) {
    MenuController::get().update();
    return;
  }
  EntityManager::get().update();
  RenderManager::get().update();
  AIManager::get().update();
  LogicController::get().update();
  AnimationManager::get().update();
  GameplayManager::get().update();
  // The free camera's switch: shown, or the view given back.
  if (CameraComp* view = FreeCamera::get().viewChange(activeCamera_)) useCamera(view);
  DemoRenderManager::get().update();
  LightManager::get().update();
  GuiManager::get().update();
  TailManager::get().update();
  SoundManager::get().update();
  VideoPlayer::instance().update();
  MenuController::get().update();
  BulletPhysicsManager::get().update();
  GameplayManager::get().lateUpdate();
  ParticleSystemManager::get().update();
}

void GameSceneHooks::levelRender() {
  static Profile* const profile = Profiler::get().getEntry("render");
  const ProfileScope timed(profile);
  RenderManager& renderManager = RenderManager::get();
  CameraComp* camera = renderManager.getActiveCamera();
  if (d3dDevice != nullptr && camera != nullptr) {
    // Fixed-function transforms for the debug drawing.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    d3dDevice->SetTransform(D3DTS_VIEW, &identity);
    d3dDevice->SetTransform(D3DTS_PROJECTION, &camera->viewProjection);
  }
  renderManager.render();
  AnimationManager::get().renderDebug();
  Profiler::get().drawReport(10, 10);
  OverlayQuadList::get().render();
  GuiManager::get().render();
  ParticleSystemManager::get().renderStage(3);
  MenuController::get().render();
}

void GameSceneHooks::levelUnload() {
  OverlayQuadList::get().clear();
  GuiManager::get().clear();
  VideoPlayer::instance().clear();
  BulletPhysicsManager::get().clear();
  AIManager::get().clear();
  RenderManager::resetRenderManager();
  DemoRenderManager::get().reset();
  ParticleSystemManager::get().clear();
  GameplayManager::get().clear();
  AnimationManager::get().clear();
  SoundManager::get().release();
  LogicController::get().clear();
  PostProcessManager::get().reset();
  CubeMapManager::get().clear();
  LightManager::get().clear();
  TailManager::get().clear();
  setLevelPaused(false);
  // The dispatcher goes before the entities so no listener of a deleted component survives.
  EventDispatcher::get().clear();
  EntityManager::get().clear();
  FreeCamera::get().clear();
  activeCamera_ = nullptr;
  debugCamera_ = nullptr;
  // The shared effect and the device outlive the level and still hold the targets its last
  // frame used (the G-buffer, the screen targets, the shadow atlas, the post-processing's):
  // without letting go of them they would stay on the title and beside the next level's own.
  if (mainEffect != nullptr) mainEffect->releaseTargetTextures();
  if (d3dDevice != nullptr) {
    for (DWORD stage = 0; stage < DWORD(Device::kMaxSamplers); ++stage) d3dDevice->SetTexture(stage, nullptr);
    for (DWORD index = 1; index < DWORD(Device::kMaxRenderTargets); ++index) d3dDevice->SetRenderTarget(index, nullptr);
  }
  // The level's large buffers (render targets, the driver's copies of textures) leave
  // holes in the allocator's heap that it keeps; without handing them back the
  // process grows by some megabytes on every title -> level -> title round.
  malloc_trim(0);
}

bool GameSceneHooks::levelSetCamera(const std::string& entityName) {
  if (activeCamera_ != nullptr && activeCamera_->getOwner() != nullptr &&
      activeCamera_->getOwner()->getName() == entityName)
    return false;
  Entity* entity = EntityManager::get().getEntityByName(entityName);
  CameraComp* camera = entity ? entity->getComponent<CameraComp>() : nullptr;
  if (camera == nullptr) {
    Log::errorOnce("nocamera:" + entityName, "no camera on entity \"%s\"; the active camera stays",
                   entityName.c_str());
    return false;
  }
  entity->enable();
  useCamera(camera);
  return true;
}

void GameSceneHooks::guiBoot() {
  VideoPlayer::instance().init();
  SoundManager::get().init();
  MenuController::get().init();
}

void GameSceneHooks::guiUpdate() {
  MenuController::get().update();
  VideoPlayer::instance().update();
}

void GameSceneHooks::guiRender() { MenuController::get().render(); }

void GameSceneHooks::guiUnload() { VideoPlayer::instance().clear(); }

void GameSceneHooks::sceneLoaded(int, bool sendEvent) {
  Event loaded(EventNames::SCENE_LOADED);
  if (sendEvent) EventDispatcher::get().sendEvent(loaded);
  MenuController::get().onSceneLoaded();
}

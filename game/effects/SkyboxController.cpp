/*
 * Fades between the level's own sky and a second cube texture for the character switch, and blends
 * the particle and scene fog colours towards po's fog in step with it. It also turns the skybox to
 * an axis and angle read from its XML and gives the sun and rain values to the effect. init loads
 * these properties and the rainy render sets, registers them for editing and hands both cube
 * textures to the cube map manager. onSceneLoaded takes the two live fogs and keeps a copy of
 * their colours; update advances the fader each frame and applies the blend.
 */
#include "game/effects/SkyboxController.h"

#include "game/core/AttributeMap.h"
#include "game/core/CameraComp.h"
#include "game/core/CubeTextureCache.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/PropertiesRegistry.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/particles/ParticleSystemManager.h"
#include "game/postprocess/PostProcessManager.h"
#include "game/render/CubeMapManager.h"
#include "game/render/Material.h"
#include "game/render/MeshRenderComp.h"
#include "game/render/RenderBackend.h"
#include "game/render/RenderManager.h"

const char* const SkyboxController::kFile = "data/gameplay/skybox_controller.xml";

namespace {
// Both skies take this long to change, whatever the builder's fade time says.
constexpr float kCharacterFade = 2.0f;

// f weighs first. With f = 1 the result is first, with f = 0 it is second, and f = 0.25 with first
// 1 and second 0 gives 0.25. Only the three colour channels are written.
void blend(float* live, const float* first, const float* second, float f) {
  for (int i = 0; i < 3; ++i) live[i] = first[i] * f + second[i] * (1.0f - f);
}

// Only the two colours are copied; the fog's other fields stay as they were in to.
void copyColours(Fog& to, const Fog& from) {
  for (int i = 0; i < 3; ++i) {
    to.fog_color[i] = from.fog_color[i];
    to.fog_color_y[i] = from.fog_color_y[i];
  }
}
}  // namespace

SkyboxController::SkyboxController() = default;

SkyboxController::~SkyboxController() {
  GameplayManager::get().removeComponent(this);
  PropertiesRegistry& registry = PropertiesRegistry::get();
  registry.remove(this);
  registry.remove(&rainyDeferred);
  registry.remove(&rainyGodRaysEditor_);
  registry.remove(&rainyHdrEditor_);
}

void SkyboxController::init() {
  load(kFile);  // a missing file keeps the values held
  PropertiesRegistry& registry = PropertiesRegistry::get();
  registry.add("skybox_controller", this);
  rainyDeferred.load("data/render/deferred_render_properties_rainy.xml");
  registry.add("deferred_properties_rainy", &rainyDeferred);
  rainyGodRays.load("data/render/god_rays_rainy.xml");
  // The god rays and HDR sets are loaded into their members but registered through separate editor
  // objects.
  registry.add("god_rays_rainy", &rainyGodRaysEditor_);
  rainyHdr.load("data/render/hdr_rainy.xml");
  registry.add("hdr_rainy", &rainyHdrEditor_);
  poFog.setName("fog_po");
  poFog.load();
  registry.add("fog_po", &poFog);

  CubeMapManager& cubes = CubeMapManager::get();
  MeshRenderComp* mesh = getOwner() != nullptr ? getOwner()->getComponent<MeshRenderComp>() : nullptr;
  // A skybox without a mesh has no first sky: the second one still fades in for po.
  Material* material = mesh != nullptr && mesh->getMaterialCount() > 0 ? mesh->getMaterial(0) : nullptr;
  cubes.setSkyboxTexture(material != nullptr ? material->getDiffuseCubeTexture() : nullptr);
  cubes.setSkyboxTexture2(CubeTextureCache::get().getCubeTexture("skybox_blue"));
  cubes.setSkyboxFade(skyBlend);
  GameplayManager::get().addComponent(this);
}

void SkyboxController::onSceneLoaded() {
  // The managers own these fogs; the controller keeps pointers so that update writes into them
  // directly.
  particleFog = &ParticleSystemManager::get().getFog();
  sceneFog = &PostProcessManager::get().getHdrChain().getFog();
  // These copies hold the level's own colours. Each blend starts from them and not from the live
  // fog it overwrites, so the colours do not drift from frame to frame.
  copyColours(particleFogColours, *particleFog);
  copyColours(sceneFogColours, *sceneFog);
}

void SkyboxController::update() {
  skyFader.update(GameTimer::get().delta);
  skyBlend = skyFader.value;
  // Until onSceneLoaded has run, both pointers are null and only the sky fade and the rotation are
  // applied.
  if (particleFog != nullptr && sceneFog != nullptr) {
    const float f = skyBlend;
    // At a blend of 1 the fogs keep the level's colours, at 0 they take po's, and 0.5 gives an
    // even mix.
    blend(particleFog->fog_color, particleFogColours.fog_color, poFog.fog_color, f);
    blend(particleFog->fog_color_y, particleFogColours.fog_color_y, poFog.fog_color_y, f);
    blend(sceneFog->fog_color, sceneFogColours.fog_color, poFog.fog_color, f);
    blend(sceneFog->fog_color_y, sceneFogColours.fog_color_y, poFog.fog_color_y, f);
  }
  CubeMapManager::get().setSkyboxFade(skyBlend);
  if (TransformComp* transform = getTransform()) {
    D3DXQUATERNION q;
    // The rotation is set outright from the loaded angle rather than added to each frame, so the
    // sky keeps a fixed orientation.
    D3DXQuaternionRotationAxis(&q, &rotationAxis, rotationAngle);
    transform->setRotation(q);
  }
}

void SkyboxController::fadeToPo(float) { skyFader.fadeOut(kCharacterFade); }

void SkyboxController::fadeToHun(float) { skyFader.fadeIn(kCharacterFade); }

void SkyboxController::setShaderParams() {
  RenderBackend& fx = RenderBackend::current();
  fx.setFloat("sunFactor", sunFactor);
  D3DXVECTOR3 centre = rainOffset;
  // rainOffset is taken into the camera's view space, so rainCenter is relative to the camera.
  // Without a camera it is passed unchanged.
  if (CameraComp* camera = RenderManager::get().getCamera()) D3DXVec3TransformCoord(&centre, &rainOffset, &camera->view);
  fx.setFloatArray("rainCenter", &centre.x, 3);
  fx.setFloat("rainRadius", rainRadius);
  fx.setFloat("rainScaleFactor", rainScaleFactor);
}

void SkyboxController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // Only the properties element is read, and a missing attribute keeps the current value.
  if (elem != "properties") return;
  rotationAngle = atts.getFloat("angle", rotationAngle);
  rotationAxis = atts.getVector3("axis", rotationAxis);
}

void SkyboxController::save(const std::string&) {
  // The argument is ignored: the file written is the one held, or kFile when no name is held.
  openFile(getFileName().empty() ? kFile : getFileName());
  openElement("skybox_controller", false);
  openElement("properties", true);
  writeFloat("angle", rotationAngle);
  writeVector3("axis", rotationAxis);
  closeElement();
  closeElement();
  closeFile();
}

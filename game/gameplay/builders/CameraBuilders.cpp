/*
 * Registers three scene builders with the parser. The main camera gets its controller, lens, view
 * and sounds in beginEntity. The rigid-animated camera gets its components in beginEntity, takes
 * its lens through setCameraProperties, and in endEntity aims itself from the entity's placement
 * and adds its keyframe track. The spline builder reads its points as soon as the entity begins.
 */
#include "game/gameplay/builders/CameraBuilders.h"

#include <memory>

#include "game/ai/XMLSplineParser.h"
#include "game/animation/RigidAnimationComp.h"
#include "game/animation/SplineComp.h"
#include "game/core/Application.h"
#include "game/core/CameraComp.h"
#include "game/core/Config.h"
#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/core/XMLSceneParser.h"
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"
#include "game/gameplay/cameras/CollisionCameraComponent.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/sound/SoundComp.h"

namespace {
float screenAspectRatio() {
  const Config& config = Config::get();
  // The configured resolution wins, then the window size; 1280 by 720 gives about 1.78. With
  // neither valid, the ratio falls back to 4:3.
  if (config.x_res > 0 && config.y_res > 0) return static_cast<float>(config.x_res) / static_cast<float>(config.y_res);
  if (Application::width > 0 && Application::height > 0)
    return static_cast<float>(Application::width) / static_cast<float>(Application::height);
  return 4.0f / 3.0f;
}
}  // namespace

void MainCameraBuilder::beginEntity(Entity* entity) {
  entity->setName("mainCamera");
  entity->setTag("mainCamera");
  CameraComp* camera = new CameraComp;
  entity->addComponent(new ThirdPCameraController);
  entity->addComponent(camera);
  // 1.2217305 radians is 70 degrees, the same as the rigid-animated cameras' default; the view
  // reaches from 0.1 to 180 units.
  camera->setPerspective(1.2217305f, screenAspectRatio(), 0.1f, 180.0f);
  camera->lookAt(Vector3(6, 7, 5), Vector3(3, 0, 0), Vector3(0, 1, 0));
  entity->addComponent(new CollisionCameraComponent);
  SoundComp* sounds = new SoundComp("mainCameraSound");
  for (const char* name : {"checkpoint1", "stone_door", "whisper1", "whisper2", "whisper3", "whisper4", "chimes_final"})
    sounds->addSound(name, 1, "data/audio/", false);
  entity->addComponent(sounds);
}

void CameraRigidAnimBuilder::beginEntity(Entity* entity) {
  // The tag lets the parser hand this builder the object's properties.
  entity->setTag("camera");
  entity->addComponent(new CameraComp);
  entity->addComponent(new CinematicCameraControllerComp);
}

void CameraRigidAnimBuilder::setCameraProperties(float fovDegrees, float nearDistance, float farDistance) {
  fov = fovDegrees;
  znear = nearDistance;
  zfar = farDistance;
}

void CameraRigidAnimBuilder::endEntity(Entity* entity) {
  CameraComp* camera = entity->getComponent<CameraComp>();
  if (camera == nullptr) return;
  const Vector3 eye = entity->getPosition();
  const Vector3 front = entity->getTransform()->getFront();
  // Degrees become radians here: the default 70 gives about 1.2217. The values are those set
  // through setCameraProperties, or the defaults when none were set.
  camera->setPerspective(fov * 0.017453292f, screenAspectRatio(), znear, zfar);
  // A target half a unit along the entity's front makes the camera look the way the entity faces,
  // with world Y as up.
  camera->lookAt(eye, eye + front * 0.5f, Vector3(0, 1, 0));
  RigidAnimationComp* track = new RigidAnimationComp;
  track->load(entity->getName());
  track->setUsePhysicsBody(true);
  track->setRepeats(false);
  track->setAutoPlay(false);
  entity->addComponent(track);
}

void SplineBuilder::beginEntity(Entity* entity) {
  entity->setTag("spline");
  SplineComp* spline = new SplineComp;
  const std::string path = "data/splines/" + entity->getName() + ".xml";
  XMLSplineParser parser(spline);
  // A missing or bad spline file is only logged; the entity still gets its spline component.
  if (!parser.xmlParseFile(path)) Log::error("spline %s: %s", path.c_str(), parser.getErrorText().c_str());
  entity->addComponent(spline);
}

void registerCameraBuilders() {
  XMLSceneParser::registerBuilder("mainCamera", &newBuilder<MainCameraBuilder>);
  XMLSceneParser::registerBuilder("camera_rigidanim", &newBuilder<CameraRigidAnimBuilder>);
  XMLSceneParser::registerBuilder("spline", &newBuilder<SplineBuilder>);
}

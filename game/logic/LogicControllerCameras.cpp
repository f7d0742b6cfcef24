// The level script's cameras: accents, spline flights, the third-person
// camera's pitch and cinematic controllers attached by name.
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/IScene.h"
#include "game/core/Log.h"
#include "game/core/SceneManager.h"
#include "game/core/TransformComp.h"
#include "game/gameplay/cameras/CinematicCameraControllerComp.h"
#include "game/gameplay/cameras/ThirdPCameraController.h"
#include "game/logic/CascadeText.h"
#include "game/logic/LogicController.h"

namespace {
// The up direction (positive y) that every lookAt in this file uses.
const Vector3 kUp(0.0f, 1.0f, 0.0f);

// Switches the current scene's view to the named camera; nothing happens when no scene is current.
void makeActive(const std::string& camera) {
  if (IScene* scene = SceneManager::get().getCurrentScene()) scene->setCamera(camera);
}

// The third-person camera's controller; reported (once per call site) when the level has none.
ThirdPCameraController* thirdPersonCamera(const char* call) {
  const Entity* holder = EntityManager::get().getEntityByTag("mainCamera");
  // A missing "mainCamera" entity and an entity without the component both give null here, so both
  // cases lead to the same report.
  ThirdPCameraController* controller = holder ? holder->getComponent<ThirdPCameraController>() : nullptr;
  if (controller == nullptr)
    Log::errorOnce(std::string("nomaincontroller:") + call,
                   "level script: %s needs a \"mainCamera\" with its third-person controller", call);
  return controller;
}

// Attaches the controller, or frees it when the entity refuses it.
CinematicCameraControllerComp* attach(Entity* camera, CinematicCameraControllerComp* controller) {
  if (camera->addComponent(controller)) return controller;
  // When the entity refuses the new controller, it is deleted, and whatever
  // CinematicCameraControllerComp the entity already has is returned instead; this may be null.
  delete controller;
  return camera->getComponent<CinematicCameraControllerComp>();
}
}  // namespace

void LogicController::activateAccentCamera(const std::string& camera, const std::string& target, float seconds) {
  // When executeOnCascade is set, the call goes on only if recordCommand accepts the command text,
  // with seconds as its duration.
  if (executeOnCascade &&
      !recordCommand(CascadeText("activateAccentCamera").arg(camera).arg(target).arg(seconds).str(), seconds)) {
    return;
  }
  EntityManager& entities = EntityManager::get();
  Entity* subject = entities.getEntityByName(target);
  const Entity* mainCamera = entities.getEntityByTag("mainCamera");
  // Nothing is created when either entity is missing, so a failed call leaves no half-built camera
  // behind.
  if (subject == nullptr || mainCamera == nullptr) {
    Log::error("level script: activateAccentCamera needs the entity \"%s\" and a \"mainCamera\"", target.c_str());
    return;
  }
  // The subject's position is read once, so the camera aims where the subject stood at this call.
  const Vector3 at = subject->getTransform()->getPosition();
  Entity* made = createCamera(camera);
  CinematicCameraControllerComp* controller = attach(made, new CinematicCameraControllerComp(seconds, subject));
  // The new camera starts at the main camera's eye and looks at the subject, so the cut begins
  // from the current view point.
  const Vector3 eye = mainCamera->getTransform()->getPosition();
  made->getTransform()->setPosition(eye);
  made->getComponent<CameraComp>()->lookAt(eye, at, kUp);
  // The target's name picks the state: "player" gives accentToPlayer and any other name gives
  // accentToObject; no state is requested when attach returned null.
  if (controller != nullptr) controller->requestState(target == "player" ? "accentToPlayer" : "accentToObject");
  // The camera is made active last, once its position and view are set.
  makeActive(camera);
}

void LogicController::activateSplineCamera(const std::string& camera, const std::string& spline, float seconds) {
  if (executeOnCascade &&
      !recordCommand(CascadeText("activateSplineCamera").arg(camera).arg(spline).arg(seconds).str(), seconds)) {
    return;
  }
  Entity* path = EntityManager::get().getEntityByName(spline);
  if (path == nullptr) {
    Log::error("level script: activateSplineCamera: no spline entity \"%s\"", spline.c_str());
    return;
  }
  // "mainCamera" is not created again: its third-person controller is put on the spline instead,
  // and the active camera is not switched.
  if (camera == "mainCamera") {
    if (ThirdPCameraController* follow = thirdPersonCamera("activateSplineCamera")) {
      follow->setSpline(spline);
      follow->requestState("followSpline");
    }
    return;
  }
  Entity* made = createCamera(camera);
  const Vector3 start = path->getTransform()->getPosition();
  // Aimed at its own eye: the camera keeps a valid view until the flight aims it.
  made->getComponent<CameraComp>()->lookAt(start, start, kUp);
  // The controller follows the spline entity for the given seconds.
  if (CinematicCameraControllerComp* controller = attach(made, new CinematicCameraControllerComp(seconds, path)))
    controller->requestState("followSpline");
  makeActive(camera);
}

void LogicController::changeCameraPitch(float degrees) {
  // Converts degrees to radians (pi/180 ≈ 0.017453292); for example, 30 gives about 0.5236.
  if (ThirdPCameraController* follow = thirdPersonCamera("changeCameraPitch")) follow->setPitch(degrees * 0.017453292f);
}

void LogicController::addCinematicCameraController(const std::string& name) {
  Entity* entity = EntityManager::get().getEntityByName(name);
  if (entity == nullptr) {
    Log::error("level script: addCinematicCameraController: no entity \"%s\"", name.c_str());
    return;
  }
  // A default controller with no state requested; it is deleted when the entity refuses it, with
  // no report.
  CinematicCameraControllerComp* controller = new CinematicCameraControllerComp;
  if (!entity->addComponent(controller)) delete controller;
}

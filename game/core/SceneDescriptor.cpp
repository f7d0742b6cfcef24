/*
 * Builds a new heap-allocated Scene or GUIScene from a descriptor, copying its name and files in
 * order.
 */
#include "game/core/SceneDescriptor.h"

#include "game/core/GUIScene.h"
#include "game/core/Scene.h"

IScene* SceneDescriptor::createScene() const {
  IScene* scene = is3D ? static_cast<IScene*>(new Scene()) : static_cast<IScene*>(new GUIScene());
  scene->setName(name);
  for (const std::string& f : files) scene->addFile(f);
  return scene;
}

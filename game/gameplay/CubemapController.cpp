/*
 * Places a cube map's capture point by offsets along the root entity's left, up and front axes.
 * The offset is recomputed on every update, so the point follows the root as it moves and turns.
 */
#include "game/gameplay/CubemapController.h"

#include "game/core/AttributeMap.h"
#include "game/core/Entity.h"
#include "game/core/TransformComp.h"
#include "game/core/GameplayManager.h"
#include "game/render/CubeMap.h"

CubemapController::~CubemapController() { GameplayManager::get().removeComponent(this); }

std::string CubemapController::settingsFile() const {
  return "data/gameplay/cubemap_controller_" + getOwnerName() + ".xml";
}

void CubemapController::init() {
  cubeMap = getOwner() != nullptr ? getOwner()->findComponent<CubeMap>() : nullptr;
  Entity* root = getRootEntity();
  rootTransform = root != nullptr ? root->getTransform() : nullptr;
  // Runs before load while the offsets are still 0, so until the first update the cube map gets a
  // zero offset.
  applyOffset();
  load(settingsFile());  // a missing file leaves the offsets at 0
  GameplayManager::get().addComponent(this);
}

void CubemapController::update() { applyOffset(); }

void CubemapController::applyOffset() {
  if (cubeMap == nullptr || rootTransform == nullptr) return;
  // Offsets of 10, 25 and 25 put the point 10 units along the root's left, 25 up and 25 forward.
  const Vector3 offset = rootTransform->getLeft() * leftOffset + rootTransform->getUp() * upOffset +
                         rootTransform->getFront() * frontOffset;
  cubeMap->setOffset(offset);
}

void CubemapController::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "properties") return;
  // The defaults apply per attribute, so a file that gives only upOffset still gets 10 and 25 for
  // the others.
  leftOffset = atts.getFloat("leftOffset", 10.0f);
  upOffset = atts.getFloat("upOffset", 25.0f);
  frontOffset = atts.getFloat("frontOffset", 25.0f);
}

void CubemapController::save(const std::string&) {
  openFile(getFileName().empty() ? settingsFile() : getFileName());
  openElement("smasheable_controller", false);
  openElement("properties", true);
  writeFloat("leftOffset", leftOffset);
  writeFloat("upOffset", upOffset);
  writeFloat("frontOffset", frontOffset);
  closeElement();
  closeElement();
  closeFile();
}

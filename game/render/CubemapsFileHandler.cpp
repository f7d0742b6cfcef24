/*
 * Parse callbacks that build cube maps into a manager and a writer for the reverse. loadInto sets
 * the target, and load then drives onStartElement and onEndElement. A "cubemap" element creates
 * the kind, puts it on a new entity the manager adopts and fills its parameters. The
 * "facesAlwaysOn" elements set faces in order. The cubemap's end tag runs the entity's init. save
 * writes only cube maps marked fromFile, in the same attribute names, so a file reads back as
 * written.
 */
#include "game/render/CubemapsFileHandler.h"

#include <vector>

#include "game/core/Entity.h"
#include "game/core/Log.h"
#include "game/render/CubeMap.h"
#include "game/render/CubeMapManager.h"

bool CubemapsFileHandler::loadInto(const std::string& path, CubeMapManager* target) {
  target_ = target;
  open_ = last_ = nullptr;
  nextFace_ = 0;
  const bool ok = load(path);
  if (open_ != nullptr) {  // a file cut short inside a "cubemap": finish it as its end tag would
    open_->getOwner()->init();
    open_ = nullptr;
  }
  last_ = nullptr;
  target_ = nullptr;
  return ok;
}

void CubemapsFileHandler::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (target_ == nullptr) return;
  if (elem == "cubemaps_properties") {
    target_->enabled = atts.getBool("enabled", true);
  } else if (elem == "cubemap") {
    last_ = nullptr;
    // A missing type reads as 3.
    const int type = atts.getInt("cubemapType", 3);
    if (type < 0 || type > 3) {  // createCubeMap knows these four
      Log::error("%s: cube map of unknown type %d skipped", fileName.c_str(), type);
      return;
    }
    CubeMap* cm = CubeMapManager::createCubeMap(type);
    cm->fromFile = true;
    Entity* entity = new Entity();
    entity->addComponent("CubeMap", cm);
    // Adopted at once, so the manager's clear deletes the entity even if the file ends early.
    target_->adopt(entity);
    entity->setName(atts.getString("name", "noname_in_xml"));
    cm->size = atts.getFloat("size", 10.0f);
    cm->dynamic = atts.getBool("isDynamic", true);
    cm->setPosition(atts.getVector3("position", Vector3(0, 0, 0)));
    cm->offset = atts.getVector3("offsetPosition", Vector3(0, 0, 0));
    cm->aspect = atts.getFloat("aspectRatio", cm->aspect);
    cm->znear = atts.getFloat("zNear", cm->znear);
    cm->zfar = atts.getFloat("zFar", cm->zfar);
    // The value is read through getFloatAsInt rather than getInt.
    cm->cameraType = atts.getFloatAsInt("cameraType", 1);
    // The attribute name is spelled as in the file, and save writes the same name.
    cm->activationDistance = atts.getFloat("activacionDistance", cm->activationDistance);
    // open_ is cleared at the end tag so init runs once. last_ stays set so the following
    // facesAlwaysOn elements still find this cube map.
    open_ = last_ = cm;
    nextFace_ = 0;
  } else if (elem == "facesAlwaysOn") {
    if (last_ == nullptr) return;
    const bool on = atts.getBool("faceOn", false);
    // Faces fill from 0 in order, and a seventh element or later is ignored. A skipped cube map
    // leaves last_ null, so its face elements are dropped too.
    if (nextFace_ < CubeMap::kFaces) last_->facesAlwaysOn[nextFace_++] = on;
  }
}

void CubemapsFileHandler::onEndElement(const std::string& elem) {
  if (elem != "cubemap" || open_ == nullptr) return;
  // save writes the facesAlwaysOn elements after the cubemap element closes, so they are applied
  // through last_ after init has run.
  open_->getOwner()->init();
  open_ = nullptr;
}

void CubemapsFileHandler::save(const std::string& name) {
  if (target_ == nullptr) return;
  const std::string path = name.empty() ? fileName : name;
  if (path.empty()) return;
  std::vector<CubeMap*> all;
  target_->getCubeMaps(all);
  openFile(path);
  openElement("cubemapManager", false);
  openElement("cubemaps_properties", true);
  writeBool("enabled", target_->enabled);
  closeElement();
  openElement("cubemaps", false);
  for (CubeMap* cm : all) {
    // Cube maps built from entities in the level rather than from this file are never written.
    if (!cm->fromFile || cm->getOwner() == nullptr) continue;
    openElement("cubemap", true);
    writeInt("cubemapType", cm->cubeMapType);
    writeString("name", cm->getOwner()->getName());
    writeFloat("size", cm->size);
    writeFloat("activacionDistance", cm->activationDistance);
    writeBool("isDynamic", cm->dynamic);
    writeVector3("position", cm->getOwner()->getPosition());
    writeVector3("offsetPosition", cm->offset);
    writeFloat("aspectRatio", cm->aspect);
    writeFloat("zNear", cm->znear);
    writeFloat("zFar", cm->zfar);
    writeInt("cameraType", cm->cameraType);
    closeElement();
    for (int f = 0; f < CubeMap::kFaces; ++f) {
      openElement("facesAlwaysOn", true);
      writeBool("faceOn", cm->facesAlwaysOn[f]);
      closeElement();
    }
  }
  closeElement();
  closeElement();
  closeFile();
}

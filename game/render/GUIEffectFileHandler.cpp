/*
 * Reads and writes a GUI effect file for one component. loadInto points the handler at its target
 * only while the load runs, onStartElement copies the properties name into that target, and save
 * writes the file of the target set with setTarget.
 */
#include "game/render/GUIEffectFileHandler.h"

#include "game/render/GUIEffectComp.h"

bool GUIEffectFileHandler::loadInto(const std::string& path, GUIEffectComp* target) {
  target_ = target;
  const bool ok = load(path);
  target_ = nullptr;
  return ok;
}

void GUIEffectFileHandler::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "properties" && target_) target_->setName(atts.getString("name", "noname_in_xml"));
}

void GUIEffectFileHandler::onEndElement(const std::string& /*elem*/) {}

void GUIEffectFileHandler::save(const std::string& name) {
  if (!target_) return;
  openFile(name.empty() ? fileName : name);
  openElement("gui_effect", false);
  openElement("properties", true);
  writeString("name", target_->getName());
  closeElement();
  closeElement();
  closeFile();
}

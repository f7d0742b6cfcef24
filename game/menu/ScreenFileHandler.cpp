/*
 * Reads and writes the menu's screens file for the controller. On reading, a resource element's
 * attributes fill a pending record, which the matching end element merges into the controller's
 * definitions, replacing any definition with the same name. write emits the same attributes in
 * definition order.
 */
#include "game/menu/ScreenFileHandler.h"

#include "game/core/AttributeMap.h"
#include "game/menu/MenuController.h"

void ScreenFileHandler::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem == "menu_properties") {
    controller->targetResolution = atts.getVector3("targetResolution", Vector3(1280, 768, 0));
  } else if (elem == "resource") {
    // A new resource element discards any record still pending. Missing attributes fall back to
    // the defaults given here.
    pending = std::make_unique<MenuResource>();
    pending->name = atts.getString("name", "noname_in_xml");
    pending->alias = atts.getString("alias", "noname_in_xml");
    pending->type = atts.getInt("type", 0);
    pending->position = atts.getVector3("position", Vector3(0, 0, 0));
    pending->resolution = atts.getVector3("resolution", Vector3(1280, 768, 0));
  }
}

void ScreenFileHandler::onEndElement(const std::string& elem) {
  if (elem != "resource" || !pending) return;
  std::vector<MenuResource>& defs = controller->definitions;
  bool replaced = false;
  // Example: two elements both named "logo" leave one definition, which holds the second element's
  // values at the first one's place in the list.
  for (MenuResource& d : defs) {
    if (d.name == pending->name) {
      d = *pending;
      replaced = true;
      break;
    }
  }
  if (!replaced) defs.push_back(*pending);
  pending.reset();
}

void ScreenFileHandler::save(const std::string& name) { write(name); }

bool ScreenFileHandler::write(const std::string& name) {
  openFile(name);
  openElement("menu", false);
  openElement("menu_properties", true);
  writeString("name", controller->menuName);
  writeVector3("targetResolution", controller->targetResolution);
  closeElement();
  openElement("resources", false);
  for (const MenuResource& d : controller->definitions) {
    openElement("resource", true);
    writeString("name", d.name);
    writeString("alias", d.alias);
    writeInt("type", d.type);
    writeVector3("position", d.position);
    writeVector3("resolution", d.resolution);
    closeElement();
  }
  closeElement();
  closeElement();
  return closeFile();
}

#pragma once
// The menu's screens file: the authored resolution and the definition of every
// menu resource by name. Read once at menu init, written back on save and quit
// (escaped, through a temporary file renamed over the old one).
#include <memory>
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/menu/MenuResource.h"

class MenuController;

class ScreenFileHandler : public SerializerWrapper {
 public:
  explicit ScreenFileHandler(MenuController* controller) : controller(controller) {}
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string& elem) override;
  void save(const std::string& name) override;
  /// The menu shows what was read before a fault.
  std::string faultFallback() const override {
    return "the menu shows what was read before the fault, and the file is not written back";
  }
  /// Writes the file; false when it could not be written (the old file stays).
  bool write(const std::string& name);

 private:
  MenuController* controller;
  std::unique_ptr<MenuResource> pending;
};

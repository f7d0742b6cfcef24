#pragma once
// Reads and writes a GUI effect file:
//   <gui_effect><properties name="fade_in"/></gui_effect>
#include <string>

#include "game/core/SerializerWrapper.h"

class GUIEffectComp;

class GUIEffectFileHandler : public SerializerWrapper {
 public:
  /// Loads path into target (target only while the load runs); false when it cannot be read or parsed.
  bool loadInto(const std::string& path, GUIEffectComp* target);
  /// "properties": "name" (default "noname_in_xml") becomes the target's name.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing happens at element ends.
  void onEndElement(const std::string& elem) override;
  /// Writes the file of the target set with setTarget (name, or the stored file name when empty).
  void save(const std::string& name) override;
  /// A broken file still gives an effect: what was read, under the name asked for.
  std::string faultFallback() const override { return "the effect keeps what was read, under the name asked for"; }
  /// The component save writes.
  void setTarget(GUIEffectComp* target) { target_ = target; }

 private:
  GUIEffectComp* target_ = nullptr;
};

#include "game/logic/XMLShortCutParser.h"

#include "game/core/Log.h"
#include "game/logic/LogicController.h"

void XMLShortCutParser::onStartElement(const std::string& elem, const AttributeMap& atts) {
  if (elem != "pair") return;
  const std::string param = atts.getString("toogle", "");
  const char* raw = atts.find("key");
  // A missing key is "?", which names no key. An empty one has no first character, and a
  // byte beyond 7-bit ASCII is no virtual-key index: such pairs are skipped.
  char key = '?';
  if (raw) {
    const unsigned char first = static_cast<unsigned char>(raw[0]);
    if (first == 0 || first >= 128) {
      Log::warning("short-cut \"%s\": key \"%s\" is not a key; the pair is skipped", param.c_str(), raw);
      return;
    }
    key = static_cast<char>(first);
  }
  LogicController::get().addShortCut(param, key);
}

#include "game/core/Config.h"

void Config::onStartElement(const std::string& elem, const AttributeMap& atts) {
  // Defaults apply per element: a file without "screen" keeps the zero resolution.
  if (elem == "screen") {
    fullscreen = atts.getBool("fullscreen", false);
    // Written as floats by save; a damaged number is named and its default stands in.
    x_res = atts.getWholeNumber("x_res", 1280);
    y_res = atts.getWholeNumber("y_res", 768);
    readSize = "x_res=\"" + atts.getString("x_res", "") + "\" y_res=\"" + atts.getString("y_res", "") + "\"";
  } else if (elem == "mouse") {
    inverted = atts.getBool("inverted", true);
  } else if (elem == "video") {
    graphicQuality = atts.getWholeNumber("graphicQuality", 1);
  } else if (elem == "language") {
    language = atts.getString("language", "es");
  }
}

void Config::onEndElement(const std::string&) {}

void Config::save(const std::string&) {
  const std::string target = getFileName().empty() ? std::string(kDefaultPath) : getFileName();
  openFile(target);
  openElement("config", false);
  openElement("screen", true);
  writeBool("fullscreen", fullscreen);
  // Written as floats: whole numbers read back unchanged through getInt.
  writeFloat("x_res", static_cast<float>(x_res));
  writeFloat("y_res", static_cast<float>(y_res));
  closeElement();
  openElement("mouse", true);
  writeBool("inverted", inverted);
  closeElement();
  openElement("video", true);
  writeInt("graphicQuality", graphicQuality);
  closeElement();
  openElement("language", true);
  writeString("language", language);
  closeElement();
  closeElement();
  closeFile();
}

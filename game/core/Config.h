#pragma once
#include <string>

#include "game/core/SerializerWrapper.h"
#include "game/core/Singleton.h"

/// The player's settings from data/config.xml: screen, mouse, quality, language.
class Config : public SerializerWrapper, public Singleton<Config> {
 public:
  /// Path read at start and written by save when no file name is stored.
  static constexpr const char* kDefaultPath = "data/config.xml";

  Config() = default;

  /// Reads the "screen", "mouse", "video" and "language" elements; others are ignored.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing to do at element ends.
  void onEndElement(const std::string& elem) override;
  /// Writes the current settings to the stored file name or data/config.xml (the argument is ignored).
  void save(const std::string& name) override;

  bool fullscreen = false;  ///< Full-screen device instead of a window.
  int x_res = 0;            ///< Back-buffer width in pixels (0 until a "screen" element is read).
  int y_res = 0;            ///< Back-buffer height in pixels.
  bool inverted = false;    ///< Vertical mouse look inverted.
  int graphicQuality = 0;   ///< Graphic quality level chosen in the menu.
  std::string language;     ///< Language code of texts, sounds and videos ("es", "en").
  std::string readSize;     ///< The screen size as written (x_res="..." y_res="..."); empty without a "screen" element.
};

#pragma once
// The game object: owns its settings file (data/demo.xml: which scene starts)
// and hands every frame to the scene manager.
#include <string>

#include "game/core/SerializerWrapper.h"

/// Base of the game object.
class Game : public SerializerWrapper {
 public:
  /// firstScene 0; starts the scene manager and the render mutex.
  Game();
  /// Shuts the scene manager down (a second shutdown finds no scene).
  ~Game() override;

  /// Reads "firstScene" from every element named "properties", at any depth.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing.
  void onText(const std::string& text) override;
  /// Nothing.
  void onEndElement(const std::string& elem) override;
  /// Writes <game><properties firstScene="N"/></game> to the stored file or data/<name>.xml.
  void save(const std::string& name) override;

  /// Registers the scenes and requests the first one.
  virtual void boot() = 0;

  /// Records the back-buffer size in pixels.
  void setScreenSize(int width, int height);
  /// One frame of logic (the scene manager's update).
  void update();
  /// One frame of drawing (the scene manager's render).
  void render();
  /// Unloads and deletes every scene.
  void end();
  /// Loads "data/" + name + ".xml".
  bool loadSettings(const std::string& name);

  int firstScene = 0;  ///< index of the scene started first
  int width = 0;  ///< screen width in pixels
  int height = 0;  ///< screen height in pixels
};

#pragma once
#include <string>
#include <vector>

class IScene;

/// How to build one scene: its name, its files and whether it is a level.
class SceneDescriptor {
 public:
  SceneDescriptor() = default;
  /// A descriptor with a name and the 3D flag.
  SceneDescriptor(const std::string& name, bool is3D) : name(name), is3D(is3D) {}
  /// A new Scene (3D) or GUIScene, named after the descriptor, with its files in order.
  IScene* createScene() const;

  std::string name;  ///< scene name (also the folder of its files)
  std::vector<std::string> files;  ///< file names without folder and extension
  bool is3D = true;  ///< true: a level; false: the menu
};

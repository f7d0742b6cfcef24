#pragma once
// One screen-filling mode of the game: the menu or a level.
#include <string>
#include <vector>

class Entity;

/// Abstract base of all scenes.
class IScene {
 public:
  virtual ~IScene() = default;
  /// Starts what the scene needs before its files load; default nothing.
  virtual void boot() {}
  /// Reads the scene's files; default nothing.
  virtual void load() {}
  /// Finishes the scene after loading; default nothing.
  virtual void onLoaded() {}
  /// Spare hook no scene fills.
  virtual void onSpare() {}
  /// One frame of logic.
  virtual void update() = 0;
  /// One frame of drawing, ending with a present.
  virtual void render() = 0;
  /// Appends a file name (no folder, no extension) to the file list.
  virtual void addFile(const std::string& name) { files_.push_back(name); }
  /// Sets the scene's name.
  virtual void setName(const std::string& name) { name_ = name; }
  /// Lets go of everything the scene started; default nothing.
  virtual void unload() {}
  /// True while booted/loaded; default false.
  virtual bool isLoaded() const { return false; }
  /// Makes the named entity's camera the active one; default nothing.
  virtual void setCamera(const std::string& entityName) { (void)entityName; }
  /// The scene's name; default the empty string.
  virtual std::string getName() const { return std::string(); }

  /// The file list, in order.
  const std::vector<std::string>& getFiles() const { return files_; }

 protected:
  std::vector<std::string> files_;  ///< file names without folder and extension
  std::string name_;  ///< name set by setName
};

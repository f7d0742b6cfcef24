#pragma once
// Every particle group file read once at scene boot into a prototype group per
// name, so that groups started by name are copied instead of parsed; also
// the one place that reads group and system files into components.
#include <map>
#include <string>
#include <vector>

#include "game/particles/ParticleGroupComp.h"

class ParticleGroupLibrary {
 public:
  /// The one library.
  static ParticleGroupLibrary& get();
  /// Reads every group file of the folder into the prototypes.
  void loadAll();
  /// Names of the group files of the folder (file names without ".xml").
  std::vector<std::string> listGroupFiles() const;
  /// Fills group: from the prototype when asked and known, else from its file, else from Checkpoint.xml.
  void loadGroup(ParticleGroupComp& group, const std::string& name, bool usePrototype);
  /// Reads the system file of that name into system (constructor values stay when it is missing).
  void loadSystem(ParticleSystem& system, const std::string& name);
  /// The prototype of that name, inserted as a default group when missing.
  ParticleGroupComp& prototypeSlot(const std::string& name);
  /// Whether a prototype of that name exists.
  bool hasPrototype(const std::string& name) const { return prototypes_.count(name) > 0; }
  /// Folder of the group files, with its final "/" ("data/particles/").
  void setFolder(const std::string& folder) { folder_ = folder; }
  /// The folder of the group files.
  const std::string& getFolder() const { return folder_; }

 private:
  std::string folder_ = "data/particles/";
  std::map<std::string, ParticleGroupComp> prototypes_;
};

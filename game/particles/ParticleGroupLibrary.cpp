/*
 * Keeps one prototype group per group file, filled by loadAll, and reads group and system files
 * into components. loadGroup copies a prototype when asked for one and falls back to parsing the
 * file, then to Checkpoint.xml.
 */
#include "game/particles/ParticleGroupLibrary.h"

#include "game/core/DirectoryListing.h"
#include "game/particles/ParticleSystemFileHandler.h"
#include "game/particles/ParticleSystemGroupFileHandler.h"

ParticleGroupLibrary& ParticleGroupLibrary::get() {
  static ParticleGroupLibrary library;
  return library;
}

std::vector<std::string> ParticleGroupLibrary::listGroupFiles() const {
  std::vector<std::string> names;
  listFilesWithExtensions(names, folder_, {".xml"});
  return names;
}

void ParticleGroupLibrary::loadAll() {
  for (const std::string& name : listGroupFiles()) {
    ParticleGroupComp group;
    loadGroup(group, name, false);
    // prototypeSlot inserts a default group on first use; the assignment then overwrites its
    // fields, the owner excepted.
    prototypeSlot(group.name) = group;
  }
}

void ParticleGroupLibrary::loadGroup(ParticleGroupComp& group, const std::string& name, bool usePrototype) {
  if (usePrototype) {
    auto it = prototypes_.find(name);
    if (it != prototypes_.end()) {
      group = it->second;  // the owner stays the group's own
      group.name = name;
      return;
    }
  }
  // The name is set before parsing, so the group keeps the requested name even when the fallback
  // file is loaded.
  group.name = name;
  ParticleSystemGroupFileHandler handler;
  if (handler.loadInto(folder_ + name + ".xml", group)) return;
  // A file cut short has added the systems it got to: the stand-in replaces them.
  group.clearSystems();
  handler.loadInto(folder_ + "Checkpoint.xml", group);
}

void ParticleGroupLibrary::loadSystem(ParticleSystem& system, const std::string& name) {
  ParticleSystemFileHandler handler;
  handler.loadInto(folder_ + "cpu/particle_systems/" + name + ".xml", system);
}

ParticleGroupComp& ParticleGroupLibrary::prototypeSlot(const std::string& name) { return prototypes_[name]; }

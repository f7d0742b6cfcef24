/*
 * Reads and writes a particle group file. While loading, each CPU system entry appends a system to
 * the target group and fills it through the group library's loadSystem. A `properties` element
 * sets the group's playback fields and clamps the two indices the manager uses. saveGroup writes
 * each system's name marked as CPU, then the properties.
 */
#include "game/particles/ParticleSystemGroupFileHandler.h"

#include "game/core/AttributeMap.h"
#include "game/core/Log.h"
#include "game/particles/ParticleGroupComp.h"
#include "game/particles/ParticleGroupLibrary.h"

namespace {
// Used as a default that can be told apart, so the code can tell when `name` is absent and try
// `instance`.
const char* const kNoName = "no_system_name_from_xml";
constexpr int kUpdateLists = 2;
constexpr int kRenderStages = 4;
}  // namespace

// target_ is set only while load() delivers elements, so stray callbacks afterwards do nothing.
bool ParticleSystemGroupFileHandler::loadInto(const std::string& path, ParticleGroupComp& target) {
  target_ = &target;
  load(path);
  target_ = nullptr;
  return isLoaded();
}

void ParticleSystemGroupFileHandler::onStartElement(const std::string& e, const AttributeMap& a) {
  if (target_ == nullptr) return;
  ParticleGroupComp& g = *target_;
  if (e == "system" || e == "particleSystem") {
    std::string systemName = a.getString("name", kNoName);
    // For example, `<system instance="spark" processorType="0"/>` loads "spark". If neither
    // attribute is present, the marker string itself is passed on as the name.
    if (systemName == kNoName) systemName = a.getString("instance", kNoName);
    // Only CPU systems (type 0) exist; a missing type reads as another kind.
    if (a.getInt("processorType", 1) == 0) ParticleGroupLibrary::get().loadSystem(g.addSystem(), systemName);
  } else if (e == "properties") {
    g.isAutoPlay = a.getBool("isAutoPlay", false);
    g.isMobile = a.getBool("isMobile", false);
    g.followPlayer = a.getBool("followPlayer", false);
    g.enableCulling = a.getBool("enableCulling", true);
    g.followRadius = a.getFloat("followRadius", 0.0f);
    g.updatePriority = a.getInt("updatePriority", 0);
    g.renderStage = a.getInt("renderStage", 0);
    // The manager indexes its two update lists and four render batches with
    // these: a value out of range is clamped, and the file named.
    if (g.updatePriority < 0 || g.updatePriority >= kUpdateLists) {
      Log::error("particle group %s: updatePriority %d is not 0 or 1; using %d", getFileName().c_str(),
                 g.updatePriority, g.updatePriority < 0 ? 0 : kUpdateLists - 1);
      g.updatePriority = g.updatePriority < 0 ? 0 : kUpdateLists - 1;
    }
    if (g.renderStage < 0 || g.renderStage >= kRenderStages) {
      Log::error("particle group %s: renderStage %d is not 0 to 3; using %d", getFileName().c_str(), g.renderStage,
                 g.renderStage < 0 ? 0 : kRenderStages - 1);
      g.renderStage = g.renderStage < 0 ? 0 : kRenderStages - 1;
    }
  }
}

void ParticleSystemGroupFileHandler::save(const std::string& path) {
  if (source_ != nullptr) saveGroup(path, *source_);
}

bool ParticleSystemGroupFileHandler::saveGroup(const std::string& path, const ParticleGroupComp& g) {
  openFile(path);
  openElement("group", false);
  // Every system is written with processorType 0, so all of them pass the loader's type check on
  // reload.
  for (const ParticleSystem& s : g.systems) {
    openElement("system", true);
    writeString("name", s.name);
    writeInt("processorType", 0);
    closeElement();
  }
  openElement("properties", true);
  writeBool("isAutoPlay", g.isAutoPlay);
  writeBool("isMobile", g.isMobile);
  writeBool("followPlayer", g.followPlayer);
  writeBool("enableCulling", g.enableCulling);
  writeFloat("followRadius", g.followRadius);
  writeInt("updatePriority", g.updatePriority);
  writeInt("renderStage", g.renderStage);
  closeElement();
  closeElement();
  return closeFile();
}

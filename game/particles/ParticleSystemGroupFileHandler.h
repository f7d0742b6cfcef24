#pragma once
// Reads and writes a particle group file (data/particles/<name>.xml): the CPU
// systems the group is made of, each read from its own system file, and the
// group's playback properties.
#include <string>

#include "game/core/SerializerWrapper.h"

class ParticleGroupComp;

class ParticleSystemGroupFileHandler : public SerializerWrapper {
 public:
  /// Reads the file at path into target; isLoaded() tells whether it opened.
  bool loadInto(const std::string& path, ParticleGroupComp& target);
  /// `system`/`particleSystem` append a system; `properties` set the group's fields.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes the group given to saveGroup (nothing without one).
  void save(const std::string& path) override;
  /// A group whose file does not read is the checkpoint glow's instead.
  std::string faultFallback() const override { return "the group takes the look of Checkpoint.xml instead"; }
  /// Writes group to path; false when it could not be written.
  bool saveGroup(const std::string& path, const ParticleGroupComp& group);

 private:
  ParticleGroupComp* target_ = nullptr;
  const ParticleGroupComp* source_ = nullptr;
};

#pragma once
// Reads and writes one particle system file
// (data/particles/cpu/particle_systems/<name>.xml): a root `system` with one
// attribute-only element per topic.
#include <string>

#include "game/core/SerializerWrapper.h"

class ParticleSystem;

class ParticleSystemFileHandler : public SerializerWrapper {
 public:
  /// Reads the file at path into target; isLoaded() tells whether it opened.
  bool loadInto(const std::string& path, ParticleSystem& target);
  /// Applies one known element wherever it stands.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  void onEndElement(const std::string&) override {}
  /// Writes the record given to saveSystem (nothing without one).
  void save(const std::string& path) override;
  /// Writes system to path, escaped and through a temporary file; false when it could not be written.
  bool saveSystem(const std::string& path, const ParticleSystem& system);

 private:
  ParticleSystem* target_ = nullptr;
  const ParticleSystem* source_ = nullptr;
};

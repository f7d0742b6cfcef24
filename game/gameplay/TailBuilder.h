#pragma once
#include <string>

#include "game/core/EntityBuilder.h"

/// Makes trail entities: a Tail and a TailController that moves it with a character's bone.
class TailBuilder : public EntityBuilder {
 public:
  /// Attaches a new Tail and a TailController pointed at it.
  void beginEntity(Entity* entity) override;
  /// A trail named (and tagged) tailName with that description, following the character's bone;
  /// added to the entity manager and initialised.
  Entity* build(const std::string& tailName, const std::string& entityName, const std::string& boneName);
};

#pragma once
// The sample level's stand-in for the attacks, which switch the limb trails on
// and off with their strikes: every `period` seconds the character plays a
// strike and a trail follows its bone for `onTime` seconds, then fades out.
// Built by the template "limb_trails" from its "trail" element.
#include <string>

#include "game/core/Component.h"
#include "game/core/EntityBuilder.h"

class AnimationComp;

class LimbTrailCycle : public Component {
 public:
  /// Leaves the gameplay list.
  ~LimbTrailCycle() override;
  /// Joins the gameplay list; the first strike comes at once.
  void init() override;
  /// Starts a strike with its trail every period, fades the trail onTime later.
  void update() override;

  std::string tailName = "tail_po_hand";  ///< Trail description (and trail entity) name.
  std::string character = "po";           ///< Character entity, by name or tag.
  std::string bone = "Bip001 R Hand";     ///< Bone the trail follows.
  std::string action = "attack1";         ///< Strike the character plays (none when empty).
  float period = 3.0f;                    ///< Seconds from one strike to the next.
  float onTime = 1.0f;                    ///< Seconds the trail is laid down.

 private:
  float timer_ = 0.0f;
  bool on_ = false;
};

/// "limb_trails": an entity with a LimbTrailCycle set from its "trail" element
/// (name, entity, bone, action, period, on).
class LimbTrailsBuilder : public EntityBuilder {
 public:
  void beginEntity(Entity* entity) override;
  void onElement(Entity* entity, const std::string& elem, const AttributeMap& atts) override;
};

/// Registers "limb_trails" with the scene parser and the helper as the attacks' trail switch.
void registerTrailBuilders();

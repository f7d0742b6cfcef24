#pragma once
// LOCAL STAND-IN, not for main: the guardian developer's header replaces it on merge.
#include <string>

#include "game/ai/AIEnemyInfo.h"
#include "game/ai/bt.h"

class BTGuardian : public bt, public AIEnemyInfo {
 public:
  float life = 150.0f;
  bool ragdollActive = false;
  std::string groupName;
  std::string lastTriggered;
  float getLife() const override { return life; }
  bool isRagdollActive() const override { return ragdollActive; }
  const std::string& getGroupName() const override { return groupName; }
  void triggerNode(std::string name) { lastTriggered = name; clearCurrentNode(); }
};

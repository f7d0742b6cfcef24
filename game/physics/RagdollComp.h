#pragma once
// A character's ragdoll: one capsule body per ragdoll bone of its description
// and one joint per joint entry, in the physics world. Animation-driven, the
// bodies are kinematic and follow the skeleton every physics substep;
// physics-driven, they collide and fall, and the skeleton follows them.
#include <map>
#include <string>

#include <btBulletDynamicsCommon.h>

#include "game/core/Component.h"
#include "game/physics/RagdollBody.h"
#include "game/physics/RagdollDescription.h"

class AnimationComp;
class ModelWrapper;

/// What was built for one joint.
struct RagdollJointState {
  std::string name;                                   ///< Joint name.
  std::string boneA;                                  ///< Ragdoll bone A.
  std::string boneB;                                  ///< Ragdoll bone B.
  btVector3 positionA{0, 0, 0};                       ///< Frame in A.
  btQuaternion rotationA = btQuaternion::getIdentity();
  btVector3 positionB{0, 0, 0};                       ///< Frame in B.
  btQuaternion rotationB = btQuaternion::getIdentity();
};

/// Ragdoll of an animated character; builds itself on its first activation.
class RagdollComp : public Component, public btActionInterface {
 public:
  /// Description "hun", animation-driven, not built.
  RagdollComp();
  /// Leaves the physics world and deletes the bone entities.
  ~RagdollComp() override;

  /// Sets the active flag; builds the ragdoll on the first activation.
  void activate() override;
  /// Clears the active flag and returns a built ragdoll to the animation-driven mode.
  void deactivate() override;
  /// Builds the ragdoll when the component is active (see activate).
  void init() override;
  /// Leaves the physics world at once: the entity is on its way out.
  void markForRemoval() override;

  /// The description to load: data/ragdolls/<name>.xml.
  void setRagdollName(const std::string& name) { ragdollName = name; }
  /// The description's name.
  const std::string& getRagdollName() const { return ragdollName; }
  /// Switches to the physics-driven mode (a built ragdoll only).
  void activateRagdoll();
  /// Switches back to the animation-driven mode.
  void deactivateRagdoll();
  /// Whether the ragdoll is physics-driven.
  bool isRagdollActive() const { return ragdollActive; }
  /// Whether the ragdoll was built.
  bool isBuilt() const { return built; }
  /// The body of that ragdoll bone; an absent name gets a new entry without a body.
  RagdollBody& getRagdollBody(const std::string& name) { return bodies[name]; }
  /// The body pose the skeleton gives that ragdoll bone now (also stored as its pose).
  btTransform getBonePose(const std::string& name);

  /// Once per physics substep, inside the step.
  void updateAction(btCollisionWorld* world, btScalar deltaTimeStep) override;
  /// Draws nothing.
  void debugDraw(btIDebugDraw* drawer) override;

  /// The bodies by ragdoll bone name.
  const std::map<std::string, RagdollBody>& getBodies() const { return bodies; }
  /// The joints by name.
  const std::map<std::string, btTypedConstraint*>& getConstraints() const { return constraints; }
  /// What was built for each joint.
  const std::map<std::string, RagdollJointState>& getJointStates() const { return jointStates; }
  /// The loaded description.
  const RagdollDescription& getDescription() const { return description; }
  /// The character's model, or null before the build.
  ModelWrapper* getModel() const { return model; }
  /// Skeleton units to physics units.
  float getScale() const { return scale; }

 private:
  void mapBones();
  void buildBodies();
  void buildJoints();
  void leaveWorld();

  std::string ragdollName = "hun";
  bool ragdollActive = false;
  std::map<std::string, btTypedConstraint*> constraints;
  std::map<std::string, RagdollJointState> jointStates;
  std::map<std::string, RagdollBody> bodies;
  float scale = 1.0f;
  RagdollDescription description;
  AnimationComp* animation = nullptr;
  ModelWrapper* model = nullptr;
  bool built = false;
  bool actionAdded = false;
  unsigned generation = 0;  // the physics world the bodies were made in
};

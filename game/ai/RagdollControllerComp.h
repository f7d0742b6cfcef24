#pragma once
// Throws a character into its ragdoll and brings it back. A small behaviour
// tree waits until the ragdoll rests (or has moved fast for too long), lifts
// it, holds it weightless for a moment, lets it settle, blends the skeleton
// into the recovery animation's pose, puts the character where the pelvis
// lies and plays the recovery animation. While the ragdoll lies, the character
// entity stays at the pelvis. Tuning: data/gameplay/ragdoll_controller.xml.
#include <string>

#include <LinearMath/btQuaternion.h>

#include "game/ai/bt.h"
#include "game/core/SerializerWrapper.h"
#include "game/core/Vector3.h"
#include "game/physics/RecoverPoseBlender.h"
#include "game/physics/SweepHit.h"

class AnimationComp;
class CharacterControllerComp;
class Event;
class ModelWrapper;
class RagdollComp;
class TransformComp;
class btRigidBody;
struct RagdollBody;

/// The ragdoll's recovery controller: a behaviour tree updated by the gameplay manager while active.
class RagdollControllerComp : public bt, public SerializerWrapper {
 public:
  RagdollControllerComp();
  /// Leaves the gameplay manager's list.
  ~RagdollControllerComp() override;

  /// Clears the active flag: enabling the entity never starts a controller, activateRagdoll does.
  void activate() override;
  /// Finds the sibling components, builds the tree, reads the tuning files, joins the gameplay manager.
  void init() override;
  /// One tree tick, then the owner is put at the character position and rotation.
  void update() override;
  /// Builds the 14-node recovery tree.
  void createTree(std::string name) override;

  /// Reads a "properties" element; absent attributes take their defaults.
  void onStartElement(const std::string& elem, const AttributeMap& atts) override;
  /// Nothing.
  void onEndElement(const std::string& elem) override;
  /// Writes the tuning as one "properties" element, to path, the loaded file or data/render/ragdoll_controller.xml.
  void save(const std::string& path) override;

  /// Throws the character with the push force (needs a built ragdoll).
  void activateRagdoll(const Vector3& force);
  /// Returns the ragdoll to the animation, nothing else.
  void disableRagdoll();
  /// True while the character is animation-driven and settled.
  bool isRecoveryFinished() const { return recoveryFinished; }
  /// True when the ragdoll is physics-driven and its pelvis all but still.
  bool isRagdollAtRest() const;
  /// Recover at the next decision, whatever the ragdoll does.
  void forceRecover() { forceRecoverRequested = true; }
  /// Where the character entity is put.
  const Vector3& getCharacterPosition() const { return characterPosition; }
  /// Whether an "entity_smashed" event throws the character.
  void setRagdollOnForce(bool on) { ragdollOnForce = on; }
  /// The cycle played at the end of a recovery.
  void setRecoverAnimation(const std::string& name) { recoverAnimation = name; }
  /// Whether the ragdoll may recover at all.
  void setRecoveryEnabled(bool on) { recoveryEnabled = on; }
  /// Handler of "entity_smashed" on the controller's own dispatcher.
  void onForce(Event& event);

  // Conditions and actions of the tree.
  bool shouldRecover();
  bool capsuleCondition();
  int raiseRagdoll();
  int freezeGravity();
  int keepFrozen();
  int unfreezeGravity();
  int fallRagdoll();
  int setupPoseBlend();
  int blendToAnimationPose();
  int placeCharacter();
  int playRecoverAnimation();
  int updateCharacterCapsule();
  int idle();

  /// The recovery blend.
  const RecoverPoseBlender& getBlender() const { return blender; }
  /// The last force taken from an event.
  const Vector3& getForce() const { return force; }
  /// Upward speed factor of the lift, carried over between recoveries.
  float getRaiseSpeed() const { return raiseSpeed; }

  float angularVelIncrement = 256.0f;      ///< Added to the raise speed each raising tick.
  float angularAttenuance = 0.4f;          ///< Share of the raise speed lost each raising tick.
  bool forceRecoverOnFloor = false;        ///< Read and written with the file; no effect.
  float recoverYOffset = 0.01f;            ///< Height of the character above the ground or the pelvis.
  float raiseHeight = 0.8f;                ///< Length of the ground probe below the spine.
  float maxTimeInRagdollMode = 3.0f;       ///< Seconds of fast motion before a recovery is forced.
  bool ragdollFreezableEnabled = true;     ///< Whether the raised ragdoll floats for a moment.
  float freezeDuration = 3.0f;             ///< Seconds the raised ragdoll floats (the file's default is 2).
  float groundReach = 1.0f;                ///< Probe fraction within which the fall ends.
  std::string mainRecoveryBone = "Bip001 Spine";  ///< The ragdoll bone the raise lifts.
  std::string recoverAnimation = "idleWar";       ///< The cycle played at the end of a recovery.

 private:
  btRigidBody* bodyOf(const std::string& name) const;
  const RagdollBody* ragdollBodyOf(const std::string& name) const;
  float probeGround();
  void placeAtPelvis(float y);

  RagdollComp* ragdoll = nullptr;
  AnimationComp* animation = nullptr;
  ModelWrapper* model = nullptr;
  TransformComp* transform = nullptr;
  CharacterControllerComp* characterBody = nullptr;
  RecoverPoseBlender blender;
  bool recoveryFinished = true;
  float fastTimer = 0.0f;
  Vector3 force;
  bool ragdollOnForce = false;
  bool capsuleUpdateEnabled = true;
  float raiseSpeed = 0.0f;
  Vector3 characterPosition;
  btQuaternion characterRotation = btQuaternion::getIdentity();
  SweepHit groundHit;
  bool recoveryEnabled = true;
  bool forceRecoverRequested = false;
  btVector3 savedGravity{0, -9.8f, 0};
  float freezeStartTime = 0.0f;
};

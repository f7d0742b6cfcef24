#pragma once
// Keeps the player's camera out of the level and out of the character it follows. After the
// physics step it sweeps a small sphere from the character's head to where her controller put
// the camera, through the level's static geometry (never the characters, never a hidden
// platform that is not drawn), and pulls the camera in to the hit at once. Where that leaves
// no room behind her, the camera swings up over the obstacle (down under a roof), or round
// beside her when it is too tall to see over, and swings back as room opens. Turned by the look
// input into an obstacle, it goes past it, over it or round it to the first view with room
// beyond; it stops only where there is none within a third of a turn (a wall at her back).
// Outward it moves at a bounded speed, so running along a wall it does not swap between a near
// and a far view.
#include "game/core/Component.h"
#include "game/core/Vector3.h"

class CameraComp;
class TransformComp;

class CollisionCameraComponent : public Component {
 public:
  CollisionCameraComponent();
  /// Leaves the gameplay manager.
  ~CollisionCameraComponent() override;
  /// Takes the entity's camera and joins the gameplay manager.
  void init() override;
  /// Starts afresh: no swing held and no distance carried over from an earlier view.
  void activate() override;
  /// The pull-in, after the physics step (only while active).
  void lateUpdate() override;
  /// The character the camera follows: room is looked for from her head. Null: from the point
  /// the camera looks at.
  void setSubject(const TransformComp* subject);
  /// The turn (radians, about her) the camera stands at from the controller's view, handed over:
  /// the controller takes it as its own when the look input turns the view, so that the input
  /// turns on from what the player sees and input into an obstacle stops at it.
  float takeHeldTurn();
  /// Whether the held turn is one the look input chose (stopped at a wall, or past an obstacle): the
  /// controller takes it as its own even when the input has ended, so the view stays where the
  /// player turned it.
  bool holdsLookTurn() const { return lookHeld_ && turn_ != 0.0f; }
  /// The way the look input turns the controller's view about her this frame: its sign, as the
  /// held turn counts turns; 0 without look input.
  void setLookTurn(float turn) { lookTurn_ = turn; }

  CameraComp* camera = nullptr;  ///< The entity's camera.

 private:
  // A view about the pivot: the turn and the raise (radians) added to the controller's own yaw
  // and elevation of the eye, and the free length (units) the sweep found along it.
  struct Swing {
    float turn = 0.0f;
    float raise = 0.0f;
    float room = 0.0f;
  };
  /// The free length from the pivot along the controller's direction swung by the turn and raise.
  float roomAt(float turn, float raise) const;
  /// The view to take: the held swing eased back toward none where there is room, past an
  /// obstacle the look input turns the camera into (the way `lookTurn` gives), or the nearest swing
  /// with room.
  Swing choose(float dt, float lookTurn);
  /// The view past an obstacle the look input turns the camera into, toward `side` (+1 or -1):
  /// over it, else round it to the first view with room within reach; false when there is none.
  /// With `whole`, only views that see all of her middle count.
  bool pass(float side, Swing& out, bool whole) const;
  /// The angle (radians) between the controller's direction and the swung one.
  float swungBy(const Swing& s) const;
  /// Whether the swing has room for the camera and her chest is seen from there (with `whole`, all
  /// of her middle, not a sliver past the edge of a pillar); sets its room.
  bool fits(Swing& s, bool whole = false) const;
  /// Whether a line as wide as `width` from the swing's eye, at its room, reaches her chest.
  bool seesChest(const Swing& s, float width) const;
  /// The point to look at from the eye: the look point, turned toward her as far as keeps her in
  /// the picture.
  Vector3 frame(const Vector3& eye, const Vector3& look) const;
  /// The controller's elevation with the raise, up to the highest pitch and down to the lowest
  /// over her feet (radians).
  float raised(float raise) const;
  /// The unit direction at the yaw and elevation (radians).
  static Vector3 direction(float yaw, float elevation);

  // This frame's sweep: from the pivot, up to the length wanted (units), about the controller's
  // yaw and elevation of the eye (radians).
  struct Aim {
    Vector3 pivot;
    float want = 0.0f;
    float yaw = 0.0f;
    float elevation = 0.0f;
    float lowest = 0.0f;  ///< the lowest elevation that keeps the eye over her feet
    Vector3 chest;        ///< her chest, which the camera must see too
    Vector3 along;        ///< the unit direction at the yaw and elevation
  };
  /// Aims the sweep from the pivot at the eye, no lower than `lowest` under the pivot; false
  /// when there is nothing to aim at.
  bool aim(const Vector3& pivot, const Vector3& eye, float lowest);

  const TransformComp* subject_ = nullptr;
  bool registered_ = false;
  Aim aim_;
  // Carried between frames: the swing held and the distance from the pivot last taken (< 0: none).
  float turn_ = 0.0f;
  float raise_ = 0.0f;
  float length_ = -1.0f;
  // The yaw and elevation the camera took last frame (radians).
  float lastYaw_ = 0.0f;
  float lastElevation_ = 0.0f;
  // This frame's look input turn, and whether the held turn came from look input.
  float lookTurn_ = 0.0f;
  bool lookHeld_ = false;
  // The last view from which no way past was found: the pivot, the controller's yaw (radians), the
  // way the input turned, and how long (seconds) it still stands.
  struct NoPass {
    Vector3 pivot;
    float yaw = 0.0f;
    float way = 0.0f;
    float left = 0.0f;
  };
  NoPass noPass_;
};

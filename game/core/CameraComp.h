#pragma once
// Turns its entity into a viewpoint: a right-handed look-at view, a
// right-handed perspective or orthographic projection, their product, and the
// six frustum planes used for culling. Camera controllers move it through
// lookAt; the renderer reads the fields directly.
#include <cstdint>

#include "game/core/AABB.h"
#include "game/core/Component.h"
#include "game/core/FrustumCulling.h"
#include "game/core/Vector3.h"
#include "platform/d3dx/d3dx_math.h"

class CameraComp : public Component {
 public:
  /// Zero vectors, identity matrices, zero projection parameters.
  CameraComp();
  /// Nothing beyond the base.
  ~CameraComp() override;

  /// Looks from the camera's position at the entity with the tag (up hint (0, 1, 0)); nothing when none has it.
  void follow(const std::string& tag) override;
  /// Sets the target to the origin and changes nothing else.
  void cancelFollow(const std::string& tag) override;

  /// Moves the owner to the eye and aims at the target; recomputes view, view-projection and frustum.
  /// Looking along the up hint keeps the last left (no picture without an up); points that are
  /// not finite change nothing.
  void lookAt(const Vector3& eye, const Vector3& target, const Vector3& upHint);
  /// The unit direction on the ground that points up the picture (what "ahead" is for the
  /// player), also when looking straight down; zero before the first view.
  Vector3 getGroundHeading() const;
  /// Right-handed perspective (fov in radians); the frustum follows at the next view change.
  void setPerspective(float fov, float aspect, float znear, float zfar);
  /// Right-handed orthographic projection; the frustum follows at the next view change.
  void setOrthographic(float width, float height, float znear, float zfar);
  /// Replaces the view matrix; recomputes view-projection and frustum.
  void setViewMatrix(const D3DXMATRIX& m);
  /// Replaces the projection matrix; recomputes view-projection and frustum.
  void setProjectionMatrix(const D3DXMATRIX& m);
  /// The owner's position.
  const Vector3& getPosition() const;
  /// The point the view matrix looks from: what the picture is drawn from, also when the owner
  /// was moved after the view was taken (a keyframed camera's track runs after its controller).
  Vector3 getEye() const;
  /// Whether the box is inside or intersecting the frustum.
  bool isVisible(const AABB& box) const;
  /// Signed angle (radians) to the point in the camera's horizontal frame, positive towards the left.
  float getAngleTo(const Vector3& point) const;
  /// Draws the frustum through the debug drawing, if installed.
  void drawFrustum(uint32_t colour) const;

  Vector3 target;                           ///< The point looked at.
  Vector3 up;                               ///< Up axis derived by lookAt.
  D3DXMATRIX view;                          ///< View matrix.
  float fov = 0.0f;                         ///< Vertical field of view, radians.
  float aspect = 0.0f;                      ///< Width over height.
  float znear = 0.0f;                       ///< Near plane distance.
  float zfar = 0.0f;                        ///< Far plane distance.
  Vector3 upHint;                           ///< Up vector passed to lookAt.
  float targetDistance = 0.0f;              ///< Eye-to-target distance at the last lookAt.
  Vector3 lookTarget;                       ///< Copy of the target.
  Vector3 front;                            ///< Unit vector from the eye to the target.
  Vector3 left;                             ///< Unit vector, up hint crossed with front.
  D3DXMATRIX projection;                    ///< Projection matrix.
  D3DXMATRIX viewProjection;                ///< view * projection.
  D3DXPLANE frustum[kFrustumPlaneCount];    ///< Planes from the view-projection (right, left, bottom, top, far, near).
  float orthoWidth = 0.0f;                  ///< Width of the orthographic projection.
  float orthoHeight = 0.0f;                 ///< Height of the orthographic projection.

 private:
  void updateViewProjection(bool withFrustum);
};

#include "game/core/CameraComp.h"

#include <cmath>

#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/TransformComp.h"
#include "game/core/services/IDebugDraw.h"

CameraComp::CameraComp() {
  D3DXMatrixIdentity(&view);
  D3DXMatrixIdentity(&projection);
  D3DXMatrixIdentity(&viewProjection);
  for (D3DXPLANE& plane : frustum) plane = D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f);
}

CameraComp::~CameraComp() = default;

void CameraComp::follow(const std::string& tag) {
  const Entity* followed = EntityManager::get().getEntityByTag(tag);
  if (followed == nullptr || owner_ == nullptr) return;
  const Vector3 eye = getPosition();
  const Vector3 at = followed->getPosition();
  lookAt(eye, at, Vector3(0.0f, 1.0f, 0.0f));
}

void CameraComp::cancelFollow(const std::string&) { target = Vector3(0.0f, 0.0f, 0.0f); }

namespace {
bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A side axis at right angles to the unit direction `along`, from `from` with its part along the
// direction taken out; false when `from` has (next to) nothing across it.
bool sideFrom(const Vector3& from, const Vector3& along, Vector3& side) {
  side = from - along * from.dot(along);
  const float length = side.length();
  if (!(length > 1e-3f)) return false;
  side = side * (1.0f / length);
  return true;
}
}  // namespace

void CameraComp::lookAt(const Vector3& eye, const Vector3& targetPoint, const Vector3& hint) {
  // A point that is not finite would leave nothing but a black frame: keep the last view.
  if (!finite(eye) || !finite(targetPoint) || !finite(hint)) return;
  if (owner_ != nullptr) getTransform()->setPosition(eye);
  const Vector3 toTarget = targetPoint - eye;
  const float distance = toTarget.length();
  if (!(distance > 0.0f) || !std::isfinite(distance)) {
    // Eye on the target has no direction (a followed entity standing on the
    // camera): keep the previous orientation, re-aimed from the new eye.
    if (front.lengthSq() == 0.0f) return;
    const Vector3 ahead = eye + front;
    D3DXMatrixLookAtRH(&view, &eye, &ahead, &up);
    updateViewProjection(true);
    return;
  }
  const Vector3 direction = toTarget * (1.0f / distance);
  Vector3 side;
  hint.cross(direction, side);
  const float hintLength = hint.length();
  if (!(side.length() > 1e-4f * hintLength)) {
    // Looking along the up hint, the hint gives no left and the view no matrix (a black frame).
    // The last frame's left keeps the picture's turn; a first view takes a level axis.
    if (!sideFrom(left, direction, side) && !sideFrom(Vector3(1.0f, 0.0f, 0.0f), direction, side))
      sideFrom(Vector3(0.0f, 0.0f, 1.0f), direction, side);
  }
  target = targetPoint;
  upHint = hint;
  lookTarget = targetPoint;
  targetDistance = distance;
  front = direction;
  left = side;
  left.normalize();
  front.cross(left, up);
  up.normalize();
  D3DXMatrixLookAtRH(&view, &eye, &targetPoint, &up);
  updateViewProjection(true);
}

Vector3 CameraComp::getGroundHeading() const {
  // Looking down, the top of the picture lies along the up vector's ground part as much as
  // along the front's; straight down only the up vector's is left. Looking up, the up vector
  // leans back, so its part counts the other way.
  const float s = front.y > 0.0f ? -1.0f : 1.0f;
  Vector3 heading(front.x + up.x * s, 0.0f, front.z + up.z * s);
  const float length = heading.length();
  if (!(length > 1e-6f) || !std::isfinite(length)) return Vector3(0.0f, 0.0f, 0.0f);
  return heading * (1.0f / length);
}

void CameraComp::setPerspective(float fovRadians, float aspectRatio, float nearDistance, float farDistance) {
  fov = fovRadians;
  aspect = aspectRatio;
  znear = nearDistance;
  zfar = farDistance;
  D3DXMatrixPerspectiveFovRH(&projection, fov, aspect, znear, zfar);
  updateViewProjection(false);
}

void CameraComp::setOrthographic(float width, float height, float nearDistance, float farDistance) {
  znear = nearDistance;
  zfar = farDistance;
  orthoWidth = width;
  orthoHeight = height;
  D3DXMatrixOrthoRH(&projection, width, height, znear, zfar);
  updateViewProjection(false);
}

void CameraComp::setViewMatrix(const D3DXMATRIX& m) {
  view = m;
  updateViewProjection(true);
}

void CameraComp::setProjectionMatrix(const D3DXMATRIX& m) {
  projection = m;
  updateViewProjection(true);
}

void CameraComp::updateViewProjection(bool withFrustum) {
  D3DXMatrixMultiply(&viewProjection, &view, &projection);
  if (withFrustum) computeFrustumPlanes(frustum, viewProjection);
}

const Vector3& CameraComp::getPosition() const { return getTransform()->getPosition(); }

Vector3 CameraComp::getEye() const {
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &view) == nullptr) return getPosition();
  return Vector3(inverse._41, inverse._42, inverse._43);
}

bool CameraComp::isVisible(const AABB& box) const { return classifyAABBInFrustum(frustum, box) != FRUSTUM_OUTSIDE; }

float CameraComp::getAngleTo(const Vector3& point) const {
  const Vector3 d = point - getPosition();
  return std::atan2(left.dot(d), front.dot(d));
}

void CameraComp::drawFrustum(uint32_t colour) const {
  if (IDebugDraw* draw = IDebugDraw::current()) draw->drawDebugFrustum(*this, colour);
}

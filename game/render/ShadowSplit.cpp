/*
 * Fits one shadow cascade to the view camera. init creates, once, an entity carrying the split's
 * orthographic camera. Each updateFor finds the view direction, centres the slice between the near
 * and far fractions of the far distance, sizes the projection on the first fit only, and places
 * the camera behind the centre along the light direction. renderDebug recomputes both cameras'
 * frustum corners and draws their frusta.
 */
#include "game/render/ShadowSplit.h"

#include <cmath>

#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/EntityManager.h"
#include "game/core/GameTimer.h"
#include "game/core/services/IDebugDraw.h"
#include "game/core/services/RenderCamera.h"
#include "game/render/LightComp.h"

namespace {
// The eight corners of normalised device space (x, y at -1 and 1, z at 0 and 1)
// carried back to world space by the inverse view-projection.
void frustumCorners(const D3DXMATRIX& viewProj, Vector3 out[8]) {
  D3DXMATRIX inv;
  // A singular matrix leaves the corners as they were.
  if (D3DXMatrixInverse(&inv, nullptr, &viewProj) == nullptr) return;
  for (int i = 0; i < 8; ++i) {
    // Bit 0 picks x, bit 1 picks y and bit 2 picks z, so i = 5 gives (1, -1, 1).
    const D3DXVECTOR3 ndc((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : 0.0f);
    D3DXVec3TransformCoord(&out[i], &ndc, &inv);
  }
}
}  // namespace

void ShadowSplit::init(LightComp* owner, float nearF, float farF) {
  light = owner;
  nearFraction = nearF;
  farFraction = farF;
  // The camera entity is created only on the first init, so later calls keep the same camera.
  if (splitCamera == nullptr) {
    Entity* e = new Entity();
    splitCamera = new CameraComp();
    e->addComponent<CameraComp>(splitCamera);
    EntityManager::get().addEntity(e);
    e->init();
  }
  minRadiusEnabled = false;
  updateInterval = 1;
  radius = -1.0f;
  fitted = false;
}

void ShadowSplit::setMinRadius(float r) {
  minRadius = r;
  minRadiusEnabled = true;
}

void ShadowSplit::update() { updateFor(RenderCamera::current(), GameTimer::get().frameCount); }

void ShadowSplit::updateFor(CameraComp* camera, int frameCount) {
  viewCamera = camera;
  if (viewCamera == nullptr || splitCamera == nullptr || light == nullptr) return;
  // With an interval of 3, frames 0, 3 and 6 refit and the others keep the last placement.
  if (frameCount % updateInterval != 0) return;

  D3DXMATRIX invViewProj;
  // The centre of the far plane, taken back to world space, gives the view direction from the
  // view-projection alone.
  if (D3DXMatrixInverse(&invViewProj, nullptr, &viewCamera->viewProjection) == nullptr) return;
  const D3DXVECTOR3 farCentreNdc(0.0f, 0.0f, 1.0f);
  Vector3 farCentre;
  D3DXVec3TransformCoord(&farCentre, &farCentreNdc, &invViewProj);
  const Vector3 eyePos = viewCamera->getPosition();
  Vector3 dir = farCentre - eyePos;
  dir.normalize();
  // The direction is scaled to the far distance, so the fractions are of zfar: zfar 1000 with
  // fractions 0 and 0.05 puts the slice from the eye to 50 units ahead, centred at 25.
  dir *= viewCamera->zfar;
  const Vector3 nearPoint = eyePos + dir * nearFraction;
  const Vector3 farPoint = eyePos + dir * farFraction;
  center = (nearPoint + farPoint) * 0.5f;

  if (!fitted) {
    const float length = (farPoint - eyePos).length();
    // Height comes from the field of view at the far point's distance, width from the aspect as
    // divided here; half the larger side times sqrt(2) is the radius. Example: length 50 at fov 90
    // degrees gives h = 100 and a radius of about 70.7.
    const float h = 2.0f * std::tan(viewCamera->fov * 0.5f) * length;
    const float w = h / viewCamera->aspect;
    const float s = h > w ? h : w;
    radius = (s * 0.5f) * std::sqrt(2.0f);
    diameter = 2.0f * radius;
    // A radius below the minimum pushes the eye back by the difference and lengthens the far plane
    // by that plus the margin; otherwise the defaults of 10 and 20 stay.
    if (minRadiusEnabled && radius < minRadius) {
      backOffset = minRadius - radius;
      depthExtra = backOffset + depthMargin;
    }
    splitCamera->setOrthographic(diameter, diameter, 0.0f, diameter + depthExtra);
    fitted = true;
  }

  Vector3 d = light->getDirection();
  d.normalize();
  // The eye sits radius + backOffset behind the centre, so the sphere spans depths backOffset to 2
  // * radius + backOffset, inside the far plane at diameter + depthExtra.
  const Vector3 eye = center - d * (radius + backOffset);
  splitCamera->lookAt(eye, eye + d, Vector3(0.0f, 1.0f, 0.0f));
}

void ShadowSplit::renderDebug() {
  if (splitCamera == nullptr) return;
  if (viewCamera) frustumCorners(viewCamera->viewProjection, viewCorners);
  frustumCorners(splitCamera->viewProjection, splitCorners);
  IDebugDraw* draw = IDebugDraw::current();
  if (draw == nullptr) return;
  // The core's debug drawing has no boxes or free lines; the frusta carry the picture.
  if (viewCamera) draw->drawDebugFrustum(*viewCamera, 0xFFFF00FF);
  draw->drawDebugFrustum(*splitCamera, 0x00FFFFFF);
}

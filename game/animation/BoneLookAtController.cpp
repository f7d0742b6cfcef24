/*
 * Turns one bone toward a fixed world target on each update by multiplying a further rotation into
 * its relative pose. The bone's absolute rotation brings the target direction into bone space.
 * There, the cross product with the forward axis gives the turn axis, and their dot product gives
 * the angle, scaled by weight and by a blend that rises 0.001 per update. The constructor resolves
 * the bone once, append keeps only entries whose bone resolved, and run updates a list in order.
 */
#include "game/animation/BoneLookAtController.h"

#include <algorithm>
#include <cmath>

#include <cal3d/bone.h>
#include <cal3d/skeleton.h>

#include "game/animation/ModelWrapper.h"

namespace {
// Below this length a direction or axis has no usable orientation.
constexpr float kTiny = 1e-6f;
}

BoneLookAtController::BoneLookAtController(const std::string& boneName, float weight, ModelWrapper* model,
                                           const CalVector& target, const CalVector& forward)
    : m_model(model), m_forward(forward), m_target(target), m_weight(weight)
{
    m_bonePosition.clear();
    m_boneRotation.clear();
    m_direction.clear();
    m_axis.clear();
    if (m_forward.length() > kTiny)
        m_forward.normalize();
    // A null model or an unknown name leaves the id at -1 and the bone null, so isValid is false
    // and update does nothing.
    m_boneId = model ? model->getBoneId(boneName) : -1;
    if (m_boneId >= 0 && model->getSkeleton())
        m_bone = model->getSkeleton()->getBone(m_boneId);
}

bool BoneLookAtController::append(std::vector<BoneLookAtController>& list, const std::string& boneName,
                                  float weight, ModelWrapper* model, const CalVector& target,
                                  const CalVector& forward)
{
    BoneLookAtController entry(boneName, weight, model, target, forward);
    if (!entry.isValid())
        return false;
    list.push_back(entry);
    return true;
}

void BoneLookAtController::run(std::vector<BoneLookAtController>& list)
{
    for (BoneLookAtController& entry : list)
        entry.update();
}

void BoneLookAtController::update()
{
    if (!m_bone)
        return;
    // Counted, not summed: a thousand float steps of 0.001 stop short of 1.
    m_steps = std::min(m_steps + 1, 1000);
    m_blend = static_cast<float>(m_steps) * 0.001f;
    m_bonePosition = m_bone->getTranslationAbsolute();
    m_boneRotation = m_bone->getRotationAbsolute();
    m_direction = m_target - m_bonePosition;

    CalQuaternion inverse = m_boneRotation;
    inverse.invert();
    CalVector v = m_direction;
    v *= inverse;
    if (v.length() < kTiny)
        return; // target on the bone itself
    v.normalize();
    CalVector axis = v % m_forward;
    if (axis.length() < kTiny)
        return; // target straight ahead or behind: no turn axis
    axis.normalize();
    m_axis = axis;
    const float c = std::clamp(m_forward * v, -1.0f, 1.0f);
    // This is the quaternion's half angle. With weight 1, blend 0.5 and a 90-degree gap, the bone
    // turns 45 degrees this step, so half is 22.5 degrees.
    const float half = std::acos(c) * m_weight * m_blend * 0.5f;
    const float s = std::sin(half);
    CalQuaternion rotation = m_bone->getRotation();
    rotation *= CalQuaternion(m_axis.x * s, m_axis.y * s, m_axis.z * s, std::cos(half));
    m_bone->setRotation(rotation);
    m_bone->calculateState();
}

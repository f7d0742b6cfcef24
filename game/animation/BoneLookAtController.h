#pragma once

#include <string>
#include <vector>

#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

class CalBone;
class ModelWrapper;

/// Turns one bone of a model toward a target point by a share of the full
/// angle, fading the turn in over a thousand updates.
class BoneLookAtController
{
public:
    /// An entry for the named bone of model; invalid when the skeleton lacks it.
    BoneLookAtController(const std::string& boneName, float weight, ModelWrapper* model, const CalVector& target,
                         const CalVector& forward);

    /// True when the bone exists.
    bool isValid() const { return m_bone != nullptr; }
    /// Turns the bone a further step toward the target (skipped when the direction is undefined).
    void update();
    /// Fade-in factor, 0 to 1.
    float getBlend() const { return m_blend; }

    /// Appends an entry for the named bone to list when the bone exists; false otherwise.
    static bool append(std::vector<BoneLookAtController>& list, const std::string& boneName, float weight,
                       ModelWrapper* model, const CalVector& target, const CalVector& forward);
    /// Updates every entry of list in order.
    static void run(std::vector<BoneLookAtController>& list);

private:
    [[maybe_unused]] ModelWrapper* m_model;
    int m_boneId = -1;
    CalBone* m_bone = nullptr;
    CalVector m_bonePosition;
    CalQuaternion m_boneRotation;
    CalVector m_direction;
    CalVector m_axis;
    CalVector m_forward;
    CalVector m_target;
    float m_blend = 0.0f;
    int m_steps = 0;
    float m_weight = 1.0f;
};

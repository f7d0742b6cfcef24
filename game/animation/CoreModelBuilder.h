#pragma once

#include <string>

#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

class CalCoreAnimation;
class CalCoreModel;
class CalCoreSkeleton;

/// Builds Cal3D skeletons and keyframed animations in code, for the character
/// generator and for tests that need a model without files.
class CoreModelBuilder
{
public:
    /// Starts an empty skeleton that will belong to core.
    explicit CoreModelBuilder(CalCoreModel& core);

    /// Adds a bone placed relative to its parent (-1 for a root); returns its id.
    int addBone(const std::string& name, int parentId, const CalVector& translation,
                const CalQuaternion& rotation = CalQuaternion(0.0f, 0.0f, 0.0f, 1.0f));
    /// Computes the bind pose and hands the skeleton to the core model.
    void finishSkeleton();

    /// Creates an empty named animation of duration seconds, added to the core model.
    int addAnimation(const std::string& name, float duration);
    /// Appends a keyframe for bone boneId to animation id (keys in time order).
    void addKey(int animationId, int boneId, float time, const CalVector& translation,
                const CalQuaternion& rotation);

    /// The skeleton being built.
    CalCoreSkeleton* skeleton() const { return m_skeleton; }

private:
    CalCoreModel& m_core;
    CalCoreSkeleton* m_skeleton;
};

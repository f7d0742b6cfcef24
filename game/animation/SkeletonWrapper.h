#pragma once
// Cal3D 0.11 composes every bone with its parent when the skeleton's state is
// calculated. Ragdolls and the recovery blend need to place some bones directly
// in model space, so this wrapper keeps a model-space mark per bone: a marked
// bone's pose, as set through the wrapper, is its absolute pose, and the
// wrapper turns it into the parent-relative pose Cal3D expects just before
// Cal3D calculates the state. Unmarked bones behave exactly as in Cal3D.
#include <vector>

#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

class CalBone;
class CalSkeleton;

/// One model instance's skeleton with a model-space mark on every bone.
class SkeletonWrapper
{
public:
    /// Wraps skeleton (not owned); no bone is marked.
    explicit SkeletonWrapper(CalSkeleton* skeleton);

    SkeletonWrapper(const SkeletonWrapper&) = delete;
    SkeletonWrapper& operator=(const SkeletonWrapper&) = delete;

    /// The wrapped skeleton.
    CalSkeleton* getSkeleton() const { return m_skeleton; }
    /// Number of bones.
    int getBoneCount() const { return static_cast<int>(m_bones.size()); }
    /// The bone of that id, or null when out of range.
    CalBone* getBone(int id) const;

    /// Sets or clears the bone's mark. A newly marked bone keeps its current absolute pose.
    void setModelSpace(int id, bool marked);
    /// Whether the bone carries the mark (false for an unknown id).
    bool isModelSpace(int id) const;
    /// Clears the mark of every bone.
    void clearModelSpace();
    /// Number of marked bones.
    int getModelSpaceCount() const { return m_markedCount; }

    /// Sets the bone's translation (absolute when marked, else relative to its parent); its weights become 1.
    void setTranslation(int id, const CalVector& translation);
    /// Sets the bone's rotation (absolute when marked, else relative to its parent); its weights become 1.
    void setRotation(int id, const CalQuaternion& rotation);

    /// Cal3D's clear of every bone's blend weights.
    void clearState();
    /// Cal3D's lock of every bone's blended pose.
    void lockState();
    /// Absolute pose of every bone: marked bones take their own pose, the others compose with their parent.
    void calculateState();
    /// The same for one bone and every bone below it (its parent's absolute pose is taken as it is).
    void calculateBoneState(int id);
    /// Counts the state calculations made through the wrapper: a copy of the pose taken at one
    /// count is current while the count stays the same.
    unsigned getStateCount() const { return m_stateCount; }

private:
    void calculateRange(int first, int end);

    struct Mark {
        bool marked = false;
        CalVector translation;   // wanted absolute pose while marked
        CalQuaternion rotation;
    };

    CalSkeleton* m_skeleton;
    std::vector<CalBone*> m_bones;
    std::vector<int> m_parents;
    std::vector<Mark> m_marks;
    std::vector<int> m_preorder;     // bone ids, each parent before its children
    std::vector<int> m_preorderPos;  // bone id -> index in m_preorder
    std::vector<int> m_subtreeSize;  // bone id -> bones in its subtree, itself included
    std::vector<CalVector> m_absTranslation;   // scratch of calculateRange
    std::vector<CalQuaternion> m_absRotation;
    int m_markedCount = 0;
    unsigned m_stateCount = 0;
};

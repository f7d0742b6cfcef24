/*
 * Wraps a Cal3D skeleton so that chosen bones can be posed in model space. The constructor caches
 * the bones, their parents, a depth-first order and each bone's subtree size. The setters store a
 * marked bone's pose as its wanted absolute pose. Before Cal3D's own state pass, calculateRange
 * walks the order top-down. It rebuilds each unmarked bone's absolute pose the way Cal3D composes
 * it, and gives each marked bone the relative pose that composes to its wanted one. calculateState
 * runs this conversion over the whole order and calculateBoneState over one subtree's run, and
 * only while some bone is marked.
 */
#include "game/animation/SkeletonWrapper.h"

#include <cal3d/bone.h>
#include <cal3d/corebone.h>
#include <cal3d/skeleton.h>

SkeletonWrapper::SkeletonWrapper(CalSkeleton* skeleton) : m_skeleton(skeleton)
{
    // A null skeleton leaves every table empty, so getBone returns null for every id and the state
    // calls do nothing.
    if (!skeleton)
        return;
    m_bones = skeleton->getVectorBone();
    const int count = static_cast<int>(m_bones.size());
    m_parents.resize(count, -1);
    m_marks.resize(count);
    m_preorderPos.assign(count, -1);
    m_subtreeSize.assign(count, 1);
    m_absTranslation.resize(count);
    m_absRotation.resize(count);
    for (int i = 0; i < count; ++i) {
        const int parent = m_bones[i]->getCoreBone()->getParentId();
        // A parent id outside the bone range counts as none, which makes the bone a root.
        m_parents[i] = parent >= 0 && parent < count ? parent : -1;
    }
    // Depth-first order from the roots, so every subtree is one run of the order.
    std::vector<int> stack;
    // Roots are pushed from the highest id down, so the lowest-id root is popped and ordered
    // first.
    for (int i = count - 1; i >= 0; --i)
        if (m_parents[i] < 0)
            stack.push_back(i);
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        if (m_preorderPos[id] >= 0)
            continue; // a malformed child list naming a bone twice
        m_preorderPos[id] = static_cast<int>(m_preorder.size());
        m_preorder.push_back(id);
        const std::list<int>& children = m_bones[id]->getCoreBone()->getListChildId();
        // Children are pushed in reverse so they are visited in list order. A child is taken only
        // when its own parent id names this bone. Bones not reached this way keep position -1 and
        // stay out of the order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it >= 0 && *it < count && m_parents[*it] == id)
                stack.push_back(*it);
    }
    // Walking the order backwards finishes each child's size before it is added to its parent's.
    // For example, a root with two leaf children gets 1 + 1 + 1 = 3.
    for (int k = static_cast<int>(m_preorder.size()) - 1; k >= 0; --k) {
        const int id = m_preorder[k];
        if (m_parents[id] >= 0)
            m_subtreeSize[m_parents[id]] += m_subtreeSize[id];
    }
}

CalBone* SkeletonWrapper::getBone(int id) const
{
    return id >= 0 && id < getBoneCount() ? m_bones[id] : nullptr;
}

void SkeletonWrapper::setModelSpace(int id, bool marked)
{
    CalBone* bone = getBone(id);
    // Setting the state a bone already has does nothing, which keeps m_markedCount equal to the
    // number of marked bones.
    if (!bone || m_marks[id].marked == marked)
        return;
    Mark& mark = m_marks[id];
    mark.marked = marked;
    m_markedCount += marked ? 1 : -1;
    if (marked) {
        // The absolute pose comes from Cal3D's last state calculation, so a newly marked bone
        // stays where that calculation placed it.
        mark.translation = bone->getTranslationAbsolute();
        mark.rotation = bone->getRotationAbsolute();
    }
}

bool SkeletonWrapper::isModelSpace(int id) const
{
    return id >= 0 && id < getBoneCount() && m_marks[id].marked;
}

void SkeletonWrapper::clearModelSpace()
{
    for (Mark& mark : m_marks)
        mark.marked = false;
    m_markedCount = 0;
}

void SkeletonWrapper::setTranslation(int id, const CalVector& translation)
{
    CalBone* bone = getBone(id);
    if (!bone)
        return;
    // For a marked bone the value is kept as its wanted absolute pose. It is also written to the
    // bone, and calculateRange later replaces that with the relative pose.
    if (m_marks[id].marked)
        m_marks[id].translation = translation;
    // Cal3D sets both blend weights to 1 here, so calculateState keeps the pose.
    bone->setTranslation(translation);
}

void SkeletonWrapper::setRotation(int id, const CalQuaternion& rotation)
{
    CalBone* bone = getBone(id);
    if (!bone)
        return;
    if (m_marks[id].marked)
        m_marks[id].rotation = rotation;
    bone->setRotation(rotation);
}

void SkeletonWrapper::clearState()
{
    if (m_skeleton)
        m_skeleton->clearState();
}

void SkeletonWrapper::lockState()
{
    if (m_skeleton)
        m_skeleton->lockState();
}

void SkeletonWrapper::calculateState()
{
    if (!m_skeleton)
        return;
    ++m_stateCount;
    // With no marks the conversion is skipped, and this is Cal3D's single pass.
    if (m_markedCount > 0) {
        // Bones without weight fall back to their core pose inside Cal3D's pass:
        // run it once so every unmarked bone holds the relative pose it will use.
        m_skeleton->calculateState();
        calculateRange(0, static_cast<int>(m_preorder.size()));
    }
    // This pass composes the converted relative poses, so marked bones end at their stored
    // absolute poses.
    m_skeleton->calculateState();
}

void SkeletonWrapper::calculateBoneState(int id)
{
    CalBone* bone = getBone(id);
    if (!bone)
        return;
    ++m_stateCount;
    // A bone left out of the order has no run and is calculated as Cal3D alone would calculate it.
    // Otherwise the run starts at the bone's order position: at position 3 with a subtree of 4 it
    // covers positions 3 to 6.
    if (m_markedCount > 0 && m_preorderPos[id] >= 0) {
        bone->calculateState();
        const int first = m_preorderPos[id];
        calculateRange(first, first + m_subtreeSize[id]);
    }
    bone->calculateState();
}

void SkeletonWrapper::calculateRange(int first, int end)
{
    // Top-down: each bone's absolute pose as Cal3D will compose it, except that
    // a marked bone gets the relative pose that composes to its wanted absolute.
    for (int k = first; k < end; ++k) {
        const int id = m_preorder[k];
        CalBone* bone = m_bones[id];
        const int parent = m_parents[id];
        // A parent inside the run already has this pass's pose in the scratch arrays, because the
        // order puts it earlier. A parent outside the run, such as the one above a
        // calculateBoneState subtree, is read from Cal3D as last calculated.
        const bool insideRange = parent >= 0 && m_preorderPos[parent] >= first && m_preorderPos[parent] < end;
        CalVector parentTranslation(0.0f, 0.0f, 0.0f);
        CalQuaternion parentRotation(0.0f, 0.0f, 0.0f, 1.0f);
        if (parent >= 0) {
            parentTranslation = insideRange ? m_absTranslation[parent] : m_bones[parent]->getTranslationAbsolute();
            parentRotation = insideRange ? m_absRotation[parent] : m_bones[parent]->getRotationAbsolute();
        }
        const Mark& mark = m_marks[id];
        if (mark.marked) {
            m_absTranslation[id] = mark.translation;
            m_absRotation[id] = mark.rotation;
            // A root has no parent to undo, so its wanted absolute pose is also its relative pose.
            if (parent < 0) {
                bone->setTranslation(mark.translation);
                bone->setRotation(mark.rotation);
                continue;
            }
            // This undoes Cal3D's composition, in which the absolute pose is the relative pose
            // rotated by the parent and then offset. The offset from the parent is rotated back,
            // and the conjugate serves as the inverse for a unit-length parent rotation.
            CalQuaternion inverse = parentRotation;
            inverse.conjugate();
            CalVector relativeTranslation = mark.translation - parentTranslation;
            relativeTranslation *= inverse;
            CalQuaternion relativeRotation = mark.rotation;
            relativeRotation *= inverse;
            bone->setTranslation(relativeTranslation);
            bone->setRotation(relativeRotation);
        } else {
            // Composes exactly as Cal3D will from the relative pose left by the first pass, so
            // marked children below get the parent pose Cal3D will actually produce.
            CalVector translation = bone->getTranslation();
            CalQuaternion rotation = bone->getRotation();
            if (parent >= 0) {
                translation *= parentRotation;
                translation += parentTranslation;
                rotation *= parentRotation;
            }
            m_absTranslation[id] = translation;
            m_absRotation[id] = rotation;
        }
    }
}

#pragma once

#include <list>
#include <string>
#include <vector>

#include <cal3d/mixer.h>
#include <cal3d/quaternion.h>
#include <cal3d/vector.h>

class CalAnimation;
class CalAnimationCycle;
class CalCoreAnimation;
class CalModel;
class MixerAction;
class SkeletonWrapper;

/// The game's animation mixer, installed on every Cal3D model of the game.
/// Blends cycles and actions like Cal3D's mixer and adds: the list of started
/// animation ids (for transitions), action removal with a fade, name queries, a
/// root transform that places the pose in the world, and a skeleton update that
/// takes a root-motion offset out of the actions' root bones.
/// It is not Cal3D's default mixer: reach it through CalModel::getAbstractMixer().
class AnimationMixer : public CalAbstractMixer
{
public:
    /// Creates an empty mixer for model, with one slot per core animation.
    explicit AnimationMixer(CalModel* model);
    /// Deletes every action and cycle left.
    ~AnimationMixer() override;

    AnimationMixer(const AnimationMixer&) = delete;
    AnimationMixer& operator=(const AnimationMixer&) = delete;

    /// Installs a new AnimationMixer on model, deleting the mixer it had; returns it.
    static AnimationMixer* install(CalModel* model);

    /// Always false: CalModel::getMixer() must never cast this to Cal3D's mixer.
    bool isDefaultMixer() override { return false; }

    /// Fades cycle id to weight over delay seconds; weight 0 starts its fade-out.
    bool blendCycle(int id, float weight, float delay);
    /// Fades cycle id out over delay seconds.
    bool clearCycle(int id, float delay);
    /// Starts action id with fade times (seconds), target weight and auto-lock.
    bool executeAction(int id, float delayIn, float delayOut, float weight = 1.0f, bool autoLock = false);
    /// Removes the first action of id at once (delay 0, true) or fades all of them (false).
    bool removeAction(int id, float delay);
    /// Removes every action, at once (delay 0) or with a fade of delay seconds.
    void removeAllActions(float delay);
    /// Drops the first action of id at once without callbacks.
    bool removeActionNow(int id);

    /// First action of core animation id, or null.
    MixerAction* findAction(int id) const;
    /// True when an action of id is in the action list.
    bool isActionRunning(int id) const;
    /// First action over the given core animation, or null.
    MixerAction* getAnimationAction(const CalCoreAnimation* coreAnimation) const;
    /// True when some action's core animation has that name.
    bool hasActionNamed(const std::string& name) const;
    /// True when some cycle's core animation has that name.
    bool hasCycleNamed(const std::string& name) const;
    /// True when the action list is not empty.
    bool hasActions() const { return !m_actions.empty(); }
    /// The oldest started animation id still alive, -1 when none.
    int getFrontId() const { return m_startedIds.empty() ? -1 : m_startedIds.front(); }
    /// Name of the first cycle not fading in, "" when none.
    std::string getCycleName() const;

    /// Actions in start order.
    const std::list<MixerAction*>& getActions() const { return m_actions; }
    /// Cycles in creation order.
    const std::list<CalAnimationCycle*>& getCycles() const { return m_cycles; }
    /// Started animation ids still alive, oldest first.
    const std::vector<int>& getStartedIds() const { return m_startedIds; }

    /// Sets the world placement applied to bone 0 after blending.
    void setRootTransform(const CalVector& translation, const CalQuaternion& rotation);
    /// Reads the world placement applied to bone 0.
    void getRootTransform(CalVector& translation, CalQuaternion& rotation) const;
    /// Calculates the skeleton's state through wrapper (model-space marks honoured); null: Cal3D's own.
    void setSkeletonWrapper(SkeletonWrapper* wrapper) { m_skeletonWrapper = wrapper; }

    /// Common time of the synchronised cycles, seconds.
    float getAnimationTime() const { return m_animationTime; }
    /// Sets the common time of the synchronised cycles, seconds.
    void setAnimationTime(float time) { m_animationTime = time; }
    /// Weighted mean duration of the synchronised cycles, seconds.
    float getAnimationDuration() const { return m_animationDuration; }
    /// Speed of the common time and of every action started afterwards.
    void setTimeFactor(float factor) { m_timeFactor = factor; }
    /// Current time factor.
    float getTimeFactor() const { return m_timeFactor; }

    /// Advances every animation by dt seconds and drops those that ended.
    void updateAnimation(float dt) override;
    /// Blends the animations into the skeleton.
    void updateSkeleton() override;
    /// Blends with rootOffset taken out of the actions' root bones.
    void updateSkeleton(const CalVector& rootOffset);

private:
    CalCoreAnimation* coreAnimation(int id) const;
    bool validSlot(int id);
    void eraseStartedId(const CalCoreAnimation* coreAnimation);
    void dropStartedEntry(MixerAction* action);
    void blendSkeleton(const CalVector* rootOffset);
    static void closeLoop(CalCoreAnimation* coreAnimation);

    CalModel* m_model;
    std::vector<CalAnimation*> m_animationSlots;
    std::list<MixerAction*> m_actions;
    std::list<CalAnimationCycle*> m_cycles;
    std::vector<int> m_startedIds;
    float m_animationTime = 0.0f;
    float m_animationDuration = 0.0f;
    float m_timeFactor = 1.0f;
    CalVector m_rootTranslation;
    CalQuaternion m_rootRotation;
    SkeletonWrapper* m_skeletonWrapper = nullptr;
};

/// One model step with a root-motion offset: animation, skeleton (offset), morph
/// targets, physique and springs. Does nothing when the model has no AnimationMixer.
void updateModelWithRootOffset(CalModel* model, float dt, const CalVector& rootOffset);

#pragma once

#include <cal3d/animation.h>

class CalCoreAnimation;

/// A one-shot animation played by AnimationMixer: fades in, plays once, fades out.
/// Cal3D 0.11's own action has no fade-out on request, so the mixer uses this one.
class MixerAction : public CalAnimation
{
public:
    /// Composition codes; every code except 0 and 2 replaces what lies beneath.
    enum Composition { COMPOSITION_NULL = 0, COMPOSITION_REPLACE = 1, COMPOSITION_AVERAGE = 2 };

    /// Creates an idle action over the core animation; id is its core animation id.
    MixerAction(CalCoreAnimation* coreAnimation, int id);

    /// Starts the action: fades in over delayIn, out over delayOut before its end.
    bool execute(float delayIn, float delayOut, float weightTarget = 1.0f, bool autoLock = false);
    /// Advances by dt seconds; false once the action has ended.
    bool update(float dt);
    /// Fades the action out from its current weight over delay seconds.
    void remove(float delay);

    /// True while the action contributes to the pose.
    bool on() const { return m_started; }
    /// Scale given to its tracks when blending.
    float getScale() const { return 1.0f; }
    /// Ramp factor given to its tracks when blending.
    float getRampValue() const { return 1.0f; }
    /// Composition code (see Composition).
    int getCompositionFunction() const { return COMPOSITION_NULL; }
    /// True once remove has started the fade-out.
    bool isRemoving() const { return m_removeDelay >= 0.0f; }
    /// Core animation id the action was created for.
    int getId() const { return m_id; }

    /// True when the mixer has already taken the action off its started-id list.
    bool startedEntryRemoved() const { return m_startedEntryRemoved; }
    /// Marks the action's started-id entry as taken off.
    void markStartedEntryRemoved() { m_startedEntryRemoved = true; }

private:
    int m_id;
    bool m_started = false;
    bool m_autoLock = false;
    bool m_startedEntryRemoved = false;
    float m_delayIn = 0.0f;
    float m_delayOut = 0.0f;
    float m_weightTarget = 1.0f;
    float m_removeDelay = -1.0f;
    float m_removeElapsed = 0.0f;
    float m_removeStartWeight = 0.0f;
};

/*
 * Plays a Cal3D animation once while ramping its blend weight: in over delayIn, steady at
 * weightTarget, then out over the last delayOut seconds of the core animation. execute arms it,
 * and update does nothing until then. update returns false once the action is over, so the caller
 * can drop it. remove takes over from the timeline ramp with a linear fade from whatever weight
 * the action has at that moment. With autoLock the action never ends on its own: it holds its last
 * frame at full target weight until remove is called.
 */
#include "game/animation/MixerAction.h"

#include <algorithm>
#include <cal3d/coreanimation.h>

MixerAction::MixerAction(CalCoreAnimation* coreAnimation, int id)
    : CalAnimation(coreAnimation), m_id(id)
{
    // Starts idle with zero weight, so nothing is blended before execute.
    setType(TYPE_ACTION);
    setState(STATE_NONE);
    setWeight(0.0f);
}

bool MixerAction::execute(float delayIn, float delayOut, float weightTarget, bool autoLock)
{
    m_started = true;
    m_delayIn = std::max(0.0f, delayIn);
    m_delayOut = std::max(0.0f, delayOut);
    m_weightTarget = weightTarget;
    m_autoLock = autoLock;
    // A negative remove delay means not removing; isRemoving tests exactly this.
    m_removeDelay = -1.0f;
    setTime(0.0f);
    // With no fade-in the action starts at its target weight; otherwise it starts at zero and
    // update ramps it up.
    setState(m_delayIn > 0.0f ? STATE_IN : STATE_STEADY);
    setWeight(m_delayIn > 0.0f ? 0.0f : weightTarget);
    return true;
}

bool MixerAction::update(float dt)
{
    if (!m_started)
        return true;
    const float duration = getCoreAnimation()->getDuration();
    // A locked action that reached its end is stopped, so its time stays frozen at the duration.
    if (getState() != STATE_STOPPED)
        setTime(getTime() + dt * getTimeFactor());
    const float time = getTime();

    if (isRemoving()) {
        m_removeElapsed += dt;
        // An unlocked action also ends during removal if it runs past its duration before the fade
        // completes.
        if (m_removeElapsed >= m_removeDelay || (!m_autoLock && time >= duration)) {
            setWeight(0.0f);
            return false;
        }
        setState(STATE_OUT);
        // Linear fade from the weight at removal; e.g. remove(0.5) at weight 0.8 gives 0.4 after
        // 0.25 s.
        setWeight(m_removeStartWeight * (1.0f - m_removeElapsed / m_removeDelay));
        return true;
    }

    if (m_autoLock && time > duration) {
        // A locked action holds its last frame until someone removes it.
        setState(STATE_STOPPED);
        setTime(duration);
        setWeight(m_weightTarget);
        return true;
    }
    if (!m_autoLock && time >= duration) {
        setWeight(0.0f);
        return false;
    }

    // Fade-in and fade-out may overlap on short actions; the smaller factor wins so
    // the weight never jumps.
    float factor = 1.0f;
    State state = STATE_STEADY;
    // Example with duration 2, delayIn 0.5 and target 1: at time 0.25 the factor is 0.5 and the
    // state is STATE_IN.
    if (m_delayIn > 0.0f && time < m_delayIn) {
        factor = time / m_delayIn;
        state = STATE_IN;
    }
    // Locked actions never fade out on the timeline. With duration 0.6 and both delays 0.5, at
    // time 0.4 the in factor is 0.8 and the out factor 0.4, so 0.4 wins and the state becomes
    // STATE_OUT.
    if (!m_autoLock && m_delayOut > 0.0f && time >= duration - m_delayOut) {
        const float out = (duration - time) / m_delayOut;
        if (out < factor || state != STATE_IN) {
            factor = std::min(factor, out);
            state = STATE_OUT;
        }
    }
    setState(state);
    setWeight(factor * m_weightTarget);
    return true;
}

void MixerAction::remove(float delay)
{
    if (isRemoving())
        return;
    // The minimum delay keeps the division in update's fade from dividing by zero when delay is 0
    // or negative.
    m_removeDelay = std::max(delay, 1e-6f);
    m_removeElapsed = 0.0f;
    // The fade starts from the current weight, so removing mid fade-in causes no jump.
    m_removeStartWeight = getWeight();
    setState(STATE_OUT);
}

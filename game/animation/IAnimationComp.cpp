/*
 * Takes each animation component out of the animation manager when it is destroyed.
 */
#include "game/animation/IAnimationComp.h"

#include "game/animation/AnimationManager.h"

IAnimationComp::~IAnimationComp()
{
    AnimationManager::forget(this);
}

/*
 * Moves an entity along a keyframed rigid track read from an XML file, placing its transform or a
 * physics body each frame. load builds the CKeyframedRAO and records its first pose for restarts.
 * init resolves the transform and the optional body, then registers with AnimationManager, which
 * drives update. Physics bodies are reached only through two static hooks shared by every
 * instance, so setBodyHooks must run before init for a body to be found.
 */
#include "game/animation/RigidAnimationComp.h"

#include "game/animation/AnimationManager.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/core/TransformComp.h"

namespace {
// These hooks are shared by all components; null hooks leave a component driving its transform
// only.
RigidAnimationComp::BodyFinder s_finder = nullptr;
RigidAnimationComp::BodyPlacer s_placer = nullptr;
}

RigidAnimationComp::RigidAnimationComp() = default;

RigidAnimationComp::~RigidAnimationComp()
{
    // The component owns the animation object and frees it here.
    delete m_animation;
}

void RigidAnimationComp::setBodyHooks(BodyFinder finder, BodyPlacer placer)
{
    s_finder = finder;
    s_placer = placer;
}

void RigidAnimationComp::load(const std::string& name)
{
    m_name = name;
    // A missing or malformed file leaves an empty track: the entity stays put.
    m_track.read("data/animation/rigid/" + name + ".xml");
    // The file's repeat flag overrides any earlier setRepeats; calling setRepeats after load
    // overrides it in turn.
    m_repeats = m_track.repeats;
    // Any earlier animation is replaced. Its start pose is captured for rebase when the track
    // restarts.
    delete m_animation;
    m_animation = new CKeyframedRAO(&m_track);
    m_animation->setSpeed(1.0f);
    m_startPosition = m_animation->getPosition();
    m_startRotation = m_animation->getRotation();
}

void RigidAnimationComp::init()
{
    m_positionOffset = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_ownerTransform = owner_ ? getTransform() : nullptr;
    // A body is looked up only when the flag is set, there is an owner and a finder hook is
    // installed.
    m_physicsBody = m_usePhysicsBody && owner_ && s_finder ? s_finder(owner_) : nullptr;
    if (m_autoPlay)
        m_playing = true;
    AnimationManager::get().addComponent(this);
}

void RigidAnimationComp::update()
{
    if (!m_playing || !m_animation || !m_ownerTransform)
        return;
    // Zero dt covers a speed of 0 or a stopped timer: the track neither advances nor places the
    // entity.
    const float dt = m_speed * GameTimer::get().delta;
    if (dt == 0.0f)
        return;
    if (m_track.positionCount == 0)
        return; // nothing to follow
    m_animation->update(dt);
    const D3DXVECTOR3& p = m_animation->getPosition();
    const D3DXQUATERNION q = m_animation->getRotation();
    // The offset shifts only the position, not the rotation.
    const Vector3 position(p.x + m_positionOffset.x, p.y + m_positionOffset.y, p.z + m_positionOffset.z);
    m_ownerTransform->setWorldPositionAndRotation(position, q);
    // On a finished repeating track, rebase returns to the recorded start pose so the next update
    // plays it again.
    if (m_animation->isFinished() && m_repeats)
        m_animation->rebase(m_startPosition, m_startRotation);
    if (m_physicsBody && s_placer)
        s_placer(m_physicsBody, position, q);
    else
        m_ownerTransform->setWorldPositionAndRotation(position, q);
}

void RigidAnimationComp::play()
{
    // A track that finished while still marked playing is restarted from its start pose.
    if (m_playing && m_animation && m_animation->isFinished())
        m_animation->rebase(m_startPosition, m_startRotation);
    m_playing = true;
}

bool RigidAnimationComp::played() const
{
    // A finished track stays "played" even after playing was cleared.
    return m_playing || (m_animation && m_animation->isFinished());
}

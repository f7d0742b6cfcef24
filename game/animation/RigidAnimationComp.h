#pragma once

#include <string>

#include "game/animation/CKeyframedRAO.h"
#include "game/animation/IAnimationComp.h"
#include "game/animation/RigidAnimationTrack.h"
#include "game/core/Vector3.h"

class Entity;
class TransformComp;

/// Plays a recorded rigid path ("data/animation/rigid/<name>.xml") on its
/// entity: platforms, doors, fans and camera rigs. Places the transform and,
/// when the entity has one, its physics body.
class RigidAnimationComp : public IAnimationComp
{
public:
    /// The physics body of entity to drive, or null. The physics side installs it; init calls it.
    using BodyFinder = Component* (*)(Entity* entity);
    /// Places a body found by the finder at a world pose. Update calls it from worker threads.
    using BodyPlacer = void (*)(Component* body, const Vector3& position, const D3DXQUATERNION& rotation);

    RigidAnimationComp();
    /// Frees the animation object.
    ~RigidAnimationComp() override;

    /// Installs the physics body hooks (null: transforms only).
    static void setBodyHooks(BodyFinder finder, BodyPlacer placer);

    /// Reads "data/animation/rigid/<name>.xml" and starts from its first samples.
    void load(const std::string& name);
    /// Whether init starts playing.
    void setAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    /// Whether init starts playing.
    bool getAutoPlay() const { return m_autoPlay; }
    /// Whether the track starts again when it ends.
    bool getRepeats() const { return m_repeats; }
    /// Multiplier of the frame delta.
    void setSpeed(float speed) { m_speed = speed; }
    /// Added to the position applied.
    void setPositionOffset(const D3DXVECTOR3& offset) { m_positionOffset = offset; }
    /// Whether the track starts again when it ends (load copies the file's flag).
    void setRepeats(bool repeats) { m_repeats = repeats; }
    /// Whether init looks for a physics body to drive.
    void setUsePhysicsBody(bool use) { m_usePhysicsBody = use; }

    /// Plays on; a finished track that is still playing starts again.
    void play();
    /// Sets the playing flag (the scripts' pause takes its negation).
    void setPlaying(bool playing) { m_playing = playing; }
    /// True while playing.
    bool isPlaying() const { return m_playing; }
    /// True while playing or once the track has finished (the scripts' "played").
    bool played() const;
    /// The track played.
    const RigidAnimationTrack& getTrack() const { return m_track; }

    /// Zeroes the offset, finds the transform and body, registers with the manager.
    void init() override;
    /// Advances the track by speed x frame delta and places the entity.
    void update() override;
    /// The name given to load.
    std::string getAnimationName() const override { return m_name; }

private:
    RigidAnimationTrack m_track;
    CKeyframedRAO* m_animation = nullptr;
    std::string m_name;
    D3DXVECTOR3 m_startPosition{0.0f, 0.0f, 0.0f};
    D3DXQUATERNION m_startRotation{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 m_positionOffset{0.0f, 0.0f, 0.0f};
    TransformComp* m_ownerTransform = nullptr;
    Component* m_physicsBody = nullptr;
    bool m_autoPlay = true;
    bool m_playing = false;
    float m_speed = 1.0f;
    bool m_repeats = false;
    bool m_usePhysicsBody = true;
};

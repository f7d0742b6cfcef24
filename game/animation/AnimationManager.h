#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/Vector3.h"

class Entity;
class IAnimationComp;

/// Owns the per-frame update of every animation component (a oneTBB parallel
/// loop, one component per task), follows the game's pause, keeps the active
/// camera and the no-biped list (meshes that share a prop skeleton).
class AnimationManager : public Singleton<AnimationManager>
{
public:
    /// Folder of the no-biped skeleton lists.
    static constexpr const char* kNoBipedFolder = "data/animation/no_biped/";

    AnimationManager();
    /// Marks the manager gone, so components destroyed later at exit skip it.
    ~AnimationManager();

    /// Forgets a component if the manager still exists (components' destructors).
    static void forget(IAnimationComp* component);

    /// Level boot: Cal3D loading mode, the no-biped list, pause events.
    void init();
    /// Updates every active component in parallel, unless disabled or paused.
    void update();
    /// What one worker of update runs on its share: the components [begin, end) in order.
    void updateRange(size_t begin, size_t end);
    /// Forgets the components, the name map, the no-biped list and the camera.
    void clear();

    /// Registers a component (the first one of a name is the one lookAt reaches).
    void addComponent(IAnimationComp* component);
    /// Forgets a component (done by its destructor).
    void removeComponent(IAnimationComp* component);
    /// Number of registered components.
    size_t getComponentCount() const { return m_components.size(); }
    /// The first component registered under name, or null.
    IAnimationComp* getComponent(const std::string& name) const;

    /// Sets the active camera entity (read by the props' visibility test).
    void setCamera(Entity* camera) { m_camera = camera; }
    /// The active camera entity, or null.
    Entity* getCamera() const { return m_camera; }
    /// The skeleton the no-biped list gives the mesh, "" when none.
    std::string getSkeletonOf(const std::string& meshName) const;
    /// Reads every file of folder whose name contains ".xml" into the no-biped list.
    void loadNoBipedList(const std::string& folder);
    /// Starts the look-at of the character registered under name toward target.
    void lookAt(const std::string& name, const Vector3& target);

    /// True between "pause_game" and "resume_game".
    bool isPaused() const { return m_paused; }
    /// Sets the pause flag directly (tests; the game uses the events).
    void setPaused(bool paused) { m_paused = paused; }
    /// The "animEnabled" switch, for registration as a script parameter.
    bool& animEnabled() { return m_animEnabled; }
    /// The "animInfo" switch (no effect on animation), for registration as a script parameter.
    bool& animInfo() { return m_animInfo; }

private:
    std::unordered_map<std::string, std::string> m_skeletonOfMesh;
    std::unordered_map<std::string, IAnimationComp*> m_componentsByName;
    std::vector<IAnimationComp*> m_components;
    Entity* m_camera = nullptr;
    bool m_paused = false;
    bool m_animEnabled = true;
    bool m_animInfo = false;
};

#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "game/animation/AnimationParams.h"
#include "game/animation/AnimationTransition.h"
#include "game/animation/BoneLookAtController.h"
#include "game/animation/IAnimationComp.h"
#include "game/animation/IAnimationLoader.h"
#include "game/animation/RootMotionTrack.h"
#include "game/core/Vector3.h"
#include "game/render/ISkinnedBounds.h"

class AnimationMixer;
class CoreModelWrapper;
class Entity;
class MixerAction;
class ModelWrapper;
class TransformComp;

/// Gives a character a skinned, animated Cal3D body: its animations by name
/// with their parameters, transitions and root-motion tracks, cycles and
/// actions through the game's mixer, and root motion handed to its body.
class AnimationComp : public IAnimationComp, public IAnimationLoader, public ISkinnedBounds
{
public:
    /// Moves the character body of rootEntity by delta (world space); false when it has none.
    /// The physics side installs it; update calls it from worker threads.
    using BodyTranslator = bool (*)(Entity* rootEntity, const Vector3& delta);

    AnimationComp();
    /// Frees the model, the core model and the records.
    ~AnimationComp() override;

    /// Installs the character-body mover used by root motion (null: root motion moves nothing).
    static void setBodyTranslator(BodyTranslator translator);

    /// Creates the core model and loads "data/animation/<name>/<name>.csf".
    void createCoreModel(const std::string& name);
    /// Reads "data/animation/<name>/anim_params.xml": animations and transitions.
    void loadAnimationParams(const std::string& name);
    /// Loads folder + name + ".caf" with its track and parameters (called by the parser).
    void loadAnimation(const std::string& folder, const std::string& name, float weight, float delay_in,
                       float delay_out, float timefactor, float frame_out) override;
    /// Records a transition between two loaded animations (called by the parser).
    void addTransition(const std::string& a, const std::string& b, float blend_A, float blend_B) override;
    /// Creates the model instance and provides its render meshes; the mesh result.
    bool createModel();
    /// (Re)creates the model instance, starting the current cycle at full weight.
    void createModelInstance();

    /// Starts the cycle name; weight and delay 0 use its parameters and transitions.
    void playCycle(const std::string& name, bool clearPrevious = true, float weight = 0.0f, float delay = 0.0f);
    /// Fades the cycle name out over its delay_out.
    void clearCycle(const std::string& name);
    /// Fades the current cycle out over delay seconds.
    bool stopCycle(float delay);
    /// True when the mixer has a cycle of that name.
    bool isCycleActive(const std::string& name) const;
    /// Starts the action name, optionally removing the others first (fade of removeDelay s).
    void playAction(const std::string& name, bool removeOthers = false, float removeDelay = 0.0f);
    /// Removes every action at once and starts name from the beginning.
    void restartAction(const std::string& name);
    /// Fades the action name out over delay seconds.
    void stopAction(const std::string& name, float delay);
    /// Drops the action name at once, without callbacks.
    void removeAction(const std::string& name);
    /// Removes every action at once.
    void clearActions();
    /// True when an action of that name runs.
    bool isActionRunning(const std::string& name) const;
    /// True when no action of that name runs (and then resets the mixer's time).
    bool isActionFinished(const std::string& name);
    /// True while the action name runs and is before its frame_out (80 % by default).
    bool isActionPlaying(const std::string& name) const;
    /// Seconds into the action name, or the cycle time for the current cycle; -1 otherwise.
    float getAnimationTime(const std::string& name) const;
    /// Sets the mixer's cycle time to 0.
    void resetAnimationTime();
    /// Core animation id of name, -1 when never loaded.
    int getAnimationId(const std::string& name) const;
    /// Id of the cycle last started by name, -1 when none.
    int getCurrentCycleId() const { return m_currentCycleId; }
    /// Name of the first cycle not fading in, "" when none.
    std::string getCycleName() const;
    /// The live model (null before createModel).
    ModelWrapper* getModel() const { return m_model; }
    /// The core model (null before createCoreModel).
    CoreModelWrapper* getCoreModel() const { return m_coreModel; }
    /// Position of a bone as last posed: in the world, as each update poses the skeleton
    /// at its root entity's place; (0, 0, 0) when unknown.
    Vector3 getBonePosition(const std::string& boneName) const;
    /// Turns spine and neck toward target (model space) over the next thousand frames.
    void lookAt(const Vector3& target);
    /// Freezes the model for seconds.
    void holdFor(float seconds);
    /// Reloads the tracks, parameters and .caf files of the loaded animations.
    void reloadAnimations();
    /// The parameters of a loaded animation id, or null.
    const AnimationParams* getParams(int id) const;
    /// The transitions in file order.
    const std::vector<AnimationTransition>& getTransitions() const { return m_transitions; }

    /// Registers with the animation manager (once) and finds the root-motion transform.
    void init() override;
    /// One frame: hold, root placement, root motion or model step, look-at.
    void update() override;
    /// Draws the skinned model.
    void render() override;
    /// Grows box around the skinned model as its current pose places it (see ModelWrapper).
    bool growBySkinnedBounds(AABB& box) const override;
    /// Draws nothing.
    void renderDebug() override {}
    /// Lets updates run again.
    void activate() override;
    /// Stops updates.
    void deactivate() override;
    /// The model name.
    std::string getAnimationName() const override { return m_modelName; }

private:
    int idOf(const std::string& name) const;
    void loadRootMotionTrack(const std::string& folder, const std::string& name, int id);
    void applyRootMotion(const RootMotionTrack& track, float dt);
    const AnimationTransition* findTransition(int from, int to) const;
    /// Runs action id once with its parameters (a transition's blend-in where one leads from the front action).
    void executeActionOnce(AnimationMixer* mixer, int id);

    MixerAction* m_rootMotionAction = nullptr;
    TransformComp* m_rootMotionTransform = nullptr;
    CoreModelWrapper* m_coreModel = nullptr;
    ModelWrapper* m_model = nullptr;
    std::unordered_map<std::string, int> m_animationIds;
    std::unordered_map<int, AnimationParams> m_params;
    std::unordered_map<int, RootMotionTrack> m_rootMotionTracks;
    std::vector<AnimationTransition> m_transitions;
    int m_currentCycleId = -1;
    bool m_initialized = false;
    std::string m_modelName;
    std::string m_folder;
    bool m_rootMotionRestart = false;
    Vector3 m_lastRootPosition;
    bool m_deactivated = false;
    bool m_holdActive = false;
    float m_holdDuration = 0.0f;
    float m_holdElapsed = 0.0f;
    std::vector<BoneLookAtController> m_lookAt;
};

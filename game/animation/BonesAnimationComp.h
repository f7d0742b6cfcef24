#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/animation/BoneLookAtController.h"
#include "game/animation/IAnimationComp.h"
#include "game/core/Vector3.h"

class AABB;
class CoreModelWrapper;
class Entity;
class MeshRenderComp;
class ModelWrapper;
class TransformComp;

/// Animates a prop on a Cal3D skeleton of its own (decoration props, smash and
/// win platforms): idle, cycles and actions by name, following its topmost
/// entity, and advancing only while its mesh is in view.
class BonesAnimationComp : public IAnimationComp
{
public:
    BonesAnimationComp();
    /// Frees the model and the core model.
    ~BonesAnimationComp() override;

    /// A prop of the no-biped list: skeleton named by the list, files in the no-biped folder.
    void loadSkeletonModel(const std::string& meshName);
    /// A prop with a folder of its own: "data/animation/<name>/<name>.csf".
    void loadModel(const std::string& name);
    /// Loads "<folder><name>_<skeleton>.caf" (recorded as -1 when it fails).
    void loadAnimation(const std::string& name);
    /// Creates the model and provides its mesh; the mesh result.
    bool createModel();
    /// Starts the "idle" cycle at full weight.
    void playIdle();
    /// Cross-fades to the cycle name over 0.2 s (nothing when it already runs).
    void playCycle(const std::string& name);
    /// Plays the action name once over what runs (nothing when it already runs).
    void playAction(const std::string& name);
    /// True when the mesh's box, placed by the entity, is in the camera's view.
    bool isVisible() const;

    /// Registers with the manager, finds the followed transform, plays idle.
    void init() override;
    /// Follows the topmost entity and advances the model while visible.
    void update() override;
    /// Draws the skinned prop.
    void render() override;
    /// Draws nothing.
    void renderDebug() override {}
    /// The model name.
    std::string getAnimationName() const override { return m_modelName; }

    /// The live model (null before createModel).
    ModelWrapper* getModel() const { return m_model; }
    /// Id of the last cycle or action started, -1 when none.
    int getCurrentAnimation() const { return m_currentAnimation; }
    /// Id loaded for an animation name, -1 when absent or failed.
    int getAnimationId(const std::string& name) const;
    /// The skeleton name.
    const std::string& getSkeletonName() const { return m_skeletonName; }
    /// The folder of the prop's files.
    const std::string& getFolder() const { return m_folder; }

    Vector3 positionOffset; ///< Added to the followed position (set by scene templates).

private:
    void loadSkeleton();

    CoreModelWrapper* m_coreModel = nullptr;
    ModelWrapper* m_model = nullptr;
    std::vector<BoneLookAtController> m_lookAt;
    TransformComp* m_rootTransform = nullptr;
    MeshRenderComp* m_meshRender = nullptr;
    std::string m_skeletonName;
    std::string m_modelName;
    int m_currentAnimation = -1;
    std::string m_folder = "data/animation/no_biped/";
    bool m_initialized = false;
    std::map<std::string, int> m_animations;
};

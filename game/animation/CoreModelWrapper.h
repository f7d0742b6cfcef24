#pragma once

#include <string>

#include <cal3d/coreanimation.h>
#include <cal3d/coremodel.h>

/// The shared, loaded data of one model kind: Cal3D skeleton, animations and
/// meshes, plus the engine render meshes converted from its .cmf.
class CoreModelWrapper : public CalCoreModel
{
public:
    /// Loads a render mesh file and registers it under a name; true when it loaded.
    using MeshLoader = bool (*)(const std::string& name, const std::string& path);

    /// An empty core model called name.
    explicit CoreModelWrapper(const std::string& name);
    /// Frees the keyframe tracks of the animations only this model holds (Cal3D never does).
    ~CoreModelWrapper();

    CoreModelWrapper(const CoreModelWrapper&) = delete;
    CoreModelWrapper& operator=(const CoreModelWrapper&) = delete;

    /// The model's scale (always 1).
    float getScale() const { return m_scale; }

    /// Provides "data/animation/<m>/<m>.mesh" and "<m>2.mesh", converting the .cmf
    /// when either is missing; true when the second one loaded.
    bool loadMeshes(const std::string& modelName);
    /// As loadMeshes, in folder (ending in "/").
    bool loadSplitMeshes(const std::string& modelName, const std::string& folder);
    /// Provides folder + name + ".mesh", converted from the .cmf when missing.
    bool loadMeshFile(const std::string& name, const std::string& folder);

    /// Replaces the mesh loader (null restores the default: a Mesh registered in the MeshManager).
    static void setMeshLoader(MeshLoader loader);

    // Cal3D trusts every count in its files, so these check a file against its
    // size (and this model's skeleton) before Cal3D reads it, catch what Cal3D
    // still throws, and give the reason of a refusal for a message naming the file.

    /// Loads the skeleton (.csf) at path; false with the reason in why.
    bool loadSkeletonFile(const std::string& path, std::string* why);
    /// Loads the animation (.caf) at path for this model's skeleton under name; its id, or -1 with why.
    int loadAnimationFile(const std::string& path, const std::string& name, std::string* why);
    /// Reads the animation (.caf) at path for this model's skeleton without adding it; null with why.
    CalCoreAnimationPtr readAnimationFile(const std::string& path, std::string* why);
    /// Loads the Cal3D mesh (.cmf) at path; its id, or -1 with why.
    int loadMeshFileChecked(const std::string& path, std::string* why);

private:
    int loadCoreMeshFile(const std::string& path);

    float m_scale = 1.0f;
};

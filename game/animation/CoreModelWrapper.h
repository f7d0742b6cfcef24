#pragma once

#include <string>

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

private:
    int loadCoreMeshFile(const std::string& path);

    float m_scale = 1.0f;
};

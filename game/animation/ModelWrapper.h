#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <cal3d/model.h>

#include "game/animation/SkeletonWrapper.h"
#include "game/core/Vector3.h"

class AnimationMixer;
class CalVector;
class CoreModelWrapper;
class Mesh;

/// One live instance of a model: Cal3D skeleton pose, the game's mixer and
/// physique, advanced each frame by its animation component.
class ModelWrapper : public CalModel
{
public:
    /// An instance of core, driven by a new AnimationMixer.
    explicit ModelWrapper(CoreModelWrapper* core);

    ModelWrapper(const ModelWrapper&) = delete;
    ModelWrapper& operator=(const ModelWrapper&) = delete;

    /// The shared model data.
    CoreModelWrapper* getCoreModel() const { return m_core; }
    /// The game's mixer of this instance.
    AnimationMixer* getMixer() const { return m_mixer; }
    /// The model's scale.
    float getScale() const { return m_scale; }
    /// The skeleton with its model-space marks; the mixer calculates the state through it.
    SkeletonWrapper& getSkeletonWrapper() { return *m_skeletonWrapper; }

    /// One model step of dt seconds: mixer, skeleton, morph targets, physique, springs.
    void update(float dt);
    /// The same step with rootOffset taken out of the actions' root bones.
    void updateWithRootOffset(float dt, const CalVector& rootOffset);

    /// Writes the posed position of the named bone to out (in the world when the mixer has a
    /// root transform, else in model space); out untouched when unknown.
    void getBonePosition(const std::string& boneName, Vector3& out) const;
    /// The same for bone id (from getBoneId); out untouched when invalid.
    void getBonePosition(int boneId, Vector3& out) const;
    /// Cached core bone id of a name, -1 when unknown.
    int getBoneId(const std::string& boneName) const;

    /// Fills 12 floats per palette bone (three rows: rotation row r and translation r,
    /// so a skinned position is the rows applied to (x, y, z, 1)); at most 64 bones.
    /// Returns the number of bones written.
    int fillSkinningPalette(const std::vector<uint32_t>& boneIds, float* out) const;
    /// Draws the meshes registered as meshName and meshName + "2" with GPU skinning:
    /// per group, its palette's bone matrices go to the effect's "bones", then the group.
    void renderSkinned(const std::string& meshName);

    /// Fills pairs of points (6 floats per bone) for debug lines; returns the line count.
    int getBoneLines(std::vector<float>& out) const;

    /// Debug view: the attached Cal3D meshes skinned on the CPU by the physique, drawn
    /// untextured with culling off (left off afterwards) through the installed debug drawing.
    void renderSoftware();
    /// Debug view: one opaque red line per bone (its parent to it), in the pose's own space.
    void drawSkeleton();
    /// Attaches the core model's meshes for renderSoftware, loading cmfPath first when the core
    /// model holds none (the game draws converted meshes and never needs them otherwise).
    /// Tried once; false when there is nothing to draw.
    bool attachSoftwareMeshes(const std::string& cmfPath);
    /// Whether attachSoftwareMeshes has run.
    bool softwareMeshesTried() const { return m_softMeshesTried; }

private:
    CoreModelWrapper* m_core;
    AnimationMixer* m_mixer;
    std::unique_ptr<SkeletonWrapper> m_skeletonWrapper;
    float m_scale = 1.0f;
    std::unordered_map<std::string, int> m_boneIds;
    // Looked up once: the meshes drawn by renderSkinned and the palette upload buffer.
    std::string m_drawnName;
    Mesh* m_drawn[2] = {nullptr, nullptr};
    std::vector<float> m_palette;
    // Scratch of the debug views, grown as needed and kept between frames.
    std::vector<float> m_softVertices;
    std::vector<CalIndex> m_softFaces;
    std::vector<uint32_t> m_softIndices;
    std::vector<float> m_boneLines;
    bool m_softMeshesTried = false;
    bool m_softMeshesAttached = false;
};

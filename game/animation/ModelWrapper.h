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
    /// The same for count bone ids.
    int fillSkinningPalette(const uint32_t* boneIds, int count, float* out) const;
    /// Draws the meshes registered as meshName and meshName + "2" with GPU skinning:
    /// per group, its palette's bone matrices go to the effect's "bones", then the group.
    /// The palettes are the ones updatePalettes filled from the current pose; when the pose
    /// changed since (a ragdoll's bodies move the bones after the animation update) or they
    /// were never filled, the draw fills them first.
    void renderSkinned(const std::string& meshName);
    /// Fills the bone palettes of the skinned draw from the current pose. The animation update
    /// calls it on its worker right after posing the skeleton, so the frame's draws (the
    /// G-buffer's and every shadow split's) only upload them. Nothing before the first draw has
    /// named the meshes; allocates nothing.
    void updatePalettes();
    /// Sets the palettes updatePalettes fills: one per list of core bone ids, at most 64 bones
    /// each. The skinned draw sets its meshes' groups itself; this is for a draw of one's own.
    void setPaletteBones(const std::vector<std::vector<uint32_t>>& palettes);
    /// Number of palettes set.
    int getPaletteCount() const { return static_cast<int>(m_slots.size()); }
    /// The rows of palette i as last filled (12 floats a bone), null when out of range.
    const float* getPalette(int i) const;
    /// Whether the palettes were filled from the pose the skeleton holds now.
    bool palettesCurrent() const;

    /// Grows lo and hi (the pose's space: the world) around every vertex of the meshes renderSkinned
    /// draws, as the current pose places them: each bone's box of the vertices it moves, taken
    /// through the bone's palette matrix. False, lo and hi untouched, before the first draw or
    /// when the meshes hold no skinned vertices.
    bool growByPosedBounds(Vector3& lo, Vector3& hi) const;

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
    // One palette of the skinned draw: the group it belongs to (null mesh when set by
    // setPaletteBones), its bones in m_paletteBones and its rows in m_palettes from firstBone on.
    struct PaletteSlot
    {
        Mesh* mesh;
        int group;
        int firstBone;
        int bones;
    };
    void layOutPalettes();
    void measureBoneBoxes();
    void addSlot(Mesh* mesh, int group, const std::vector<uint32_t>& boneIds);

    // Looked up once: the meshes drawn by renderSkinned and their palettes, laid out when the
    // meshes are named (or their groups change), so a frame only refills them.
    std::string m_drawnName;
    Mesh* m_drawn[2] = {nullptr, nullptr};
    std::vector<PaletteSlot> m_slots;
    std::vector<uint32_t> m_paletteBones;
    std::vector<float> m_palettes;
    // Per core bone id, the box (bind pose, model space) of the drawn vertices it moves; lo above
    // hi for a bone that moves none.
    struct BoneBox
    {
        float lo[3], hi[3];
    };
    std::vector<BoneBox> m_boneBoxes;
    unsigned m_paletteState = 0; // the skeleton's state count when the palettes were filled
    bool m_palettesFilled = false;
    // Scratch of the debug views, grown as needed and kept between frames.
    std::vector<float> m_softVertices;
    std::vector<CalIndex> m_softFaces;
    std::vector<uint32_t> m_softIndices;
    std::vector<float> m_boneLines;
    bool m_softMeshesTried = false;
    bool m_softMeshesAttached = false;
};

#pragma once

#include <string>

class AABB;
class CalCoreModel;

/// Writes a Cal3D core mesh as an engine .mesh file of skinned vertices
/// (type 1004, 56 bytes) with one bone palette per submesh.
class MeshConverter
{
public:
    /// Largest palette the skinning shader reads per group.
    static constexpr int kMaxPaletteBones = 64;

    /// Writes faces [firstFace, endFace) of every submesh of core mesh id to path
    /// (endFace 0 = to the last face); false, with a message, when it cannot.
    static bool convert(CalCoreModel& core, int coreMeshId, const std::string& path, int firstFace,
                        int endFace);

    /// The box of a converted skin as its character stands. A skin keeps the vertices of
    /// the modelling tool (Z up, facing -Y): the loader turns only the bones, whose
    /// matrices stand the skin up when it is drawn. So the box in the file is the lying
    /// one; this is it turned Y up and facing +Z (an empty box stays empty).
    static AABB standingBounds(const AABB& skinBounds);
};

#include "game/animation/CoreModelWrapper.h"

#include <cstdio>

#include <cal3d/coreanimation.h>
#include <cal3d/coretrack.h>
#include <cal3d/error.h>

#include "game/animation/MeshConverter.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"

namespace {

// Faces of each submesh that go into the first of the two split files.
constexpr int kSplitFace = 2400;

bool fileOpens(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Reads the file into a new render mesh registered under name, whatever the result.
bool defaultLoader(const std::string& name, const std::string& path)
{
    Mesh* mesh = new Mesh();
    const bool ok = MeshManager::get().loadFromFile(path, *mesh);
    MeshManager::get().addMesh(name, mesh);
    return ok;
}

CoreModelWrapper::MeshLoader s_loader = defaultLoader;

} // namespace

CoreModelWrapper::CoreModelWrapper(const std::string& name) : CalCoreModel(name)
{
}

CoreModelWrapper::~CoreModelWrapper()
{
    const int count = getCoreAnimationCount();
    for (int id = 0; id < count; ++id) {
        CalCoreAnimation* animation = getCoreAnimation(id);
        if (!animation || animation->getRefCount() != 1)
            continue; // still shared: its last holder frees it
        for (CalCoreTrack* track : animation->getListCoreTrack()) {
            track->destroy();
            delete track;
        }
        animation->getListCoreTrack().clear();
    }
}

void CoreModelWrapper::setMeshLoader(MeshLoader loader)
{
    s_loader = loader ? loader : defaultLoader;
}

int CoreModelWrapper::loadCoreMeshFile(const std::string& path)
{
    if (!fileOpens(path)) {
        Log::error("Cal3D mesh %s: cannot be opened", path.c_str());
        return -1;
    }
    const int id = loadCoreMesh(path);
    if (id < 0)
        Log::error("Cal3D mesh %s: %s", path.c_str(), CalError::getLastErrorDescription().c_str());
    return id;
}

bool CoreModelWrapper::loadMeshes(const std::string& modelName)
{
    return loadSplitMeshes(modelName, "data/animation/" + modelName + "/");
}

bool CoreModelWrapper::loadSplitMeshes(const std::string& modelName, const std::string& folder)
{
    const std::string first = folder + modelName + ".mesh";
    const std::string second = folder + modelName + "2.mesh";
    // Both halves are needed: one cached alone would draw half a character.
    if (!fileOpens(first) || !fileOpens(second)) {
        const int id = loadCoreMeshFile(folder + modelName + ".cmf");
        if (id >= 0) {
            MeshConverter::convert(*this, id, first, 0, kSplitFace);
            MeshConverter::convert(*this, id, second, kSplitFace, 0);
        }
    }
    s_loader(modelName, first);
    return s_loader(modelName + "2", second);
}

bool CoreModelWrapper::loadMeshFile(const std::string& name, const std::string& folder)
{
    const std::string path = folder + name + ".mesh";
    if (!fileOpens(path)) {
        const int id = loadCoreMeshFile(folder + name + ".cmf");
        if (id >= 0)
            MeshConverter::convert(*this, id, path, 0, 0);
    }
    return s_loader(name, path);
}

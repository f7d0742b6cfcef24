/*
 * Loads a model kind's Cal3D skeleton, animations and meshes, and produces engine render meshes
 * from them. Each Cal3D file is read whole into memory and walked by Cal3dFileCheck against its
 * size and the current skeleton's bone count. Only then does Cal3D parse it from an in-memory
 * stream, with exceptions and null results turned into a reason string. Meshes are converted once
 * into .mesh files on disk and registered through a loader shared by every wrapper.
 */
#include "game/animation/CoreModelWrapper.h"

#include <cstdio>

#include <cal3d/coreanimation.h>
#include <cal3d/coretrack.h>
#include <cal3d/coremesh.h>
#include <cal3d/coreskeleton.h>
#include <cal3d/error.h>
#include <cal3d/loader.h>

#include <exception>
#include <istream>
#include <streambuf>
#include <vector>

#include "game/animation/Cal3dFileCheck.h"
#include "game/animation/MeshConverter.h"
#include "game/core/Log.h"
#include "game/render/Mesh.h"
#include "game/render/MeshManager.h"

namespace {

// Hands Cal3D's stream loaders bytes already in memory.
struct MemoryStream {
    // Points the get area straight at the vector's bytes without copying them, so the vector must
    // outlive the stream and must not be resized while it is read.
    struct Buffer : std::streambuf {
        explicit Buffer(std::vector<uint8_t>& bytes)
        {
            char* begin = reinterpret_cast<char*>(bytes.data());
            setg(begin, begin, begin + bytes.size());
        }
    };
    explicit MemoryStream(std::vector<uint8_t>& bytes) : buffer(bytes), stream(&buffer) {}
    // Declared before stream so that it is built before the stream receives its address.
    Buffer buffer;
    std::istream stream;
};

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

// The render mesh registered under name, read from the file the first time only:
// every level load builds its characters again.
bool defaultLoader(const std::string& name, const std::string& path)
{
    bool ok = false;
    MeshManager::get().loadNamed(name, path, &ok);
    return ok;
}

// A single loader serves all wrappers, so setMeshLoader changes it for every wrapper at once.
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
        // Emptied so the animation keeps no pointers to the tracks just deleted when its last
        // reference goes.
        animation->getListCoreTrack().clear();
    }
}

void CoreModelWrapper::setMeshLoader(MeshLoader loader)
{
    // A null loader restores the default rather than leaving a null pointer to be called.
    s_loader = loader ? loader : defaultLoader;
}

int CoreModelWrapper::loadCoreMeshFile(const std::string& path)
{
    std::string why;
    const int id = loadMeshFileChecked(path, &why);
    if (id < 0)
        Log::error("Cal3D mesh %s: %s", path.c_str(), why.c_str());
    return id;
}

bool CoreModelWrapper::loadSkeletonFile(const std::string& path, std::string* why)
{
    std::vector<uint8_t> bytes;
    // why must not be null, since every failure path writes through it.
    if (!Cal3dFileCheck::readFile(path, bytes, why))
        return false;
    *why = Cal3dFileCheck::checkSkeleton(bytes.data(), bytes.size());
    if (!why->empty())
        return false;
    CalCoreSkeletonPtr skeleton;
    try {
        MemoryStream in(bytes);
        skeleton = CalLoader::loadCoreSkeleton(in.stream);
    } catch (const std::exception& e) {
        *why = e.what();
        return false;
    }
    if (!skeleton) {
        *why = CalError::getLastErrorDescription();
        return false;
    }
    setCoreSkeleton(skeleton.get());
    return true;
}

CalCoreAnimationPtr CoreModelWrapper::readAnimationFile(const std::string& path, std::string* why)
{
    // The skeleton's bone count bounds the bone ids the check accepts, so an animation cannot be
    // read until loadSkeletonFile or the builder has set a skeleton.
    CalCoreSkeleton* skeleton = getCoreSkeleton();
    if (!skeleton) {
        *why = "the model has no skeleton";
        return CalCoreAnimationPtr();
    }
    std::vector<uint8_t> bytes;
    if (!Cal3dFileCheck::readFile(path, bytes, why))
        return CalCoreAnimationPtr();
    // A refusal here also keeps Cal3D from failing half way, which leaks the
    // tracks it had read (its animation never frees them).
    *why = Cal3dFileCheck::checkAnimation(bytes.data(), bytes.size(),
                                          static_cast<int>(skeleton->getVectorCoreBone().size()));
    if (!why->empty())
        return CalCoreAnimationPtr();
    CalCoreAnimationPtr animation;
    try {
        MemoryStream in(bytes);
        animation = CalLoader::loadCoreAnimation(in.stream, skeleton);
    } catch (const std::exception& e) {
        *why = e.what();
        return CalCoreAnimationPtr();
    }
    // A null result with no exception takes Cal3D's last error as the reason.
    if (!animation)
        *why = CalError::getLastErrorDescription();
    return animation;
}

int CoreModelWrapper::loadAnimationFile(const std::string& path, const std::string& name, std::string* why)
{
    CalCoreAnimationPtr animation = readAnimationFile(path, why);
    if (!animation)
        return -1;
    animation->setName(name);
    animation->setFilename(path);
    const int id = addCoreAnimation(animation.get());
    // The name is mapped only when the model accepted the animation, so a failed add leaves no
    // name pointing at id -1.
    if (id >= 0)
        addAnimationName(name, id);
    return id;
}

int CoreModelWrapper::loadMeshFileChecked(const std::string& path, std::string* why)
{
    std::vector<uint8_t> bytes;
    if (!Cal3dFileCheck::readFile(path, bytes, why))
        return -1;
    // With no skeleton the bone count passed is -1, which makes the check skip bone ids.
    CalCoreSkeleton* skeleton = getCoreSkeleton();
    *why = Cal3dFileCheck::checkMesh(bytes.data(), bytes.size(),
                                     skeleton ? static_cast<int>(skeleton->getVectorCoreBone().size()) : -1);
    if (!why->empty())
        return -1;
    CalCoreMeshPtr mesh;
    try {
        MemoryStream in(bytes);
        mesh = CalLoader::loadCoreMesh(in.stream);
    } catch (const std::exception& e) {
        *why = e.what();
        return -1;
    }
    if (!mesh) {
        *why = CalError::getLastErrorDescription();
        return -1;
    }
    mesh->setFilename(path);
    return addCoreMesh(mesh.get());
}

bool CoreModelWrapper::loadMeshes(const std::string& modelName)
{
    return loadSplitMeshes(modelName, "data/animation/" + modelName + "/");
}

bool CoreModelWrapper::loadSplitMeshes(const std::string& modelName, const std::string& folder)
{
    // Example: model m in data/animation/m/ uses m.mesh and m2.mesh, converted when needed from
    // m.cmf.
    const std::string first = folder + modelName + ".mesh";
    const std::string second = folder + modelName + "2.mesh";
    // Both halves are needed: one cached alone would draw half a character.
    if (!fileOpens(first) || !fileOpens(second)) {
        const int id = loadCoreMeshFile(folder + modelName + ".cmf");
        if (id >= 0) {
            // The first file gets faces [0, 2400) of each submesh and the second the rest. Both
            // files carry every vertex of each submesh.
            MeshConverter::convert(*this, id, first, 0, kSplitFace);
            MeshConverter::convert(*this, id, second, kSplitFace, 0);
        }
    }
    // The first half's result is dropped, so the caller learns only whether the second one loaded.
    // If the .cmf could not be converted, the loaders still run on whatever files exist.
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

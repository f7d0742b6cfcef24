/*
 * Runs the update of every registered animation component once per frame, splitting the component
 * list across oneTBB worker tasks, and keeps that list, a name-to-component map and the
 * mesh-to-skeleton table read from the no-biped folder. init belongs at level start: it sets the
 * Cal3D loading mode for loads made after it, reads the table and subscribes to the pause and
 * resume events, whose flag stops update. A file-scope flag set by the constructor and cleared by
 * the destructor lets forget skip a manager that is already destroyed. Removal keeps the name map
 * pointing at a surviving component of the same name where there is one.
 */
#include "game/animation/AnimationManager.h"

#include <algorithm>

#include <cal3d/loader.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include "game/animation/AnimationComp.h"
#include "game/animation/IAnimationComp.h"
#include "game/animation/ModelWrapper.h"
#include "game/animation/XMLSkeletonParser.h"
#include "game/core/EventDispatcher.h"
#include "game/core/EventNames.h"
#include "game/core/Profiler.h"
#include "game/core/services/IDebugDraw.h"
#include "platform/base/Directory.h"

namespace {

// The body of the per-frame loop: each index of the sub-range in ascending order.
struct TAnimUpdateParallel
{
    // Points into the manager's vector, so the vector must not grow or shrink while a parallel_for
    // over it runs.
    IAnimationComp* const* components;

    // Called on worker threads, so the update of each component runs alongside the updates of
    // others in the same frame.
    void operator()(const tbb::blocked_range<size_t>& range) const
    {
        for (size_t i = range.begin(); i != range.end(); ++i) {
            IAnimationComp* component = components[i];
            // Inactive or marked components are skipped but stay in the list; only removeComponent
            // takes them out.
            if (component->isActive() && !component->isMarkedForRemoval())
                component->update();
        }
    }
};

// Static so that forget can still read it after the manager object has been destroyed at exit.
bool s_alive = false;

} // namespace

AnimationManager::AnimationManager()
{
    s_alive = true;
}

AnimationManager::~AnimationManager()
{
    s_alive = false;
}

void AnimationManager::forget(IAnimationComp* component)
{
    if (s_alive)
        get().removeComponent(component);
}

void AnimationManager::init()
{
    // Assets come from a Z-up modelling tool: the loaders turn them Y up.
    CalLoader::setLoadingMode(LOADER_ROTATE_X_AXIS);
    loadNoBipedList(kNoBipedFolder);
    // A level begins unpaused, even when the one before was left from its pause.
    m_paused = false;
    // Both subscriptions share the manager's address as their key, and their lambdas capture this,
    // so the manager must outlive them.
    const ListenerKey key = reinterpret_cast<ListenerKey>(this);
    EventDispatcher& bus = EventDispatcher::get();
    bus.subscribe(EventNames::PAUSE_GAME, [this](Event&) { m_paused = true; }, key);
    bus.subscribe(EventNames::RESUME_GAME, [this](Event&) { m_paused = false; }, key);
}

void AnimationManager::loadNoBipedList(const std::string& folder)
{
    std::vector<platform::DirectoryEntry> entries;
    // A folder that cannot be listed leaves the table as it was, with nothing reported.
    if (!platform::listDirectory(folder, entries))
        return;
    for (const platform::DirectoryEntry& entry : entries) {
        // The test is a substring match, so "a.xml.bak" is read too; directories are skipped.
        if (entry.isDirectory || entry.name.find(".xml") == std::string::npos)
            continue;
        // Each file gets its own parser, but every parser writes into the same map, so the files
        // add up into one table.
        XMLSkeletonParser parser(m_skeletonOfMesh);
        parser.xmlParseFileReporting(folder + entry.name, "the entries read before the fault are used");
    }
}

void AnimationManager::update()
{
    // Looked up once through a function-local static; the scope times the whole call, early
    // returns included.
    static Profile* const profile = Profiler::get().getEntry("animation");
    const ProfileScope timed(profile);
    if (!m_animEnabled || m_paused || m_components.empty())
        return;
    // Grain size 1 lets the auto partitioner split down to single components; each task receives a
    // contiguous index range, e.g. 8 components may run as [0, 4) and [4, 8) or in finer pieces.
    tbb::parallel_for(tbb::blocked_range<size_t>(0, m_components.size(), 1),
                      TAnimUpdateParallel{m_components.data()}, tbb::auto_partitioner());
}

void AnimationManager::updateRange(size_t begin, size_t end)
{
    // Bad ranges are ignored, not clamped: with 5 components, begin 2 and end 10 updates nothing.
    if (begin < end && end <= m_components.size())
        TAnimUpdateParallel{m_components.data()}(tbb::blocked_range<size_t>(begin, end, 1));
}

void AnimationManager::clear()
{
    // Only forgets: components are neither deleted nor deactivated, and the pause flag and both
    // switches keep their values.
    m_components.clear();
    m_componentsByName.clear();
    m_skeletonOfMesh.clear();
    m_camera = nullptr;
}

void AnimationManager::addComponent(IAnimationComp* component)
{
    // A linear search makes a second registration of the same pointer harmless; emplace never
    // replaces an existing key, so the name keeps its first component.
    if (std::find(m_components.begin(), m_components.end(), component) != m_components.end())
        return;
    m_components.push_back(component);
    m_componentsByName.emplace(component->getAnimationName(), component);
}

void AnimationManager::removeComponent(IAnimationComp* component)
{
    // Erase-remove takes out every copy of the pointer.
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
    for (auto it = m_componentsByName.begin(); it != m_componentsByName.end();) {
        if (it->second != component) {
            ++it;
            continue;
        }
        // The next component of the same name, if any, takes over the name.
        const std::string name = it->first;
        it = m_componentsByName.erase(it);
        // m_components no longer holds the removed component, so the successor is the earliest
        // remaining registration of that name.
        for (IAnimationComp* other : m_components) {
            if (other->getAnimationName() == name) {
                m_componentsByName.emplace(name, other);
                break;
            }
        }
        // The search stops after the first map entry that pointed at the component.
        break;
    }
}

IAnimationComp* AnimationManager::getComponent(const std::string& name) const
{
    auto it = m_componentsByName.find(name);
    return it == m_componentsByName.end() ? nullptr : it->second;
}

std::string AnimationManager::getSkeletonOf(const std::string& meshName) const
{
    auto it = m_skeletonOfMesh.find(meshName);
    // A mesh missing from the table gives an empty string.
    return it == m_skeletonOfMesh.end() ? std::string() : it->second;
}

void AnimationManager::lookAt(const std::string& name, const Vector3& target)
{
    // Only characters have a look-at; other animation components ignore it.
    if (auto* character = dynamic_cast<AnimationComp*>(getComponent(name)))
        character->lookAt(target);
}

void AnimationManager::renderDebug()
{
    IDebugDraw* draw = IDebugDraw::current();
    // Drawing happens only with the animInfo switch on and a debug drawer present.
    if (!m_animInfo || !draw)
        return;
    // The characters are posed in world space.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    draw->setWorldTransform(identity);
    // The cull mode is read before the loop and set back after it.
    const IDebugDraw::CullMode cull = draw->getCullMode();
    for (IAnimationComp* component : m_components) {
        auto* character = dynamic_cast<AnimationComp*>(component);
        // Components that are not characters, and inactive or model-less characters, are skipped.
        ModelWrapper* model = character && character->isActive() ? character->getModel() : nullptr;
        if (!model)
            continue;
        // Software meshes are attached on the first debug draw of a model, e.g. name "guard" reads
        // data/animation/guard/guard.cmf.
        if (!model->softwareMeshesTried()) {
            const std::string name = character->getAnimationName();
            model->attachSoftwareMeshes("data/animation/" + name + "/" + name + ".cmf");
        }
        model->renderSoftware();
        model->drawSkeleton();
    }
    draw->setCullMode(cull);
}

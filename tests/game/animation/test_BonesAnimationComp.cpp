/*
 * Tests BonesAnimationComp, the animation component for props without a biped skeleton. Each test
 * writes a tiny skeleton, its animations and its meshes into a temporary tree and makes that tree
 * the working directory, so the relative data/animation paths resolve. The no-biped list maps
 * meshes a and b to the shared skeleton s, while prop g has a folder of its own. A component loads
 * its model by mesh name, builds the model, and registers with the manager when its entity
 * initialises. It then plays cycles and actions through the game's mixer and advances them only
 * while the camera can see it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include <cal3d/cal3d.h>

#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/BonesAnimationComp.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MixerAction.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/AABB.h"
#include "game/core/CameraComp.h"
#include "game/core/Entity.h"
#include "game/core/GameTimer.h"
#include "game/render/Mesh.h"
#include "game/render/MeshRenderComp.h"
#include "tests/game/animation/TempDir.h"

namespace {

// Writes skeleton <skel>.csf, <anim>_<skel>.caf and, for each mesh, <mesh>.cmf into folder.
void writeProp(const std::string& folder, const std::string& skel, const std::vector<std::string>& meshes)
{
    // Resets the loader mode, which another test may have changed, before any file is saved.
    CalLoader::setLoadingMode(0);
    CoreModelWrapper core(skel);
    CoreModelBuilder build(core);
    // The root stands 1 up, and the lid sits 0.5 above it.
    const int root = build.addBone("root", -1, CalVector(0, 1, 0));
    const int lid = build.addBone("lid", root, CalVector(0, 0.5f, 0));
    build.finishSkeleton();
    CalSaver::saveCoreSkeleton(folder + skel + ".csf", build.skeleton());
    for (const char* name : {"idle", "away", "back"}) {
        // Each animation is 1 s long and named <anim>_<skel>, and two identical keys hold the lid
        // still.
        const int id = build.addAnimation(std::string(name) + "_" + skel, 1.0f);
        build.addKey(id, lid, 0.0f, CalVector(0, 0.5f, 0), CalQuaternion(0, 0, 0, 1));
        build.addKey(id, lid, 1.0f, CalVector(0, 0.5f, 0), CalQuaternion(0, 0, 0, 1));
        CalSaver::saveCoreAnimation(folder + name + "_" + skel + ".caf", core.getCoreAnimation(id));
    }
    // One triangle whose three vertices all follow the lid completely. The same core mesh is saved
    // under every requested mesh name.
    auto* sub = new CalCoreSubmesh();
    sub->reserve(3, 1, 1, 0);
    for (int i = 0; i < 3; ++i) {
        CalCoreSubmesh::Vertex v;
        v.position = CalVector(static_cast<float>(i), 1.0f, 0.0f);
        v.normal = CalVector(0, 0, 1);
        v.vectorInfluence = {{lid, 1.0f}};
        v.collapseId = -1;
        v.faceCollapseCount = 0;
        sub->setVertex(i, v);
        sub->setTextureCoordinate(i, 0, CalCoreSubmesh::TextureCoordinate{0.0f, 0.0f});
        sub->setPhysicalProperty(i, CalCoreSubmesh::PhysicalProperty{0.0f});
    }
    CalCoreSubmesh::Face face;
    face.vertexId[0] = 0; face.vertexId[1] = 1; face.vertexId[2] = 2;
    sub->setFace(0, face);
    auto* mesh = new CalCoreMesh();
    mesh->addCoreSubmesh(sub);
    core.addCoreMesh(mesh);
    for (const std::string& m : meshes)
        CalSaver::saveCoreMesh(folder + m + ".cmf", mesh);
}

// Reads the time of the first action, so it needs at least one action running.
float mixer_time(BonesAnimationComp* c)
{
    return c->getModel()->getMixer()->getActions().front()->getTime();
}

struct Props : ::testing::Test
{
    TempDir dir;
    std::string previous;

    void SetUp() override
    {
        dir.write("data/animation/no_biped/props.xml", R"(<Bones name="s"><mesh name="a"/><mesh name="b"/></Bones>)");
        // Writing a file into g makes the folder exist before writeProp saves into it.
        dir.write("data/animation/g/.keep", "");
        writeProp(dir.path + "data/animation/no_biped/", "s", {"a", "b"});
        writeProp(dir.path + "data/animation/g/", "g", {"g"});
        char cwd[4096];
        // The previous working directory is kept so TearDown can return to it.
        previous = getcwd(cwd, sizeof(cwd));
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        AnimationManager::get().clear();
        // Loaded after the clear, because clear() also empties the mesh-to-skeleton mapping.
        AnimationManager::get().loadNoBipedList(AnimationManager::kNoBipedFolder);
        // Each component update advances the mixer by 0.1 s.
        GameTimer::get().delta = 0.1f;
    }
    void TearDown() override
    {
        AnimationManager::get().clear();
        ASSERT_EQ(chdir(previous.c_str()), 0);
    }
    // The optional render component gives the prop the mesh bounds used for the visibility check.
    // Animations are loaded by their base name before the model is built.
    static BonesAnimationComp* platform(Entity& entity, const std::string& mesh, Mesh* drawn = nullptr)
    {
        if (drawn) {
            auto* render = new MeshRenderComp();
            render->setMesh(drawn);
            entity.addComponent<MeshRenderComp>(render);
        }
        auto* comp = new BonesAnimationComp();
        comp->loadSkeletonModel(mesh);
        for (const char* name : {"idle", "away", "back"})
            comp->loadAnimation(name);
        EXPECT_TRUE(comp->createModel());
        entity.addComponent<BonesAnimationComp>(comp);
        entity.init();
        return comp;
    }
    static bool exists(const std::string& path) { return std::ifstream(path).good(); }
};

TEST_F(Props, SharedSkeletonsAndOwnFolders)
{
    Entity ea, eb, eg;
    BonesAnimationComp* a = platform(ea, "a");
    BonesAnimationComp* b = platform(eb, "b");
    for (BonesAnimationComp* c : {a, b}) {
        EXPECT_EQ(c->getSkeletonName(), "s");
        EXPECT_GE(c->getAnimationId("idle"), 0);
        EXPECT_TRUE(c->getModel()->getMixer()->hasCycleNamed("idle_s")); // init plays idle
    }
    // Building a model writes a .mesh file beside each mesh.
    EXPECT_TRUE(exists("data/animation/no_biped/a.mesh"));
    EXPECT_TRUE(exists("data/animation/no_biped/b.mesh"));

    auto* g = new BonesAnimationComp();
    g->loadModel("g");
    g->loadAnimation("idle");
    g->loadAnimation("wave"); // no such file: recorded as -1
    EXPECT_TRUE(g->createModel());
    EXPECT_EQ(g->getFolder(), "data/animation/g/");
    EXPECT_GE(g->getAnimationId("idle"), 0);
    EXPECT_EQ(g->getAnimationId("wave"), -1);
    EXPECT_TRUE(exists("data/animation/g/g.mesh"));
    eg.addComponent<BonesAnimationComp>(g);
    g->playCycle("wave"); // handed to the mixer, which refuses it
    // Only a and b went through entity.init(), so g was never registered.
    EXPECT_EQ(AnimationManager::get().getComponentCount(), 2u);
}

TEST_F(Props, CyclesCrossFadeAndActionsStartOnce)
{
    Entity e;
    BonesAnimationComp* c = platform(e, "a");
    AnimationMixer* mixer = c->getModel()->getMixer();
    c->playCycle("away");
    // Playing the same cycle again adds no second instance.
    c->playCycle("away");
    EXPECT_EQ(mixer->getCycles().size(), 2u); // idle and one away
    c->update();
    c->playCycle("back"); // away fades out over 0.2 s while back fades in, time from 0
    EXPECT_EQ(mixer->getAnimationTime(), 0.0f);
    c->update();
    for (CalAnimationCycle* cycle : mixer->getCycles()) {
        const std::string& name = cycle->getCoreAnimation()->getName();
        if (name == "back_s") {
            // 0.1 s into the 0.2 s fade, back has reached half of its weight 1.
            EXPECT_NEAR(cycle->getWeight(), 0.5f, 1e-4f);
        } else if (name == "away_s") {
            EXPECT_NEAR(cycle->getWeight(), 0.25f, 1e-4f); // half of its 0.5 left
        }
    }
    c->playAction("away");
    // A second playAction of a running action starts nothing new, and the idle cycle keeps
    // playing.
    c->playAction("away");
    EXPECT_EQ(mixer->getActions().size(), 1u);
    EXPECT_TRUE(mixer->hasCycleNamed("idle_s"));
}

TEST_F(Props, AdvancesOnlyInViewAndFollowsTheTopEntity)
{
    Entity cameraEntity;
    auto* camera = new CameraComp();
    cameraEntity.addComponent(camera);
    // The camera sits at the origin looking down +z, with a near plane of 1 and a far plane of
    // 100.
    camera->setPerspective(1.5f, 1.0f, 1.0f, 100.0f);
    camera->lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
    AnimationManager::get().setCamera(&cameraEntity);
    Mesh box; // only its bounds matter
    box.setBounds(AABB(Vector3(-1, -1, -1), Vector3(1, 1, 1)));

    Entity parent, prop;
    prop.setParent(&parent);
    BonesAnimationComp* c = platform(prop, "a", &box);
    c->positionOffset = Vector3(0, -3.4f, 0);
    c->playAction("away");
    struct Case { Vector3 where; bool visible; };
    // z 10 is in view and -10 is behind the camera. At 100.5 the box still reaches 99.5, inside
    // the far plane, while at 150 it lies beyond it. The mixer time moves only when the prop is
    // visible.
    const Case cases[] = {{{0, 0, 10}, true}, {{0, 0, -10}, false}, {{0, 0, 100.5f}, true}, {{0, 0, 150}, false}};
    for (const Case& k : cases) {
        parent.setPosition(k.where);
        const float before = mixer_time(c);
        c->update();
        EXPECT_EQ(c->isVisible(), k.visible) << k.where.z;
        EXPECT_EQ(mixer_time(c) > before, k.visible) << k.where.z;
    }
    // The parent's position places the skeleton: the root lands at x 2 and z 10, and its y is the
    // core 1 plus the -3.4 offset.
    parent.setPosition(Vector3(2, 0, 10));
    c->update();
    const CalVector root = c->getModel()->getSkeleton()->getBone(0)->getTranslationAbsolute();
    EXPECT_NEAR(root.x, 2.0f, 1e-4f);
    EXPECT_NEAR(root.y, 1.0f - 3.4f, 1e-4f);
    EXPECT_NEAR(root.z, 10.0f, 1e-4f);
}

} // namespace

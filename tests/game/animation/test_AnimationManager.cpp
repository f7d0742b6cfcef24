/*
 * Exercises the AnimationManager singleton: registering components, updating them once per frame,
 * looking them up by animation name, gating updates by the pause and resume events and the enable
 * flag, and reading the no-biped mesh-to-skeleton lists. Because the manager is shared process
 * state, the fixture clears it and resets its flags before and after each test, and it also clears
 * the event dispatcher.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "game/animation/AnimationManager.h"
#include "game/animation/IAnimationComp.h"
#include "game/core/Event.h"
#include "game/core/EventDispatcher.h"
#include "tests/game/animation/TempDir.h"

namespace {

// Registers itself with the manager in init() and counts its update calls. The counter is atomic
// so it can be read after updates that may run on other threads.
struct CountingComp : IAnimationComp
{
    std::string name;
    std::atomic<int> updates{0};
    explicit CountingComp(std::string n) : name(std::move(n)) {}
    void init() override { AnimationManager::get().addComponent(this); }
    void update() override { ++updates; }
    std::string getAnimationName() const override { return name; }
};

// Clears the singleton and re-enables updates, so no component or flag from another test leaks in.
struct ManagerTest : ::testing::Test
{
    AnimationManager& manager = AnimationManager::get();
    void SetUp() override
    {
        manager.clear();
        manager.animEnabled() = true;
        manager.setPaused(false);
    }
    void TearDown() override
    {
        manager.clear();
        EventDispatcher::get().clear();
    }
};

TEST_F(ManagerTest, UpdatesEveryActiveComponentOncePerFrame)
{
    std::vector<std::unique_ptr<CountingComp>> comps;
    // Five hundred components whose names alternate between "even" and "odd", so many components
    // share each name.
    for (int i = 0; i < 500; ++i) {
        comps.push_back(std::make_unique<CountingComp>(i % 2 ? "odd" : "even"));
        comps.back()->init();
    }
    // Both a deactivated component and one marked for removal are skipped by update, so they stay
    // at 0 while every other component reaches 3.
    comps[3]->deactivate();
    comps[4]->markForRemoval();
    for (int frame = 0; frame < 3; ++frame)
        manager.update();
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(comps[i]->updates.load(), i == 3 || i == 4 ? 0 : 3) << i;
    EXPECT_EQ(manager.getComponent("even"), comps[0].get());
    comps[0].reset(); // a destroyed component leaves the manager; its name passes on
    EXPECT_EQ(manager.getComponentCount(), 499u);
    // With index 0 gone, the next registered "even" component is index 2.
    EXPECT_EQ(manager.getComponent("even"), comps[2].get());
    manager.update();
    EXPECT_EQ(comps[2]->updates.load(), 4);
}

TEST_F(ManagerTest, SwitchAndPauseEventsGateTheUpdate)
{
    manager.init();
    CountingComp comp("c");
    comp.init();
    comp.init(); // registered once
    // Each row optionally sends an event, sets the enable flag, runs one update and gives the
    // expected total count. A pause stops the count until a resume arrives, and the flag being off
    // also blocks the update.
    struct Step { const char* event; bool enabled; int expected; };
    const Step steps[] = {
        {nullptr, true, 1},
        {"resume_game", true, 2}, // no pause before it: nothing changes
        {"pause_game", true, 2},
        {nullptr, true, 2},
        {"resume_game", true, 3},
        {nullptr, false, 3},      // "animEnabled" off
        {nullptr, true, 4},
    };
    for (const Step& s : steps) {
        if (s.event) {
            Event e(s.event);
            EventDispatcher::get().sendEvent(e);
        }
        manager.animEnabled() = s.enabled;
        manager.update();
        EXPECT_EQ(comp.updates.load(), s.expected) << (s.event ? s.event : "frame");
    }
    manager.lookAt("c", Vector3(1, 2, 3)); // not a character: ignored
    manager.lookAt("nobody", Vector3(1, 2, 3));
}

TEST_F(ManagerTest, NoBipedListReadsEveryXmlNamedFile)
{
    TempDir dir;
    // a.xml maps meshes by the Bones element they sit in. "early" comes before any Bones element
    // and gets no skeleton, while "stray" comes after door_skel's closing tag and still takes
    // door_skel.
    dir.write("no_biped/a.xml", R"(<list><mesh name="early"/><Bones name="crate_skel"><mesh name="crate"/><mesh name="lid"/></Bones>
        <Bones name="door_skel"><mesh name="door"/></Bones><mesh name="stray"/></list>)");
    // The name contains ".xml" without ending in it, and the file is still read ("fan" maps to
    // "other"). "crate" is expected to stay crate_skel even though this file also names it.
    dir.write("no_biped/b.xml.old", R"(<Bones name="other"><mesh name="crate"/><mesh name="fan"/></Bones>)");
    // Not read: "barrel" gets no skeleton.
    dir.write("no_biped/c.txt", R"(<Bones name="ignored"><mesh name="barrel"/></Bones>)");
    // A file cut off mid-tag still maps the meshes read before the fault.
    dir.write("no_biped/d.xml", R"(<Bones name="broken"><mesh name="gate"/><mesh name=)");
    manager.loadNoBipedList(dir.path + "no_biped/");
    struct Case { const char* mesh; const char* skeleton; };
    const Case cases[] = {
        {"early", ""}, {"crate", "crate_skel"}, {"lid", "crate_skel"}, {"door", "door_skel"},
        {"stray", "door_skel"}, {"fan", "other"}, {"barrel", ""}, {"gate", "broken"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.getSkeletonOf(c.mesh), c.skeleton) << c.mesh;
    // A missing folder changes nothing. Afterwards, clear() empties the mapping too.
    manager.loadNoBipedList(dir.path + "absent/");
    manager.clear();
    EXPECT_EQ(manager.getSkeletonOf("crate"), "");
}

} // namespace

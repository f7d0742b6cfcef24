/*
 * Builds a Cal3D core model with a root bone and its child, and four animations with constant or
 * simple keys. It then makes a CalModel over that core and installs an AnimationMixer on it, so
 * mixer tests can check blending against known bone values. Animation a keys only the root, at x
 * 5; b only the child, at y 3; c2 only the child, at y 1 over two seconds. The open animation
 * moves the root from x 1 to 2 by 0.5 of its one second and has a single child key.
 */
#pragma once
// A two-bone model built in code, with animations of known durations, for mixer tests.

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/MixerAction.h"

struct MixerRig
{
    CoreModelWrapper core{"rig"};
    int root = -1, child = -1;
    int a = -1, b = -1, c2 = -1, open = -1; // durations 1, 1, 2, 1 (open: keys end at 0.5)
    CalModel* model = nullptr;
    AnimationMixer* mixer = nullptr;

    MixerRig()
    {
        CoreModelBuilder build(core);
        root = build.addBone("root", -1, CalVector(0, 0.5f, 0));
        child = build.addBone("child", root, CalVector(0, 1, 0));
        build.finishSkeleton();
        const CalQuaternion id(0, 0, 0, 1);
        a = build.addAnimation("a", 1.0f);
        build.addKey(a, root, 0.0f, CalVector(5, 0, 0), id);
        build.addKey(a, root, 1.0f, CalVector(5, 0, 0), id);
        b = build.addAnimation("b", 1.0f);
        build.addKey(b, child, 0.0f, CalVector(0, 3, 0), id);
        build.addKey(b, child, 1.0f, CalVector(0, 3, 0), id);
        c2 = build.addAnimation("c2", 2.0f);
        build.addKey(c2, child, 0.0f, CalVector(0, 1, 0), id);
        build.addKey(c2, child, 2.0f, CalVector(0, 1, 0), id);
        open = build.addAnimation("open", 1.0f);
        build.addKey(open, root, 0.0f, CalVector(1, 0, 0), id);
        build.addKey(open, root, 0.5f, CalVector(2, 0, 0), id);
        build.addKey(open, child, 0.0f, CalVector(0, 1, 0), id);
        model = new CalModel(&core);
        mixer = AnimationMixer::install(model);
    }
    ~MixerRig() { delete model; }

    // Walks the mixer's cycle list to the index-th entry; index must be below the list's size,
    // since std::advance does not check.
    CalAnimationCycle* cycle(int index) const
    {
        auto it = mixer->getCycles().begin();
        std::advance(it, index);
        return *it;
    }
    CalBone* bone(int id) const { return model->getSkeleton()->getBone(id); }
};

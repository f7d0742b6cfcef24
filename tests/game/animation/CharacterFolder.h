/*
 * Builds a three-bone character in code and saves its skeleton and six animations as Cal3D files
 * into a fresh TempDir, next to the given parameters text and a dash track. It then makes that
 * folder the working directory, so relative data/animation paths resolve into it. The destructor
 * returns to the folder that was current before. Members are destroyed after the destructor body,
 * so the TempDir is removed only once the process has left it. Every animation holds the root
 * still at its own x, except the dash, whose root moves 3 along z.
 */
#pragma once
// A character model written to data/animation/<m>/ under a scratch working
// folder: skeleton, animations of known durations, parameters and a track.

#include <unistd.h>

#include <string>

#include <cal3d/cal3d.h>

#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "tests/game/animation/TempDir.h"

struct CharacterFolder
{
    TempDir dir;
    std::string previous;

    // Animations: name, duration, root x (a pose to tell them apart).
    struct Anim { const char* name; float duration; float x; };

    explicit CharacterFolder(const std::string& model, const std::string& params)
    {
        char cwd[4096];
        // Taken before the chdir below so the destructor can go back; if getcwd fails, the way
        // back is ".".
        previous = getcwd(cwd, sizeof(cwd)) ? cwd : ".";
        const std::string folder = "data/animation/" + model + "/";
        dir.write(folder + "anim_params.xml", params);
        CalLoader::setLoadingMode(0);
        CoreModelWrapper core(model);
        CoreModelBuilder build(core);
        const int root = build.addBone("Bip001", -1, CalVector(0, 1, 0));
        const int spine = build.addBone("Bip001 Spine1", root, CalVector(0, 0.3f, 0));
        build.addBone("Bip001 Spine2", spine, CalVector(0, 0.3f, 0));
        build.finishSkeleton();
        CalSaver::saveCoreSkeleton(dir.path + folder + model + ".csf", build.skeleton());
        const Anim anims[] = {{"idle", 1.0f, 0.0f}, {"run", 1.0f, 0.1f}, {"walk", 1.0f, 0.2f},
                              {"jab", 2.0f, 0.3f}, {"kick", 2.0f, 0.4f}, {"dash", 1.0f, 0.0f}};
        for (const Anim& a : anims) {
            const int id = build.addAnimation(a.name, a.duration);
            // The dash travels 3 along z; its track says the same.
            const float travel = std::string(a.name) == "dash" ? 3.0f : 0.0f;
            build.addKey(id, root, 0.0f, CalVector(a.x, 1, 0), CalQuaternion(0, 0, 0, 1));
            // Two keys per animation, at 0 and at its duration, with the same x; only the dash's z
            // differs between them, 0 then 3.
            build.addKey(id, root, a.duration, CalVector(a.x, 1, travel), CalQuaternion(0, 0, 0, 1));
            CalSaver::saveCoreAnimation(dir.path + folder + a.name + ".caf", core.getCoreAnimation(id));
        }
        std::string track = "<animation framerate=\"30\" total_frames=\"10\">";
        // Eleven points at 0.3 apart, from z 0 to 3, the same travel as the dash's keys.
        for (int i = 0; i <= 10; ++i)
            track += "<at x=\"0\" y=\"0\" z=\"" + std::to_string(0.3f * i) + "\"/>";
        dir.write(folder + "dash.xml", track + "</animation>");
        // Done last: every file above is written through dir.path, so it does not depend on the
        // working directory.
        if (chdir(dir.path.c_str()) != 0)
            throw std::runtime_error("chdir");
    }
    ~CharacterFolder()
    {
        if (chdir(previous.c_str()) != 0)
            std::perror("chdir back");
    }
};

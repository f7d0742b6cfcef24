// Builds the sample Cal3D characters in code and saves them with Cal3D's saver:
// skeleton (.csf), skinned blocky mesh (.cmf), animations (.caf) and the
// root-motion tracks of the animations that move the character (<anim>.xml).
//
// Everything is authored the way the modelling tool exports it, Z up and facing
// -Y; the game loads with Cal3D's rotate-about-X mode, which turns it Y up and
// facing +Z. Root-motion tracks are written in the loaded (Y up) space.
//
// usage: chargen <output folder>   (writes <output folder>/<model>/...)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <cal3d/cal3d.h>

#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"

namespace {

constexpr float kPi = 3.14159265f;

struct BoneDef {
    const char* name;
    const char* parent;
    float x, y, z;     // offset from the parent, Z up, facing -Y, left is +X
    float halfWidth;   // half size of the box drawn around the bone
};

// The biped the game's code names bones of (ragdolls, trails, look-at, AI).
const BoneDef kBiped[] = {
    {"Bip001", nullptr, 0.0f, 0.0f, 1.0f, 0.0f},
    {"Bip001 Pelvis", "Bip001", 0.0f, 0.0f, 0.0f, 0.14f},
    {"Bip001 Spine", "Bip001 Pelvis", 0.0f, 0.0f, 0.1f, 0.13f},
    {"Bip001 Spine1", "Bip001 Spine", 0.0f, 0.0f, 0.15f, 0.13f},
    {"Bip001 Spine2", "Bip001 Spine1", 0.0f, 0.0f, 0.15f, 0.14f},
    {"Bip001 Neck", "Bip001 Spine2", 0.0f, 0.0f, 0.17f, 0.05f},
    {"Bip001 Head", "Bip001 Neck", 0.0f, 0.0f, 0.08f, 0.11f},
    {"Bip001 L Clavicle", "Bip001 Spine2", 0.04f, 0.0f, 0.14f, 0.04f},
    {"Bip001 L UpperArm", "Bip001 L Clavicle", 0.14f, 0.0f, 0.0f, 0.05f},
    {"Bip001 L Forearm", "Bip001 L UpperArm", 0.28f, 0.0f, 0.0f, 0.045f},
    {"Bip001 L Hand", "Bip001 L Forearm", 0.25f, 0.0f, 0.0f, 0.04f},
    {"Bip001 L Finger0", "Bip001 L Hand", 0.08f, 0.0f, 0.0f, 0.02f},
    {"Bip001 R Clavicle", "Bip001 Spine2", -0.04f, 0.0f, 0.14f, 0.04f},
    {"Bip001 R UpperArm", "Bip001 R Clavicle", -0.14f, 0.0f, 0.0f, 0.05f},
    {"Bip001 R Forearm", "Bip001 R UpperArm", -0.28f, 0.0f, 0.0f, 0.045f},
    {"Bip001 R Hand", "Bip001 R Forearm", -0.25f, 0.0f, 0.0f, 0.04f},
    {"Bip001 R Finger0", "Bip001 R Hand", -0.08f, 0.0f, 0.0f, 0.02f},
    {"Bip001 L Thigh", "Bip001 Pelvis", 0.1f, 0.0f, -0.05f, 0.07f},
    {"Bip001 L Calf", "Bip001 L Thigh", 0.0f, 0.0f, -0.45f, 0.06f},
    {"Bip001 L Foot", "Bip001 L Calf", 0.0f, 0.0f, -0.42f, 0.05f},
    {"Bip001 L Toe0", "Bip001 L Foot", 0.0f, -0.12f, -0.05f, 0.04f},
    {"Bip001 R Thigh", "Bip001 Pelvis", -0.1f, 0.0f, -0.05f, 0.07f},
    {"Bip001 R Calf", "Bip001 R Thigh", 0.0f, 0.0f, -0.45f, 0.06f},
    {"Bip001 R Foot", "Bip001 R Calf", 0.0f, 0.0f, -0.42f, 0.05f},
    {"Bip001 R Toe0", "Bip001 R Foot", 0.0f, -0.12f, -0.05f, 0.04f},
};

// A procedural motion: sinusoidal swings of limbs plus optional travel.
struct AnimDef {
    const char* name;
    float duration;   // seconds
    float legSwing;   // radians, thighs opposite to each other
    float armSwing;   // radians, arms opposite to the legs
    float spineBend;  // radians, forward lean
    float crouch;     // metres the root dips at mid-animation
    float travel;     // metres the root moves forward over the animation (root motion)
    float rise;       // metres the root rises at mid-animation
    float lunge = 0.0f; // metres the body leans out forward at mid-animation and back, in place
};

const AnimDef kPlayerAnims[] = {
    {"idle", 2.0f, 0.0f, 0.05f, 0.04f, 0.02f, 0.0f, 0.0f},
    {"idleWar", 1.5f, 0.05f, 0.15f, 0.15f, 0.08f, 0.0f, 0.0f},
    {"idleAction1", 2.5f, 0.0f, 0.6f, 0.1f, 0.0f, 0.0f, 0.0f},
    {"idleAction2", 2.5f, 0.2f, 0.3f, 0.3f, 0.05f, 0.0f, 0.0f},
    {"backToIdle", 0.6f, 0.0f, 0.1f, 0.1f, 0.03f, 0.0f, 0.0f},
    {"run", 0.8f, 0.7f, 0.6f, 0.2f, 0.05f, 0.0f, 0.0f},
    {"jump", 0.8f, 0.3f, 0.5f, 0.1f, 0.1f, 0.0f, 0.3f},
    {"jumpAscend", 0.6f, 0.4f, 0.4f, 0.05f, 0.0f, 0.0f, 0.0f},
    {"jumpAscend2", 0.7f, 0.5f, 0.7f, 0.3f, 0.0f, 0.0f, 0.0f},
    {"jumpDescend", 0.6f, 0.2f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"landing", 0.5f, 0.1f, 0.2f, 0.3f, 0.25f, 0.0f, 0.0f},
    {"idleAirjet", 1.0f, 0.15f, 0.8f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"lowFrontImpact", 0.7f, 0.1f, 0.3f, -0.3f, 0.05f, -0.4f, 0.0f},
    {"lowBackImpact", 0.7f, 0.1f, 0.3f, 0.3f, 0.05f, 0.4f, 0.0f},
    {"highFrontImpact", 1.0f, 0.2f, 0.5f, -0.5f, 0.1f, -1.0f, 0.0f},
    {"highBackImpact", 1.0f, 0.2f, 0.5f, 0.5f, 0.1f, 1.0f, 0.0f},
    {"dash", 0.6f, 0.4f, 0.2f, 0.4f, 0.05f, 3.0f, 0.0f},
    {"charge", 0.5f, 0.1f, 0.9f, 0.2f, 0.1f, 0.0f, 0.0f},
    {"chargeLoop", 0.8f, 0.05f, 0.2f, 0.2f, 0.1f, 0.0f, 0.0f},
    {"smash", 1.2f, 0.2f, 1.2f, 0.6f, 0.2f, 0.0f, 0.2f},
    {"recharge", 0.6f, 0.1f, 0.8f, 0.2f, 0.05f, 0.0f, 0.0f},
    {"rechargeLoop", 0.8f, 0.05f, 0.3f, 0.1f, 0.05f, 0.0f, 0.0f},
    {"attack1", 0.7f, 0.2f, 1.0f, 0.3f, 0.05f, 0.5f, 0.0f},
    {"attack2", 0.8f, 0.3f, 1.1f, 0.4f, 0.05f, 0.5f, 0.0f},
    {"attack3", 0.9f, 0.2f, 0.4f, 0.6f, 0.2f, 0.3f, 0.0f},
};

// The held pose of an animation, on top of its swings, so that a still picture
// tells one animation from another: how far the arms are raised from hanging
// (radians, both arms), how far each arm reaches forward (a punch peaks at
// mid-animation when the flag says so), and a constant bend of the knees.
struct PoseDef {
    const char* name;
    float armRaise;     // 0 hangs, about 1.5 is level with the shoulders, 2.8 overhead
    float leftReach;    // radians forward of the left arm
    float rightReach;   // radians forward of the right arm
    bool reachPeaks;    // the reach grows to its value at mid-animation and back
    float kneeBend;     // radians
};

const PoseDef kPoses[] = {
    {"idle", 0.15f, 0.0f, 0.0f, false, 0.0f},
    {"idleWar", 1.1f, 1.0f, 1.0f, false, 0.5f},
    {"idleAction1", 2.6f, 0.0f, 0.0f, true, 0.0f},
    {"idleAction2", 0.8f, 1.4f, -1.4f, true, 0.2f},
    {"backToIdle", 0.5f, 0.3f, 0.3f, true, 0.1f},
    {"run", 0.4f, 0.3f, 0.3f, false, 0.3f},
    {"jump", 2.2f, 0.0f, 0.0f, true, 0.9f},
    {"jumpAscend", 2.4f, 0.2f, 0.2f, false, 1.0f},
    {"jumpAscend2", 2.8f, 0.0f, 0.0f, true, 1.4f},
    {"jumpDescend", 1.6f, -0.3f, -0.3f, false, 0.2f},
    {"landing", 0.9f, 0.6f, 0.6f, true, 1.2f},
    {"idleAirjet", 1.5f, 0.0f, 0.0f, false, 0.3f},
    {"lowFrontImpact", 0.6f, -0.8f, -0.8f, true, 0.4f},
    {"lowBackImpact", 0.6f, 0.8f, 0.8f, true, 0.4f},
    {"highFrontImpact", 1.8f, -1.0f, -1.0f, true, 0.6f},
    {"highBackImpact", 1.8f, 1.0f, 1.0f, true, 0.6f},
    {"dash", 0.4f, -1.2f, -1.2f, false, 0.6f},
    {"charge", 2.0f, 0.5f, 0.5f, true, 0.7f},
    {"chargeLoop", 2.7f, 0.3f, 0.3f, false, 0.8f},
    {"smash", 2.8f, 1.4f, 1.4f, true, 1.0f},
    {"recharge", 1.9f, 0.4f, 0.4f, true, 0.5f},
    {"rechargeLoop", 2.2f, 0.3f, 0.3f, false, 0.5f},
    {"attack1", 1.4f, 0.4f, 1.6f, true, 0.4f},
    {"attack2", 1.4f, 1.6f, 0.4f, true, 0.4f},
    {"attack3", 2.8f, 1.2f, 1.2f, true, 0.8f},
    {"glide", 1.55f, 0.0f, 0.0f, false, 0.2f},
    {"revealingTheHidden", 2.0f, 1.5f, 1.5f, false, 0.1f},
    {"idleCloth", 0.9f, 0.9f, -0.2f, true, 0.1f},
    {"kick1", 1.2f, -0.6f, 0.8f, false, 0.1f},
    {"kick2", 1.3f, 0.8f, -0.6f, false, 0.1f},
    {"spin", 1.57f, -1.5f, 1.5f, false, 0.6f},
    {"teleport", 1.5f, 1.8f, 1.8f, true, 0.3f},
    {"air", 2.6f, -0.8f, -0.8f, false, 1.6f},
    // The guardian's own: a statue with its arms folded forward, orbits with the guard
    // up, a shield of both forearms across the chest, and its three blows.
    {"statue", 1.2f, 1.3f, 1.3f, false, 0.0f},
    {"orbitL", 1.2f, 0.9f, 0.9f, false, 0.5f},
    {"orbitR", 1.2f, 0.9f, 0.9f, false, 0.5f},
    {"backwards", 0.9f, 0.6f, 0.6f, false, 0.4f},
    {"shield", 1.5f, 1.5f, 1.5f, false, 0.6f},
    {"shieldOn", 1.5f, 1.5f, 1.5f, true, 0.6f},
    {"shieldOff", 1.2f, 1.0f, 1.0f, true, 0.4f},
    {"block", 1.6f, 1.6f, 1.6f, true, 0.8f},
    {"claws", 0.9f, 0.6f, 1.75f, false, 0.6f},
    {"doubleAttack", 0.9f, 1.7f, 1.7f, false, 0.5f},
    {"belly", 0.6f, 1.2f, 1.2f, false, 1.0f},
    {"shieldAttack", 0.9f, 1.8f, 1.8f, false, 0.7f},
};

const PoseDef* poseOf(const char* name)
{
    for (const PoseDef& pose : kPoses)
        if (std::string(pose.name) == name)
            return &pose;
    return nullptr;
}

const AnimDef kPoOnly[] = {
    {"glide", 1.2f, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f},
    {"revealingTheHidden", 1.5f, 0.05f, 1.0f, 0.2f, 0.05f, 0.0f, 0.0f},
    // Her own idle action and her blows: kicks swing the legs wide, the spin bends low.
    // A positive swing brings the left leg forward first: the first kick is the right foot's.
    {"idleCloth", 2.0f, 0.0f, 0.4f, 0.15f, 0.0f, 0.0f, 0.0f},
    {"kick1", 0.7f, -1.3f, 0.3f, -0.2f, 0.0f, 0.0f, 0.0f},
    {"kick2", 0.8f, 1.5f, 0.4f, -0.3f, 0.05f, 0.0f, 0.1f},
    {"spin", 0.9f, 0.9f, 0.9f, 0.5f, 0.25f, 0.0f, 0.0f},
    {"teleport", 0.8f, 0.3f, 1.2f, 0.6f, 0.1f, 0.0f, 0.0f},
    {"air", 0.7f, 0.9f, 0.5f, 0.4f, 0.0f, 0.0f, 0.0f},
};

// The guardian ("enemy" model): the same biped, bigger. It stands as a statue
// until woken and gets up from its ragdoll into "idleWar".
// The walk cycles last long enough for the footfall windows of its tree (the
// late step of "backwards" falls after 1.06 s), and the blows are slow enough
// for a player to see them coming.
const AnimDef kGuardianAnims[] = {
    {"statue", 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    {"idle", 2.0f, 0.0f, 0.05f, 0.04f, 0.02f, 0.0f, 0.0f},
    {"idleWar", 1.5f, 0.05f, 0.15f, 0.15f, 0.08f, 0.0f, 0.0f},
    {"run", 0.9f, 0.7f, 0.5f, 0.25f, 0.05f, 0.0f, 0.0f},
    {"orbitL", 1.1f, 0.4f, 0.2f, 0.1f, 0.08f, 0.0f, 0.0f},
    {"orbitR", 1.1f, 0.4f, 0.2f, 0.1f, 0.08f, 0.0f, 0.0f},
    {"backwards", 1.2f, 0.4f, 0.2f, -0.1f, 0.05f, 0.0f, 0.0f},
    {"shield", 1.5f, 0.02f, 0.05f, 0.2f, 0.12f, 0.0f, 0.0f},
    {"shieldOn", 0.6f, 0.05f, 0.2f, 0.2f, 0.1f, 0.0f, 0.0f},
    {"shieldOff", 0.5f, 0.05f, 0.2f, 0.1f, 0.05f, 0.0f, 0.0f},
    {"block", 0.5f, 0.05f, 0.1f, -0.2f, 0.1f, 0.0f, 0.0f},
    {"claws", 1.2f, 0.2f, 0.2f, 0.5f, 0.1f, 0.0f, 0.0f, 0.85f},
    {"doubleAttack", 1.4f, 0.2f, 0.3f, 0.5f, 0.1f, 0.0f, 0.0f, 0.85f},
    {"belly", 1.3f, 0.3f, 0.2f, -0.4f, 0.2f, 0.0f, 0.0f, 1.1f},
    {"shieldAttack", 1.2f, 0.2f, 0.3f, 0.6f, 0.15f, 0.0f, 0.0f, 0.85f},
    {"lowFrontImpact", 0.7f, 0.1f, 0.3f, -0.3f, 0.05f, 0.0f, 0.0f},
    {"lowBackImpact", 0.7f, 0.1f, 0.3f, 0.3f, 0.05f, 0.0f, 0.0f},
    {"highFrontImpact", 1.0f, 0.2f, 0.5f, -0.5f, 0.1f, 0.0f, 0.0f},
    {"highBackImpact", 1.0f, 0.2f, 0.5f, 0.5f, 0.1f, 0.0f, 0.0f},
};
constexpr float kGuardianSize = 1.6f;   // bone lengths
constexpr float kGuardianBulk = 1.9f;    // box widths

// Cal3D's quaternions turn vectors the opposite way of the usual convention: a
// positive angle here turns a bone clockwise seen from the tip of the axis. The
// swings only need to be consistent, but a turn that has a named direction (an
// arm's reach, the spine's forward lean) takes the sign that points it there.
CalQuaternion aboutX(float angle)
{
    return CalQuaternion(std::sin(angle * 0.5f), 0.0f, 0.0f, std::cos(angle * 0.5f));
}

CalQuaternion aboutY(float angle)
{
    return CalQuaternion(0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f));
}

CalQuaternion aboutZ(float angle)
{
    return CalQuaternion(0.0f, 0.0f, std::sin(angle * 0.5f), std::cos(angle * 0.5f));
}

// An upper arm lies along x in the bind pose: lowering it to hang is a turn about
// the forward axis, and reaching forward (toward -Y) a turn about the up axis; side
// is +1 for the left arm and -1 for the right, which mirrors both turns.
CalQuaternion armPose(float side, float raise, float reach)
{
    CalQuaternion q = aboutY(-side * (1.5f - raise));
    q *= aboutZ(side * reach);
    return q;
}

int boneIndex(const char* name)
{
    for (size_t i = 0; i < sizeof(kBiped) / sizeof(kBiped[0]); ++i)
        if (std::string(kBiped[i].name) == name)
            return static_cast<int>(i);
    return -1;
}

void makeFolder(const std::string& path)
{
    mkdir(path.c_str(), 0755);
}

// One skinned box per bone, from the bone to its first child (or a stub).
CalCoreMesh* buildMesh(CalCoreSkeleton* skeleton, const std::vector<int>& ids, float size, float bulk)
{
    struct Box { int bone; int parent; CalVector from, to; float half; };
    std::vector<Box> boxes;
    const int count = static_cast<int>(ids.size());
    for (int i = 0; i < count; ++i) {
        if (kBiped[i].halfWidth <= 0.0f)
            continue;
        CalCoreBone* bone = skeleton->getCoreBone(ids[i]);
        CalVector from = bone->getTranslationAbsolute();
        CalVector to = from;
        for (int j = 0; j < count; ++j) {
            if (kBiped[j].parent && std::string(kBiped[j].parent) == kBiped[i].name) {
                to = skeleton->getCoreBone(ids[j])->getTranslationAbsolute();
                break;
            }
        }
        if ((to - from).length() < 1e-3f) // leaf: a stub along the bone's own offset
            to = from + CalVector(kBiped[i].x, kBiped[i].y, kBiped[i].z) * (0.6f * size);
        if ((to - from).length() < 1e-3f)
            to = from + CalVector(0.0f, 0.0f, 0.2f * size);
        const int parent = bone->getParentId();
        boxes.push_back({ids[i], parent, from, to, kBiped[i].halfWidth * bulk});
    }

    auto* sub = new CalCoreSubmesh();
    const int vertexCount = static_cast<int>(boxes.size()) * 24;
    const int faceCount = static_cast<int>(boxes.size()) * 12;
    sub->reserve(vertexCount, 1, faceCount, 0);
    sub->setLodCount(0);
    sub->setCoreMaterialThreadId(0);

    int v = 0, f = 0;
    for (const Box& box : boxes) {
        CalVector axis = box.to - box.from;
        axis.normalize();
        CalVector side = std::fabs(axis.z) > 0.9f ? CalVector(1, 0, 0) : CalVector(0, 0, 1);
        CalVector u = axis % side;
        u.normalize();
        CalVector w = axis % u;
        w.normalize();
        const CalVector corners[2] = {box.from, box.to};
        // Six faces, each with its own four corners so normals stay flat.
        const CalVector normals[6] = {u, u * -1.0f, w, w * -1.0f, axis, axis * -1.0f};
        for (int face = 0; face < 6; ++face) {
            const CalVector n = normals[face];
            // Two tangent directions of this face.
            CalVector t1 = face < 2 ? w : (face < 4 ? u : u);
            CalVector t2 = face < 4 ? axis : w;
            const int base = v;
            CalVector quad[4];
            for (int k = 0; k < 4; ++k) {
                const float a = (k == 1 || k == 2) ? 1.0f : -1.0f;
                const float b = (k >= 2) ? 1.0f : -1.0f;
                CalVector p;
                int end; // 0 = at the bone, 1 = at the child
                if (face < 4) {
                    end = b > 0 ? 1 : 0;
                    p = corners[end] + n * box.half + t1 * (a * box.half);
                } else {
                    end = face == 4 ? 1 : 0;
                    p = corners[end] + t1 * (a * box.half) + t2 * (b * box.half);
                }
                quad[k] = p;
                CalCoreSubmesh::Vertex vertex;
                vertex.position = p;
                vertex.normal = n;
                vertex.collapseId = -1;
                vertex.faceCollapseCount = 0;
                // The end at the joint bends with the parent too.
                if (end == 0 && box.parent >= 0)
                    vertex.vectorInfluence = {{box.bone, 0.6f}, {box.parent, 0.4f}};
                else
                    vertex.vectorInfluence = {{box.bone, 1.0f}};
                sub->setVertex(v, vertex);
                CalCoreSubmesh::TextureCoordinate tc{a * 0.5f + 0.5f, b * 0.5f + 0.5f};
                sub->setTextureCoordinate(v, 0, tc);
                CalCoreSubmesh::PhysicalProperty pp{0.0f};
                sub->setPhysicalProperty(v, pp);
                ++v;
            }
            // The corners go round the face one way or the other depending on the face;
            // the triangles are wound so that they face along the normal (the way the
            // game's front faces go), or back-face culling would cut holes in the box
            // wherever the other way comes up.
            const bool along = ((quad[1] - quad[0]) % (quad[2] - quad[0])) * n > 0.0f;
            const int second = along ? 1 : 3;
            const int fourth = along ? 3 : 1;
            CalCoreSubmesh::Face f1, f2;
            f1.vertexId[0] = base; f1.vertexId[1] = base + second; f1.vertexId[2] = base + 2;
            f2.vertexId[0] = base; f2.vertexId[1] = base + 2; f2.vertexId[2] = base + fourth;
            sub->setFace(f++, f1);
            sub->setFace(f++, f2);
        }
    }
    auto* mesh = new CalCoreMesh();
    mesh->addCoreSubmesh(sub);
    return mesh;
}

// Root-motion track of an animation that travels, in the loaded (Y up) space.
bool writeTrack(const std::string& path, const AnimDef& anim, float size)
{
    const int frames = static_cast<int>(std::lround(anim.duration * 30.0f));
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    out << "<animation framerate=\"30\" total_frames=\"" << frames << "\">\n";
    for (int i = 0; i <= frames; ++i) {
        const float u = static_cast<float>(i) / frames;
        // Forward is -Y in the authored space and +Z once loaded.
        char line[160];
        std::snprintf(line, sizeof(line),
                      "  <at x=\"0\" y=\"0\" z=\"%.5f\" orientation=\"0 0 0 1\"/>\n", anim.travel * size * u);
        out << line;
    }
    out << "</animation>\n";
    return static_cast<bool>(out);
}

bool buildModel(const std::string& root, const std::string& model, const std::vector<AnimDef>& anims,
                float size = 1.0f, float bulk = 1.0f)
{
    const std::string folder = root + "/" + model + "/";
    makeFolder(root);
    makeFolder(folder);

    CoreModelWrapper core(model);
    CoreModelBuilder build(core);
    std::vector<int> ids;
    for (const BoneDef& def : kBiped) {
        const int parent = def.parent ? ids[boneIndex(def.parent)] : -1;
        ids.push_back(build.addBone(def.name, parent, CalVector(def.x, def.y, def.z) * size));
    }
    build.finishSkeleton();
    CalCoreSkeleton* skeleton = build.skeleton();
    if (!CalSaver::saveCoreSkeleton(folder + model + ".csf", skeleton)) {
        std::fprintf(stderr, "chargen: cannot write %s%s.csf: %s\n", folder.c_str(), model.c_str(),
                     CalError::getLastErrorDescription().c_str());
        return false;
    }

    // Render meshes converted from an older .cmf would be stale.
    std::remove((folder + model + ".mesh").c_str());
    std::remove((folder + model + "2.mesh").c_str());
    CalCoreMesh* mesh = buildMesh(skeleton, ids, size, bulk);
    core.addCoreMesh(mesh);
    if (!CalSaver::saveCoreMesh(folder + model + ".cmf", mesh)) {
        std::fprintf(stderr, "chargen: cannot write %s%s.cmf\n", folder.c_str(), model.c_str());
        return false;
    }

    const int lThigh = ids[boneIndex("Bip001 L Thigh")], rThigh = ids[boneIndex("Bip001 R Thigh")];
    const int lCalf = ids[boneIndex("Bip001 L Calf")], rCalf = ids[boneIndex("Bip001 R Calf")];
    const int lArm = ids[boneIndex("Bip001 L UpperArm")], rArm = ids[boneIndex("Bip001 R UpperArm")];
    const int spine = ids[boneIndex("Bip001 Spine")];
    const int rootBone = ids[0];

    for (const AnimDef& def : anims) {
        const int id = build.addAnimation(def.name, def.duration);
        const int keys = std::max(2, static_cast<int>(def.duration * 15.0f));
        for (int k = 0; k <= keys; ++k) {
            const float u = static_cast<float>(k) / keys;
            const float t = u * def.duration;
            const float phase = std::sin(2.0f * kPi * u);
            const float hump = std::sin(kPi * u);
            auto key = [&](int bone, const CalQuaternion& r) {
                build.addKey(id, bone, t, skeleton->getCoreBone(bone)->getTranslation(), r);
            };
            // Animations without a held pose keep the arms of the bind pose.
            // Every character holds the poses above, so a still picture tells its animations apart.
            const PoseDef* pose = poseOf(def.name);
            const float knee = pose ? pose->kneeBend : 0.0f;
            key(lThigh, aboutX(def.legSwing * phase));
            key(rThigh, aboutX(-def.legSwing * phase));
            key(lCalf, aboutX(-0.5f * def.legSwing * std::fabs(phase) - knee));
            key(rCalf, aboutX(-0.5f * def.legSwing * std::fabs(phase) - knee));
            if (pose) {
                const float peak = pose->reachPeaks ? hump : 1.0f;
                key(lArm, armPose(1.0f, pose->armRaise, pose->leftReach * peak - def.armSwing * phase));
                key(rArm, armPose(-1.0f, pose->armRaise, pose->rightReach * peak + def.armSwing * phase));
            } else {
                key(lArm, aboutX(-def.armSwing * phase));
                key(rArm, aboutX(def.armSwing * phase));
            }
            key(spine, aboutX(-def.spineBend * hump));  // forward, toward -Y
            CalVector rootPos = skeleton->getCoreBone(rootBone)->getTranslation();
            rootPos.z += (def.rise - def.crouch) * size * hump;
            rootPos.y -= (def.travel * u + def.lunge * hump) * size;
            build.addKey(id, rootBone, t, rootPos, CalQuaternion(0, 0, 0, 1));
        }
        if (!CalSaver::saveCoreAnimation(folder + def.name + ".caf", core.getCoreAnimation(id))) {
            std::fprintf(stderr, "chargen: cannot write %s%s.caf\n", folder.c_str(), def.name);
            return false;
        }
        if (def.travel != 0.0f && !writeTrack(folder + def.name + ".xml", def, size)) {
            std::fprintf(stderr, "chargen: cannot write %s%s.xml\n", folder.c_str(), def.name);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: chargen <output folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    std::vector<AnimDef> hun(std::begin(kPlayerAnims), std::end(kPlayerAnims));
    std::vector<AnimDef> po = hun;
    po.insert(po.end(), std::begin(kPoOnly), std::end(kPoOnly));
    std::vector<AnimDef> guardian(std::begin(kGuardianAnims), std::end(kGuardianAnims));
    if (!buildModel(root, "hun", hun) || !buildModel(root, "po", po) ||
        !buildModel(root, "enemy", guardian, kGuardianSize, kGuardianBulk))
        return 1;
    return 0;
}

// 200 characters of 30 bones, animated once per frame through the animation
// manager's parallel loop at 1, 2, 4 and every thread: skinned as the game does it
// (posed and their bone palettes for the shader filled in the loop), skinned on the
// processor, and Cal3D's own mixer in the same run as the baseline of each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <cal3d/cal3d.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "game/animation/AnimationManager.h"
#include "game/animation/AnimationMixer.h"
#include "game/animation/CoreModelBuilder.h"
#include "game/animation/CoreModelWrapper.h"
#include "game/animation/IAnimationComp.h"
#include "game/animation/MeshConverter.h"
#include "game/animation/ModelWrapper.h"
#include "game/core/GameTimer.h"

namespace {

constexpr int kCharacters = 200;
constexpr int kBones = 30;
constexpr int kVerticesPerBone = 24;

struct Shared
{
    CoreModelWrapper core{"bench"};
    int mesh = -1;
    int walk = -1;
    int wave = -1;
    std::vector<uint32_t> palette; // the mesh group's bones, as a converted mesh lists them

    Shared()
    {
        CoreModelBuilder build(core);
        std::vector<int> bones;
        for (int b = 0; b < kBones; ++b) {
            // A spine of 10 with two arms and a tail of 10 each hanging off it.
            const int parent = b == 0 ? -1 : (b < 10 ? bones[b - 1] : (b % 10 == 0 ? bones[b / 2] : bones[b - 1]));
            bones.push_back(build.addBone("bone" + std::to_string(b), parent, CalVector(0.1f, 0.2f, 0.0f)));
        }
        build.finishSkeleton();
        walk = build.addAnimation("walk", 1.0f);
        wave = build.addAnimation("wave", 2.0f);
        for (int b = 0; b < kBones; ++b) {
            for (int k = 0; k <= 10; ++k) {
                const float t = k * 0.1f;
                const float a = 0.3f * std::sin(6.2831853f * t + b);
                build.addKey(walk, bones[b], t, CalVector(0.1f, 0.2f, 0.0f),
                             CalQuaternion(std::sin(a / 2), 0.0f, 0.0f, std::cos(a / 2)));
                build.addKey(wave, bones[b], 2.0f * t, CalVector(0.1f, 0.2f, 0.0f),
                             CalQuaternion(0.0f, 0.0f, std::sin(a / 3), std::cos(a / 3)));
            }
        }
        auto* sub = new CalCoreSubmesh();
        const int vertices = kBones * kVerticesPerBone;
        sub->reserve(vertices, 1, vertices / 3, 0);
        for (int v = 0; v < vertices; ++v) {
            const int bone = v / kVerticesPerBone;
            CalCoreSubmesh::Vertex vertex;
            vertex.position = CalVector(0.01f * v, 0.02f * bone, 0.1f);
            vertex.normal = CalVector(0, 0, 1);
            vertex.vectorInfluence = {{bones[bone], 0.7f}, {bones[bone == 0 ? 0 : bone - 1], 0.3f}};
            vertex.collapseId = -1;
            vertex.faceCollapseCount = 0;
            sub->setVertex(v, vertex);
            sub->setTextureCoordinate(v, 0, CalCoreSubmesh::TextureCoordinate{0.0f, 0.0f});
            sub->setPhysicalProperty(v, CalCoreSubmesh::PhysicalProperty{0.0f});
        }
        for (int f = 0; f < vertices / 3; ++f) {
            CalCoreSubmesh::Face face;
            face.vertexId[0] = 3 * f; face.vertexId[1] = 3 * f + 1; face.vertexId[2] = 3 * f + 2;
            sub->setFace(f, face);
        }
        auto* m = new CalCoreMesh();
        m->addCoreSubmesh(sub);
        mesh = core.addCoreMesh(m);
        for (int b = 0; b < kBones; ++b)
            palette.push_back(static_cast<uint32_t>(bones[b]));
    }
};

Shared& shared()
{
    static Shared s;
    return s;
}

enum class Skinning { Gpu, Cpu };

// One character: a model of either mixer, blended walk plus an action. Skinned on the
// processor into its own buffer inside the parallel loop, or, as the game draws its
// characters, left to the shader: the update poses the skeleton and fills the bone
// palette the draws upload, both on the loop's worker.
template <bool GameMixer, Skinning Skin>
class BenchCharacter : public IAnimationComp
{
public:
    explicit BenchCharacter(int index)
    {
        Shared& s = shared();
        if (GameMixer) {
            auto* model = new ModelWrapper(&s.core);
            model->getMixer()->blendCycle(s.walk, 1.0f, 0.0f);
            model->getMixer()->blendCycle(s.wave, 0.5f, 0.0f);
            m_model.reset(model);
        } else {
            m_model.reset(new CalModel(&s.core));
            m_model->getMixer()->blendCycle(s.walk, 1.0f, 0.0f);
            m_model->getMixer()->blendCycle(s.wave, 0.5f, 0.0f);
        }
        m_model->attachMesh(s.mesh);
        m_model->update(0.01f * index);
        if (Skin == Skinning::Cpu)
            m_vertices.resize(kBones * kVerticesPerBone * 3);
        else if (GameMixer)
            static_cast<ModelWrapper*>(m_model.get())->setPaletteBones({s.palette});
        else
            m_vertices.resize(MeshConverter::kMaxPaletteBones * 12);
        m_name = "c" + std::to_string(index);
    }
    ~BenchCharacter() override
    {
        // ModelWrapper is not polymorphic: delete it as what it is.
        if (GameMixer)
            delete static_cast<ModelWrapper*>(m_model.release());
    }
    void init() override { AnimationManager::get().addComponent(this); }
    void update() override
    {
        m_model->update(GameTimer::get().delta);
        if (Skin == Skinning::Cpu) {
            CalSubmesh* sub = m_model->getMesh(shared().mesh)->getSubmesh(0);
            m_model->getPhysique()->calculateVertices(sub, m_vertices.data());
        } else if (s_fillInUpdate) {
            fillPalette();
        }
    }
    // Off: the palettes are left to the caller after the loop (how the game filled them before).
    static bool s_fillInUpdate;
    // The palette of the character's one group, as the game's components fill it after posing.
    void fillPalette()
    {
        if (GameMixer) {
            auto* model = static_cast<ModelWrapper*>(m_model.get());
            model->updatePalettes();
            benchmark::DoNotOptimize(model->getPalette(0));
            return;
        }
        // The baseline: the same 3x4 rows copied straight out of Cal3D's bones.
        std::vector<CalBone*>& bones = m_model->getSkeleton()->getVectorBone();
        float* row = m_vertices.data();
        for (uint32_t id : shared().palette) {
            const CalMatrix& m = bones[id]->getTransformMatrix();
            const CalVector& t = bones[id]->getTranslationBoneSpace();
            const float rows[12] = {m.dxdx, m.dxdy, m.dxdz, t.x, m.dydx, m.dydy, m.dydz, t.y, m.dzdx, m.dzdy, m.dzdz, t.z};
            std::copy(rows, rows + 12, row);
            row += 12;
        }
        benchmark::DoNotOptimize(m_vertices.data());
    }
    std::string getAnimationName() const override { return m_name; }

private:
    std::unique_ptr<CalModel> m_model;
    std::vector<float> m_vertices;
    std::string m_name;
};

template <bool GameMixer, Skinning Skin>
bool BenchCharacter<GameMixer, Skin>::s_fillInUpdate = true;

template <bool GameMixer, Skinning Skin>
struct Crowd
{
    std::vector<std::unique_ptr<BenchCharacter<GameMixer, Skin>>> characters;

    Crowd()
    {
        AnimationManager::get().clear();
        for (int i = 0; i < kCharacters; ++i) {
            characters.push_back(std::make_unique<BenchCharacter<GameMixer, Skin>>(i));
            characters.back()->init();
        }
        GameTimer::get().delta = 1.0f / 60.0f;
    }
    ~Crowd()
    {
        characters.clear();
        AnimationManager::get().clear();
    }
    // One game frame of animation: the parallel update, palettes included.
    void frame() { AnimationManager::get().update(); }
    // The same frame with the palettes filled on the calling thread after the loop.
    void frameFillingAfter()
    {
        BenchCharacter<GameMixer, Skin>::s_fillInUpdate = false;
        AnimationManager::get().update();
        for (auto& c : characters)
            c->fillPalette();
        BenchCharacter<GameMixer, Skin>::s_fillInUpdate = true;
    }
};

// The game's crowd and the same crowd on Cal3D's own mixer (the baseline: CalModel's
// update, and for the shader line the palette rows copied straight from Cal3D's bones).
// Each iteration runs the game crowd's frame on one thread and on the argument's threads
// (0: every hardware thread), the baseline's on the argument's threads, and for the shader
// line the game's frame with the palettes filled on the caller after the loop; the order
// turns each iteration so the load of a shared machine hits every line alike. Medians:
// speedup is the game crowd's one-thread frame over its frame on the threads, goal
// 0.7 x threads; per_cal3d the game crowd's frame over the baseline's at the same threads;
// fill_after_ms the frame with the palettes filled after the loop.
template <Skinning Skin>
void BM_Animation(benchmark::State& state)
{
    const int threads = state.range(0) == 0 ? tbb::info::default_concurrency() : static_cast<int>(state.range(0));
    Crowd<true, Skin> crowd;
    std::unique_ptr<Crowd<false, Skin>> cal3d;
    {
        // The second crowd shares the animation manager: it is built apart, then both are
        // registered, and each frame times one crowd at a time.
        AnimationManager::get().clear();
        cal3d = std::make_unique<Crowd<false, Skin>>();
        AnimationManager::get().clear();
    }
    const auto only = [&](bool game) {
        AnimationManager::get().clear();
        if (game)
            for (auto& c : crowd.characters) c->init();
        else
            for (auto& c : cal3d->characters) c->init();
    };
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const auto timed = [](auto&& frame) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
    tbb::task_arena single(1);
    only(true);
    crowd.frame();
    std::vector<double> game, serial, base, after;
    int turn = 0;
    for (auto _ : state) {
        double g = 0;
        for (int k = 0; k < 4; ++k) {
            switch ((turn + k) % 4) {
            case 0:
                only(false);
                base.push_back(timed([&] { cal3d->frame(); }));
                only(true);
                break;
            case 1:
                // An arena of one slot runs the loop on this thread alone; changing the global
                // limit instead would send the workers to sleep before every parallel frame.
                serial.push_back(timed([&] { single.execute([&] { crowd.frame(); }); }));
                break;
            case 2:
                g = timed([&] { crowd.frame(); });
                game.push_back(g);
                break;
            case 3:
                if (Skin == Skinning::Gpu)
                    after.push_back(timed([&] { crowd.frameFillingAfter(); }));
                break;
            }
        }
        ++turn;
        state.SetIterationTime(g);
    }
    state.counters["threads"] = threads;
    state.counters["serial_ms"] = 1e3 * median(serial);
    state.counters["speedup"] = median(game) > 0 ? median(serial) / median(game) : 0;
    state.counters["goal"] = 0.7 * threads;
    state.counters["cal3d_ms"] = 1e3 * median(base);
    state.counters["per_cal3d"] = median(base) > 0 ? median(game) / median(base) : 0;
    if (Skin == Skinning::Gpu)
        state.counters["fill_after_ms"] = 1e3 * median(after);
    state.counters["characters/s"] = benchmark::Counter(kCharacters, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Arguments: thread count, 0 = every hardware thread. GpuSkinning is the game's frame
// (skeletons posed and bone palettes for the shader filled in the parallel loop); CpuSkinning skins
// every vertex in the loop. Both against Cal3D's mixer doing the same in the same run.
BENCHMARK_TEMPLATE(BM_Animation, Skinning::Gpu)->Name("GpuSkinning")->Arg(1)->Arg(2)->Arg(4)->Arg(0)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_TEMPLATE(BM_Animation, Skinning::Cpu)->Name("CpuSkinning")->Arg(1)->Arg(2)->Arg(4)->Arg(0)
    ->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();

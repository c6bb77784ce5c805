// The speed figures of the game, one case per measured thing. Two ways to run it:
//
//   figures [Google Benchmark flags]        wall-clock times of every case
//   figures --count=CASE --iterations=N     N runs of CASE's measured step, bracketed for
//                                           callgrind (--collect-atstart=no), with the
//                                           allocations made in them counted
//   figures --memory=SOLDIERS               heap bytes a soldier adds to a level
//
// bench/run drives all three and writes bench/RESULTS.md.

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <malloc.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/game_setup.h"
#include "bench/figures/level.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/colliders.h"

// ---- allocation counting ---------------------------------------------------------------------

namespace {
std::atomic<std::size_t> allocations{0};

// With --trace, where the measured allocations come from: call stacks by count.
bool tracing = false;
struct Site {
    void* frames[12];
    int depth;
    std::size_t count;
};
Site sites[256];
int siteCount = 0;

void noteSite() {
    tracing = false;  // backtrace() must not recurse into here
    Site s{};
    s.depth = backtrace(s.frames, 12);
    for (int i = 0; i < siteCount; ++i)
        if (sites[i].depth == s.depth && std::memcmp(sites[i].frames, s.frames, sizeof(void*) * static_cast<std::size_t>(s.depth)) == 0) {
            ++sites[i].count;
            tracing = true;
            return;
        }
    if (siteCount < 256) {
        s.count = 1;
        sites[siteCount++] = s;
    }
    tracing = true;
}
}  // namespace

// The C heap itself is counted, so Bullet's and Detour's own allocations show too.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    *out = memalign(alignment, n);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) noexcept { __libc_free(p); }
}

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace sk;

// Every byte in use from the C heap, which the libraries (Bullet, Detour) use directly too.
std::size_t heapInUse() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// ---- cases -------------------------------------------------------------------------------------

struct Case {
    virtual ~Case() = default;
    virtual void step() = 0;  // one measured iteration
    int items = 1;            // units of work in one step, for per-item figures
};

using Maker = std::function<std::unique_ptr<Case>()>;

std::map<std::string, Maker>& cases() {
    static std::map<std::string, Maker> all;
    return all;
}

class Host : public Component {};

}  // namespace

// Figure 1: a virtual call doing the routine's work (count a tick, be called again next
// frame) beside a routine resume that does it, 1,000 of each per step. Outside the
// anonymous namespace, and with two kinds of work, so the call stays a virtual call.
namespace figures {
struct Work {
    virtual ~Work() = default;
    virtual void tick(int& counter) = 0;
};
struct AddOne final : Work {
    void tick(int& counter) override { ++counter; }
};
struct AddTwo final : Work {
    void tick(int& counter) override { counter += 2; }
};
}  // namespace figures

namespace {

struct VirtualCalls : Case {
    std::vector<std::unique_ptr<figures::Work>> work;
    int counter = 0;
    explicit VirtualCalls(int n) {
        items = n;
        for (int i = 0; i < n; ++i) {
            if (i % 2) work.push_back(std::make_unique<figures::AddOne>());
            else work.push_back(std::make_unique<figures::AddTwo>());
        }
    }
    void step() override {
        for (auto& w : work) w->tick(counter);
        benchmark::DoNotOptimize(counter);
    }
};

// The engine's own way to be called every frame: a component's update() in the world's
// per-frame pass.
class Counter : public Component {
public:
    void update() override { ++ticks; }
    int ticks = 0;
};

struct UpdateCalls : Case {
    World world;
    explicit UpdateCalls(int n) {
        items = n;
        Entity& e = world.createEntity("host");
        for (int i = 0; i < n; ++i) e.addComponent<Counter>();
        step();
    }
    void step() override { world.step(1.0f / 60); }
};



Routine ticker(int& counter) {
    for (;;) {
        co_await nextFrame();
        ++counter;
    }
}

struct RoutineResumes : Case {
    World world;
    int counter = 0;
    explicit RoutineResumes(int n) {
        items = n;
        Host& host = world.createEntity("host").addComponent<Host>();
        for (int i = 0; i < n; ++i) host.startRoutine(ticker(counter));
        for (int i = 0; i < 3; ++i) step();
    }
    void step() override {
        world.clock().advance(1.0f / 60);
        world.routines().resumeDue();
        benchmark::DoNotOptimize(counter);
    }
};

// Every kind of wait, started once and waiting over and over: a frame of the world.
Routine patrol(int& counter) {
    for (;;) {
        co_await wait(0.3f);
        co_await nextFrame();
        co_await waitReal(0.05f);
        co_await endOfFrame();
        ++counter;
    }
}

struct WaitingRoutines : Case {
    World world;
    int counter = 0;
    WaitingRoutines() {
        Host& host = world.createEntity("host").addComponent<Host>();
        for (int i = 0; i < 1000; ++i) host.startRoutine(patrol(counter));
        host.invoke([] {}, 1e6f);
        for (int i = 0; i < 120; ++i) step();
    }
    void step() override { world.step(1.0f / 60); }
};

// Figure 2: `alive` routines, of which 10 are due every frame (5 one-frame waits, 5 timed
// waits of one frame's length); the rest sleep for minutes.
Routine sleeper() {
    for (;;) co_await wait(600);
}
Routine everyFrame(int& counter) {
    for (;;) {
        co_await nextFrame();
        ++counter;
    }
}
Routine everyTick(int& counter) {
    for (;;) {
        co_await wait(1.0f / 120);
        ++counter;
    }
}

struct SleepersFrame : Case {
    World world;
    int counter = 0;
    explicit SleepersFrame(int alive) {
        Host& host = world.createEntity("host").addComponent<Host>();
        for (int i = 0; i < alive - 10; ++i) host.startRoutine(sleeper());
        for (int i = 0; i < 5; ++i) host.startRoutine(everyFrame(counter));
        for (int i = 0; i < 5; ++i) host.startRoutine(everyTick(counter));
        for (int i = 0; i < 60; ++i) step();
    }
    void step() override { world.step(1.0f / 60); }
};

// Figure 3: every soldier of a crowd looks for its closest target once, after all of them
// took a step (so the index takes in N moves per tick too).
class Stander final : public NpcAgent {
public:
    void GoToPosition(vec3, bool) override {}
    void CommandNPC() override {}
    Routine SpawnNPC() override { co_return; }
};

struct RegistrySearch : Case {
    World world;
    NpcRegistry* registry = nullptr;
    std::vector<Stander*> soldiers;
    int tick = 0;
    explicit RegistrySearch(int n) {
        items = n;
        registry = &world.createEntity(kNpcManagerName).addComponent<NpcRegistry>();
        world.createEntity("Player").addComponent<PlayerMotor>().transform().setPosition(vec3(-500, 0, -500));
        for (int i = 0; i < n; ++i) {
            Entity& e = world.createEntity("Soldier");
            // the level's density whatever its size: 16 to a row, 2.5 m apart, tiles of 250
            int tile = i / 250, k = i % 250;
            e.transform().setPosition(vec3(static_cast<float>(tile) * 44 + static_cast<float>(k % 16) * 2.5f, 0,
                                           static_cast<float>(k / 16) * 2.5f));
            auto& s = e.addComponent<Stander>();
            s.factionNum = 2 + i % 2;
            registry->registerAgent(s);
            soldiers.push_back(&s);
        }
        step();
    }
    void step() override {
        const float sway = (tick++ % 2 == 0) ? 0.05f : -0.05f;
        for (Stander* s : soldiers) s->transform().setPosition(s->transform().position() + vec3(sway, 0, 0));
        for (Stander* s : soldiers)
            registry->findClosestTarget(s->entity(), *s, s->transform().position(), 30, s->factionNum);
    }
};

// Figures 4 and 5: a frame of the full level.
struct LevelFrame : Case {
    std::unique_ptr<bench::Level> level;
    explicit LevelFrame(int n) : level(bench::makeLevel(n, 600)) { items = n; }
    void step() override { level->world->step(1.0f / 60); }
};

// Figure 6: one environment's nav mesh, from its colliders' triangles.
struct NavBuild : Case {
    std::unique_ptr<World> world;
    std::vector<vec3> verts;
    std::vector<int> tris;
    NavBuildSettings settings;
    explicit NavBuild(const std::string& prefab) {
        auto made = app::makeGameWorld({});
        if (!made) throw std::runtime_error(made.error());
        world = std::move(*made);
        auto env = instantiatePrefab(*world, "prefabs/environments/" + prefab + ".json");
        if (!env) throw std::runtime_error(env.error());
        auto* surface = (*env)->getComponent<NavMeshSurface>();
        if (!surface) throw std::runtime_error("no NavMeshSurface on " + prefab);
        settings = surface->buildSettings();
        for (Collider* c : collidersUnder((*env)->transform()))
            if (c->navigationStatic && !c->isTrigger) c->appendTriangles(verts, tris);
    }
    void step() override {
        auto mesh = NavMesh::build(verts, tris, settings);
        if (!mesh) throw std::runtime_error(mesh.error());
        benchmark::DoNotOptimize(mesh);
    }
};

// Figure 6: "Obstacle Course Test" from nothing to its first frame, as the game enters it.
struct LoadObstacleCourse : Case {
    void step() override {
        auto made = app::makeGameWorld({});
        if (!made) throw std::runtime_error(made.error());
        World& w = **made;
        if (Status st = app::bootGame(w, "Obstacle Course Test"); !st) throw std::runtime_error(st.message());
        w.step(1.0f / 60);
        benchmark::DoNotOptimize(w.entities().size());
        app::resetGameStatics();
    }
};

const char* const kEnvironments[] = {"city_ruins", "desert_outpost", "harbour_docks", "training_ground"};

void registerCases() {
    auto& c = cases();
    c["virtual_call/1000"] = [] { return std::make_unique<VirtualCalls>(1000); };
    c["update_call/1000"] = [] { return std::make_unique<UpdateCalls>(1000); };
    c["routine_resume/1000"] = [] { return std::make_unique<RoutineResumes>(1000); };
    c["routine_waits/1000"] = [] { return std::make_unique<WaitingRoutines>(); };
    c["sleepers_frame/100"] = [] { return std::make_unique<SleepersFrame>(100); };
    c["sleepers_frame/10000"] = [] { return std::make_unique<SleepersFrame>(10000); };
    c["registry_search/100"] = [] { return std::make_unique<RegistrySearch>(100); };
    c["registry_search/1000"] = [] { return std::make_unique<RegistrySearch>(1000); };
    c["level_frame/100"] = [] { return std::make_unique<LevelFrame>(100); };
    c["level_frame/300"] = [] { return std::make_unique<LevelFrame>(300); };
    c["level_frame/1000"] = [] { return std::make_unique<LevelFrame>(1000); };
    for (const char* env : kEnvironments)
        c[std::string("nav_build/") + env] = [name = std::string(env)] { return std::make_unique<NavBuild>(name); };
    c["load_obstacle_course"] = [] { return std::make_unique<LoadObstacleCourse>(); };
}

// ---- the three modes -------------------------------------------------------------------------

__attribute__((noinline)) void measured(Case& c, long iterations) {
    CALLGRIND_TOGGLE_COLLECT;
    for (long i = 0; i < iterations; ++i) c.step();
    CALLGRIND_TOGGLE_COLLECT;
}

void printSites() {
    std::sort(sites, sites + siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < std::min(siteCount, 12); ++i) {
        std::fprintf(stderr, "%zu allocations from:\n", sites[i].count);
        char** names = backtrace_symbols(sites[i].frames, sites[i].depth);
        for (int f = 2; f < sites[i].depth; ++f) std::fprintf(stderr, "    %s\n", names[f]);
        std::free(names);
    }
}

int countMode(const std::string& name, long iterations, bool trace) {
    auto it = cases().find(name);
    if (it == cases().end()) {
        std::fprintf(stderr, "no case '%s'\n", name.c_str());
        return 2;
    }
    std::unique_ptr<Case> c = it->second();
    c->step();  // warm: pools and queues at their steady size
    if (trace) {
        void* warm[4];
        backtrace(warm, 4);
    }
    const std::size_t before = allocations.load();
    tracing = trace;
    measured(*c, iterations);
    tracing = false;
    const std::size_t allocs = allocations.load() - before;
    if (trace) printSites();
    std::printf("{\"case\": \"%s\", \"iterations\": %ld, \"items\": %d, \"allocations\": %zu}\n", name.c_str(),
                iterations, c->items, allocs);
    return 0;
}

int memoryMode(int soldiers) {
    // The same level with and without `soldiers` more, each settled for ten seconds.
    auto level = bench::makeLevel(soldiers, 600);
    const std::size_t before = heapInUse();
    bench::addSoldiers(*level, soldiers, soldiers);
    for (int f = 0; f < 600; ++f) level->world->step(1.0f / 60);
    const std::size_t after = heapInUse();
    std::printf("{\"soldiers\": %d, \"bytes_per_soldier\": %.0f}\n", soldiers,
                static_cast<double>(after - before) / soldiers);
    return 0;
}

void registerBenchmarks() {
    for (auto& [name, make] : cases()) {
        benchmark::RegisterBenchmark(name.c_str(), [make = make](benchmark::State& state) {
            std::unique_ptr<Case> c = make();
            c->step();
            for (auto _ : state) c->step();
            state.SetItemsProcessed(state.iterations() * c->items);
        })->Unit(benchmark::kMicrosecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerCases();
    std::string count;
    long iterations = 100;
    int memory = 0;
    bool trace = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--count=", 0) == 0) count = a.substr(8);
        else if (a.rfind("--iterations=", 0) == 0) iterations = std::stol(a.substr(13));
        else if (a.rfind("--memory=", 0) == 0) memory = std::stoi(a.substr(9));
        else if (a == "--trace") trace = true;
        else rest.push_back(argv[i]);
    }
    if (!count.empty()) return countMode(count, iterations, trace);
    if (memory > 0) return memoryMode(memory);
    registerBenchmarks();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

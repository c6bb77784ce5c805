// The speed figures of the game, one case per measured thing, on the shipped content (the
// content folder's scenes, prefabs and levels, with the autopilot fighting) wherever the
// game is in the figure. Three ways to run it:
//
//   figures [Google Benchmark flags]        wall-clock times of every case
//   figures --count=CASE --iterations=N     N runs of CASE's measured step, bracketed for
//                                           callgrind (--collect-atstart=no), with the
//                                           allocations made in them counted
//   figures --memory=SOLDIERS               heap bytes a shipped soldier adds to a level
//   figures --growth                        the heap over all 40 levels in one world
//
// bench/run drives them and writes bench/RESULTS.md.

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

#include <DetourNavMeshQuery.h>
#include <btBulletCollisionCommon.h>

#include "app/autopilot/autopilot.h"
#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/progress.h"
#include "game/npc/ai.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"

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

// With --live, what a span leaves allocated: the bytes still held at its end, by the call
// stack that allocated them (open addressing on the address; no allocation of its own).
bool liveTracking = false;
struct LiveSite {
    void* frames[10];
    int depth = 0;
    std::size_t bytes = 0, blocks = 0;
};
constexpr std::size_t kLiveSites = 4096;
LiveSite liveSites[kLiveSites];
struct LiveBlock {
    void* p;  // null: empty, kGone: removed
    std::uint32_t size;
    std::uint32_t site;
};
void* const kGone = reinterpret_cast<void*>(1);
constexpr std::size_t kLiveBlocks = std::size_t{1} << 21;
LiveBlock liveBlocks[kLiveBlocks];

std::size_t slotOf(void* p) { return (reinterpret_cast<std::uintptr_t>(p) >> 4) * 11400714819323198485ull >> 43; }

void noteLive(void* p, std::size_t size) {
    if (!p) return;
    liveTracking = false;
    void* frames[10];
    const int depth = backtrace(frames, 10);
    std::uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) h = (h ^ reinterpret_cast<std::uintptr_t>(frames[i])) * 1099511628211ull;
    std::size_t s = h % kLiveSites;
    for (std::size_t n = 0; n < kLiveSites; ++n, s = (s + 1) % kLiveSites) {
        LiveSite& site = liveSites[s];
        if (site.depth == 0) {
            site.depth = depth;
            std::memcpy(site.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth));
        }
        if (site.depth == depth && std::memcmp(site.frames, frames, sizeof(void*) * static_cast<std::size_t>(depth)) == 0)
            break;
    }
    liveSites[s].bytes += size;
    ++liveSites[s].blocks;
    for (std::size_t i = slotOf(p) % kLiveBlocks;; i = (i + 1) % kLiveBlocks)
        if (!liveBlocks[i].p || liveBlocks[i].p == kGone) {
            liveBlocks[i] = {p, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(s)};
            break;
        }
    liveTracking = true;
}

void forgetLive(void* p) {
    if (!p) return;
    for (std::size_t i = slotOf(p) % kLiveBlocks; liveBlocks[i].p; i = (i + 1) % kLiveBlocks)
        if (liveBlocks[i].p == p) {
            LiveSite& site = liveSites[liveBlocks[i].site];
            site.bytes -= liveBlocks[i].size;
            --site.blocks;
            liveBlocks[i].p = kGone;
            return;
        }
}

// With heldCounting, the bytes of the blocks the program holds, as the allocator sized them
// (malloc_usable_size). mallinfo2 cannot tell those from the freed chunks that glibc keeps
// in its per-thread caches for the next allocation of their size, which it counts as in use.
// On from the start, so the blocks made before main are in it; main switches it off unless
// the growth is measured.
std::atomic<bool> heldCounting{true};
std::atomic<std::int64_t> heldBytes{0};

void noteHeld(void* p, std::int64_t sign) {
    if (p && heldCounting.load(std::memory_order_relaxed))
        heldBytes.fetch_add(sign * static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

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
    void* p = __libc_malloc(n);
    noteHeld(p, 1);
    if (liveTracking) noteLive(p, n);
    return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    void* p = __libc_calloc(n, size);
    noteHeld(p, 1);
    if (liveTracking) noteLive(p, n * size);
    return p;
}
void* realloc(void* p, std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    if (liveTracking) forgetLive(p);
    noteHeld(p, -1);
    void* q = __libc_realloc(p, n);
    noteHeld(q ? q : (n ? p : nullptr), 1);  // a failed realloc keeps the block (n = 0 frees it)
    if (liveTracking) noteLive(q, n);
    return q;
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (tracing) noteSite();
    void* p = __libc_memalign(alignment, n);
    noteHeld(p, 1);
    if (liveTracking) noteLive(p, n);
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    *out = memalign(alignment, n);
    return *out ? 0 : 12;  // ENOMEM
}
void free(void* p) noexcept {
    if (liveTracking) forgetLive(p);
    noteHeld(p, -1);
    __libc_free(p);
}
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

constexpr float kFrame = 1.0f / 60;
// Frames a level runs before it is measured: the soldiers are on the mesh (0.1 s) and the
// countdown has started (1.5 s).
constexpr int kSettle = 120;

// ---- cases -------------------------------------------------------------------------------------

struct Case {
    virtual ~Case() = default;
    virtual void prepare() {}  // before each measured step, not measured (the autopilot's hands)
    virtual void step() = 0;   // one measured iteration
    virtual bool over() const { return false; }  // nothing left to measure (a mission ended)
    virtual std::string note() const { return {}; }  // what the case stood like, for the notes
    int items = 1;             // units of work in one step, for per-item figures
};

using Maker = std::function<std::unique_ptr<Case>()>;

std::map<std::string, Maker>& cases() {
    static std::map<std::string, Maker> all;
    return all;
}

class Host : public Component {};

}  // namespace

// Figure 8: a virtual call doing the routine's work (count a tick, be called again next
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
// per-frame pass. With n = 0 the step is the frame without the pass's work, so the
// difference is the update pass alone.
class Counter : public Component {
public:
    void update() override { ++ticks; }
    int ticks = 0;
};

struct UpdateCalls : Case {
    World world;
    explicit UpdateCalls(int n) {
        items = std::max(n, 1);
        Entity& e = world.createEntity("host");
        e.addComponent<Host>();
        for (int i = 0; i < n; ++i) e.addComponent<Counter>();
        step();
    }
    void step() override { world.step(kFrame); }
};

Routine ticker(int& counter) {
    for (;;) {
        co_await nextFrame();
        ++counter;
    }
}

// Routine resumes in the frame: the same world frame as UpdateCalls, the work in n
// routines instead of n components.
struct RoutineResumes : Case {
    World world;
    int counter = 0;
    explicit RoutineResumes(int n) {
        items = std::max(n, 1);
        Host& host = world.createEntity("host").addComponent<Host>();
        for (int i = 0; i < n; ++i) host.startRoutine(ticker(counter));
        for (int i = 0; i < 3; ++i) step();
    }
    void step() override {
        world.step(kFrame);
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
    void step() override { world.step(kFrame); }
};

// `alive` routines, of which 10 are due every frame (5 one-frame waits, 5 timed waits of
// one frame's length); the rest sleep for minutes.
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
    void step() override { world.step(kFrame); }
};

// Every soldier of a crowd looks for its closest target once, after all of them took a
// step (so the index takes in N moves per tick too). The soldiers are the shipped prefab's,
// registered by their own start-up in the world's first frame; the shipped player stands
// far off, so every search ends on a soldier.
struct RegistrySearch : Case {
    std::unique_ptr<World> world;
    NpcRegistry* registry = nullptr;
    std::vector<game::AI*> soldiers;
    int tick = 0;
    explicit RegistrySearch(int n) {
        items = n;
        app::resetGameStatics();
        auto made = app::makeGameWorld({});
        if (!made) throw std::runtime_error(made.error());
        world = std::move(*made);
        World& w = *world;
        registry = &w.createEntity(kNpcManagerName).addComponent<NpcRegistry>();
        Entity& away = w.createEntity("Player Rig");
        away.transform().setPosition(vec3(-500, 0, -500));
        if (auto rig = testing::loadShippedPlayer(w, &away.transform()); !rig) throw std::runtime_error(rig.error());
        for (int i = 0; i < n; ++i) {
            // the level's density whatever its size: 16 to a row, 2.5 m apart, tiles of 250
            int tile = i / 250, k = i % 250;
            const vec3 feet(static_cast<float>(tile) * 44 + static_cast<float>(k % 16) * 2.5f, 0,
                            static_cast<float>(k / 16) * 2.5f);
            auto s = testing::loadShippedSoldier(w, nullptr, feet, 0, [i](Entity& e) {
                e.getComponent<game::AI>()->factionNum = 2 + i % 2;
            });
            if (!s) throw std::runtime_error(s.error());
            soldiers.push_back((*s)->getComponent<game::AI>());
        }
        w.step(kFrame);
        if (registry->Npcs.size() != soldiers.size())
            throw std::runtime_error(std::to_string(registry->Npcs.size()) + " of " + std::to_string(n) +
                                     " soldiers registered");
        step();
    }
    void step() override {
        const float sway = (tick++ % 2 == 0) ? 0.05f : -0.05f;
        for (game::AI* s : soldiers) s->transform().setPosition(s->transform().position() + vec3(sway, 0, 0));
        for (game::AI* s : soldiers)
            registry->findClosestTarget(s->entity(), *s, s->transform().position(), 30, s->factionNum);
    }
};

// ---- the shipped game ----------------------------------------------------------------------

// A new game world entering level `level` (1 to 40) as the cutscene does: the level is
// chosen, then "Obstacle Course Test" is loaded; the ad manager is made first, as build
// index 0 would have made it.
// With `adsStarted`, the first scenes run until the ad networks have started (the
// secondary network initialises 3 s in and loads its first ads 3 s later, once per run),
// as they have by the time a player has gone through the menu to a level.
std::unique_ptr<World> enterLevel(int level, bool adsStarted = false) {
    app::resetGameStatics();
    auto made = app::makeGameWorld({});
    if (!made) throw std::runtime_error(made.error());
    std::unique_ptr<World> w = std::move(*made);
    w->prefs().setInt(game::keys::Level_No, level);
    if (adsStarted) {
        // a player's store, not a new install's: the first cash ever earned makes the key
        w->prefs().setInt(game::keys::Cash, 0);
        if (Status st = app::bootGame(*w, ""); !st) throw std::runtime_error(st.message());
        const ads::AdFilter answered{ads::AdNetworkId::Secondary, ads::AdKind::Rewarded};
        auto started = [&] {
            const ads::AdTimeline& t = w->service<ads::AdNetworks>().timeline();
            ads::AdFilter loaded = answered, failed = answered;
            loaded.event = ads::AdEvent::Loaded;
            failed.event = ads::AdEvent::LoadFailed;
            return t.count(loaded) + t.count(failed) > 0;
        };
        for (int f = 0; f < 900 && !started(); ++f) w->step(kFrame);
        if (!started()) throw std::runtime_error("the ad networks did not start in 15 s");
        if (Status st = w->scenes().loadNow(game::kGameplayScene); !st) throw std::runtime_error(st.message());
        return w;
    }
    if (Status st = app::bootGame(*w, game::kGameplayScene); !st) throw std::runtime_error(st.message());
    return w;
}

game::GameManager& missionOf(World& w) {
    auto* gm = w.findObjectOfType<game::GameManager>();
    if (!gm) throw std::runtime_error("no GameManager in the gameplay scene");
    return *gm;
}

// A level as a player plays it: the autopilot at the controls (its own work happens
// before each measured frame and is not counted), settled for `settle` frames first.
struct ShippedLevel : Case {
    std::unique_ptr<World> world;
    app::Autopilot pilot;
    game::GameManager* gm = nullptr;
    ShippedLevel(int level, int settle, bool trimmed = false)
        : world(enterLevel(level, true)), pilot(app::AutopilotPlan{level, level, 1, false}) {
        gm = &missionOf(*world);
        if (trimmed) {
            // the same level with the other 39 (switched off) taken out of the scene
            for (std::size_t i = 0; i < gm->Levels.size(); ++i)
                if (static_cast<int>(i) != gm->levelnum && gm->Levels[i]) world->destroy(*gm->Levels[i]);
        }
        for (int f = 0; f < settle; ++f) {
            prepare();
            step();
        }
    }
    void prepare() override { pilot.frame(*world); }
    void step() override { world->step(kFrame); }
    bool fighting() const { return !gm->Win_Panel->activeInHierarchy() && !gm->Failed_Panel->activeInHierarchy(); }
    bool over() const override { return !fighting(); }
};

// Figure 2: a level from a new game world to its first frame. The world of the step
// before is torn down before the next (not counted: that is not the load).
struct LoadLevel : Case {
    int level;
    std::unique_ptr<World> loaded;
    explicit LoadLevel(int n) : level(n) {}
    void prepare() override {
        loaded.reset();
        app::resetGameStatics();
    }
    void step() override {
        loaded = enterLevel(level);
        loaded->step(kFrame);
        benchmark::DoNotOptimize(loaded->entities().size());
    }
};

// Figure 4: the rays soldiers cast (eye to the player's head, and eye to a point 40 m out
// along each soldier's facing) in a settled level 39, through the project's raycast and
// through the collision library's own closest-hit test on the same collision world.
struct Rays : Case {
    ShippedLevel level{39, 600};
    std::vector<std::pair<vec3, vec3>> rays;
    bool library;
    explicit Rays(bool libraryOnly) : library(libraryOnly) {
        vec3 head = missionOf(*level.world).Player->position() + vec3(0, 0.6f, 0);
        for (game::AI* ai : level.world->findObjectsOfType<game::AI>()) {
            vec3 eye = ai->transform().position() + vec3(0, 1.6f, 0);
            rays.emplace_back(eye, head);
            rays.emplace_back(eye, eye + ai->transform().forward() * 40.0f);
        }
        items = static_cast<int>(rays.size());
        level.world->service<PhysicsWorld>().syncTransforms();
    }
    void step() override {
        PhysicsWorld& physics = level.world->service<PhysicsWorld>();
        int hits = 0;
        if (library) {
            btCollisionWorld& bt = physics.bulletWorld();
            for (auto& [from, to] : rays) {
                btVector3 a(from.x, from.y, from.z), b(to.x, to.y, to.z);
                btCollisionWorld::ClosestRayResultCallback cb(a, b);
                bt.rayTest(a, b, cb);
                hits += cb.hasHit();
            }
        } else {
            for (auto& [from, to] : rays) hits += physics.raycast(from, to - from, glm::length(to - from)).has_value();
        }
        benchmark::DoNotOptimize(hits);
    }
};

// Figure 4: paths from every soldier to the player in a settled level 39, through the
// nav system and through Detour's own calls (nearest polygon at each end, the polygon
// path, the straight path) on the same mesh.
struct Paths : Case {
    ShippedLevel level{39, 600};
    std::vector<std::pair<vec3, vec3>> ends;
    bool library;
    std::vector<vec3> corners;
    std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(1024);
    std::vector<float> straight = std::vector<float>(256 * 3);
    const NavMesh* mesh = nullptr;
    explicit Paths(bool libraryOnly) : library(libraryOnly) {
        vec3 player = missionOf(*level.world).Player->position();
        for (game::AI* ai : level.world->findObjectsOfType<game::AI>()) ends.emplace_back(ai->transform().position(), player);
        items = static_cast<int>(ends.size());
        NavSystem& nav = level.world->service<NavSystem>();
        for (NavMeshSurface* s : level.world->findObjectsOfType<NavMeshSurface>())
            if (const NavMesh* m = nav.meshOf(*s)) mesh = m;
        if (!mesh) throw std::runtime_error("level 39 has no nav mesh");
    }
    void step() override {
        int found = 0;
        if (library) {
            const vec3 ext = NavAgent::kDestinationTolerance;
            dtNavMeshQuery& q = mesh->query();
            for (auto& [from, to] : ends) {
                dtPolyRef a = 0, b = 0;
                float pa[3], pb[3];
                q.findNearestPoly(&from.x, &ext.x, &mesh->filter(), &a, pa);
                q.findNearestPoly(&to.x, &ext.x, &mesh->filter(), &b, pb);
                int n = 0, m = 0;
                q.findPath(a, b, pa, pb, &mesh->filter(), polys.data(), &n, 1024);
                q.findStraightPath(pa, pb, polys.data(), n, straight.data(), nullptr, nullptr, &m, 256);
                found += m;
            }
        } else {
            NavSystem& nav = level.world->service<NavSystem>();
            for (auto& [from, to] : ends) {
                nav.findPath(from, to, corners);
                found += static_cast<int>(corners.size());
            }
        }
        benchmark::DoNotOptimize(found);
    }
};

// Figures 5 and 6: `extra` soldiers of the shipped prefab added to level 1, hunting the
// player, who stands where the level starts him and cannot die (so the mission goes on).
// They start spread over the level's mesh as a level spreads its soldiers, not packed
// round the player: each on the mesh point farthest from the player's 12 m and from every
// soldier placed before it, on the floor he stands on, so that 10 stand about 25 m apart
// and 200 about 6 m apart.
struct Hunters : Case {
    ShippedLevel level{1, 0};
    std::vector<vec3> spots;  // in the order soldiers take them
    std::size_t placed = 0;
    explicit Hunters(int extra, int settle = 600) {
        items = std::max(extra, 1);
        add(extra);
        for (int f = 0; f < settle; ++f) {
            prepare();
            step();
        }
    }
    void spread(std::size_t count) {
        World& w = *level.world;
        NavSystem& nav = w.service<NavSystem>();
        const vec3 player = missionOf(w).Player->position();
        vec3 lo(kInfinity), hi(-kInfinity);
        nav.forEachTriangle([&](vec3 a, vec3 b, vec3 c) {
            lo = glm::min(lo, glm::min(a, glm::min(b, c)));
            hi = glm::max(hi, glm::max(a, glm::max(b, c)));
        });
        constexpr float kGrid = 2.0f, kClear = 12.0f;
        std::vector<vec3> candidates, corners;
        for (float x = lo.x + kGrid / 2; x < hi.x; x += kGrid)
            for (float z = lo.z + kGrid / 2; z < hi.z; z += kGrid)
                for (float y = lo.y; y <= hi.y + 0.5f; y += 1.0f) {  // every floor over the point...
                    auto at = nav.samplePosition(vec3(x, y, z), 0.5f);
                    if (!at || distance(*at, player) < kClear) continue;
                    if (!candidates.empty() && distance(candidates.back(), *at) < 0.5f) continue;
                    // ...that the player can be reached from (no crate or roof tops)
                    if (nav.findPath(*at, player, corners).complete()) candidates.push_back(*at);
                }
        // how far each candidate is from the player's clear circle and the spots taken
        std::vector<float> room(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) room[i] = distance(candidates[i], player) - kClear;
        for (const vec3& s : spots)
            for (std::size_t i = 0; i < candidates.size(); ++i) room[i] = std::min(room[i], distance(candidates[i], s));
        while (spots.size() < count) {
            auto best = std::max_element(room.begin(), room.end());
            if (best == room.end() || *best <= 0.5f) throw std::runtime_error("room for only " + std::to_string(spots.size()) + " soldiers");
            const vec3 s = candidates[static_cast<std::size_t>(best - room.begin())];
            spots.push_back(s);
            for (std::size_t i = 0; i < candidates.size(); ++i) room[i] = std::min(room[i], distance(candidates[i], s));
        }
    }
    void add(int count) {
        World& w = *level.world;
        spread(placed + static_cast<std::size_t>(count));
        for (; count > 0; --count, ++placed) {
            auto made = instantiatePrefab(w, "prefabs/soldier.json", nullptr, spots[placed]);
            if (!made) throw std::runtime_error(made.error());
            if (auto* ai = (*made)->getComponent<game::AI>()) ai->huntPlayer = true;
        }
    }
    // How close together the soldiers stand and how many are on the move.
    std::string note() const override {
        const auto soldiers = level.world->findObjectsOfType<game::AI>();
        const vec3 player = missionOf(*level.world).Player->position();
        double nearest = 0, around = 0, away = 0;
        int moving = 0;
        for (game::AI* a : soldiers) {
            float best = kInfinity;
            for (game::AI* b : soldiers) {
                if (a == b) continue;
                const float d = distance(a->transform().position(), b->transform().position());
                best = std::min(best, d);
                around += d < 5;
            }
            nearest += best;
            away += distance(a->transform().position(), player);
            if (auto* agent = a->entity().getComponent<NavAgent>()) moving += glm::length(agent->velocity()) > 0.1f;
        }
        const double n = static_cast<double>(std::max<std::size_t>(soldiers.size(), 1));
        char text[200];
        std::snprintf(text, sizeof text, "%zu soldiers %.1f m from the nearest, %.1f within 5 m, %.0f m from the player, %d on the move",
                      soldiers.size(), nearest / n, around / n, away / n, moving);
        return text;
    }
    void prepare() override {
        // more than any volley of 200 soldiers takes off in a frame
        if (auto* pc = level.world->findObjectOfType<PlayerController>()) pc->hitPoints = 1e9f;
    }
    void step() override { level.step(); }
};

// The nav mesh bake of one environment, from its colliders' triangles.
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

// Tearing down a world of n root entities (one component each); the world is built
// before each step and not counted.
struct Teardown : Case {
    int n;
    std::unique_ptr<World> world;
    explicit Teardown(int roots) : n(roots) { items = roots; }
    void prepare() override {
        world = std::make_unique<World>();
        for (int i = 0; i < n; ++i) world->createEntity("Root").addComponent<Counter>();
    }
    void step() override { world.reset(); }
};

const char* const kEnvironments[] = {"city_ruins", "desert_outpost", "harbour_docks", "training_ground"};

void registerCases() {
    auto& c = cases();
    c["virtual_call/1000"] = [] { return std::make_unique<VirtualCalls>(1000); };
    c["update_pass/0"] = [] { return std::make_unique<UpdateCalls>(0); };
    c["update_pass/1000"] = [] { return std::make_unique<UpdateCalls>(1000); };
    c["routine_resume/0"] = [] { return std::make_unique<RoutineResumes>(0); };
    c["routine_resume/1000"] = [] { return std::make_unique<RoutineResumes>(1000); };
    c["routine_waits/1000"] = [] { return std::make_unique<WaitingRoutines>(); };
    c["sleepers_frame/100"] = [] { return std::make_unique<SleepersFrame>(100); };
    c["sleepers_frame/10000"] = [] { return std::make_unique<SleepersFrame>(10000); };
    c["registry_search/100"] = [] { return std::make_unique<RegistrySearch>(100); };
    c["registry_search/1000"] = [] { return std::make_unique<RegistrySearch>(1000); };
    for (int level = 1; level <= 40; ++level) {
        c["level_frame/" + std::to_string(level)] = [level] { return std::make_unique<ShippedLevel>(level, kSettle); };
        c["load_level/" + std::to_string(level)] = [level] { return std::make_unique<LoadLevel>(level); };
    }
    c["level_frame/39_trimmed"] = [] { return std::make_unique<ShippedLevel>(39, kSettle, true); };
    c["ray/project"] = [] { return std::make_unique<Rays>(false); };
    c["ray/library"] = [] { return std::make_unique<Rays>(true); };
    c["path/project"] = [] { return std::make_unique<Paths>(false); };
    c["path/library"] = [] { return std::make_unique<Paths>(true); };
    for (int n : {0, 10, 200}) {
        c["hunters/" + std::to_string(n)] = [n] { return std::make_unique<Hunters>(n); };
        c["hunters_settled/" + std::to_string(n)] = [n] { return std::make_unique<Hunters>(n, kSettle); };
    }
    for (const char* env : kEnvironments)
        c[std::string("nav_build/") + env] = [name = std::string(env)] { return std::make_unique<NavBuild>(name); };
    for (int n : {10000, 40000}) c["teardown/" + std::to_string(n)] = [n] { return std::make_unique<Teardown>(n); };
}

// Cases whose wall clock bench/run reads; the rest are counted only.
bool timed(const std::string& name) {
    return name.rfind("load_level/", 0) == 0 || name.rfind("nav_build/", 0) == 0 || name == "hunters/200" ||
           name == "hunters/10" || name == "hunters/0" || name == "level_frame/39" || name.rfind("update_pass", 0) == 0 ||
           name.rfind("routine_resume", 0) == 0;
}

// ---- the modes -------------------------------------------------------------------------------

std::atomic<bool> counting{false};

struct Counted {
    std::size_t allocations = 0;
    long steps = 0;
};

__attribute__((noinline)) Counted measured(Case& c, long iterations) {
    Counted n;
    static Site sitesBefore[256];
    while (n.steps < iterations && !c.over()) {
        c.prepare();
        const int siteCountBefore = siteCount;
        if (counting) std::copy(sites, sites + siteCount, sitesBefore);
        const std::size_t before = allocations.load();
        tracing = counting.load();
        CALLGRIND_TOGGLE_COLLECT;
        c.step();
        CALLGRIND_TOGGLE_COLLECT;
        tracing = false;
        // the frame that ends a mission (the win panel, the save, an interstitial) is a
        // change of scene state, not one of the steady frames
        if (c.over()) {
            if (counting) {  // nor are its allocations listed
                std::copy(sitesBefore, sitesBefore + siteCountBefore, sites);
                siteCount = siteCountBefore;
            }
            break;
        }
        n.allocations += allocations.load() - before;
        ++n.steps;
    }
    return n;
}

// The bytes still held by each call stack, most first; with `since` (a site's bytes at an
// earlier moment, by site), only what each holds more than then.
void printLive(const std::vector<std::size_t>* since = nullptr) {
    liveTracking = false;
    auto held = [&](const LiveSite& site) {
        const std::size_t before = since ? (*since)[static_cast<std::size_t>(&site - liveSites)] : 0;
        return site.bytes > before ? site.bytes - before : 0;
    };
    std::vector<LiveSite*> order;
    std::size_t total = 0, less = 0;  // less: what the other stacks hold less than then
    for (LiveSite& site : liveSites) {
        if (since && site.depth) less += (*since)[static_cast<std::size_t>(&site - liveSites)] - (site.bytes - held(site));
        if (site.depth && held(site)) {
            order.push_back(&site);
            total += held(site);
        }
    }
    std::sort(order.begin(), order.end(), [&](LiveSite* a, LiveSite* b) { return held(*a) > held(*b); });
    if (since)
        std::fprintf(stderr, "%zu bytes more from %zu call stacks, %zu less from the others\n", total, order.size(), less);
    else
        std::fprintf(stderr, "%zu bytes from %zu call stacks\n", total, order.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(order.size(), 400); ++i) {
        std::fprintf(stderr, "%zu bytes%s in %zu blocks from:\n", held(*order[i]), since ? " more" : "", order[i]->blocks);
        char** names = backtrace_symbols(order[i]->frames, order[i]->depth);
        for (int f = 2; f < order[i]->depth; ++f) std::fprintf(stderr, "    %s\n", names[f]);
        std::free(names);
    }
}

void printSites() {
    std::sort(sites, sites + siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < siteCount; ++i) {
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
    c->prepare();
    c->step();  // warm: pools and queues at their steady size
    if (trace) {
        void* warm[4];
        backtrace(warm, 4);
    }
    counting = trace;
    const Counted n = measured(*c, iterations);
    counting = false;
    if (trace) printSites();
    std::printf("{\"case\": \"%s\", \"iterations\": %ld, \"items\": %d, \"allocations\": %zu, \"note\": \"%s\"}\n",
                name.c_str(), n.steps, c->items, n.allocations, c->note().c_str());
    return 0;
}

int memoryMode(int soldiers, bool live) {
    // The same level with `soldiers` hunting and with `soldiers` more, each settled for ten
    // seconds: what one more soldier costs once the pools have grown for the first.
    Hunters level(soldiers);
    const std::size_t before = heapInUse();
    if (live) {
        void* warm[4];
        backtrace(warm, 4);
        liveTracking = true;
    }
    level.add(soldiers);
    for (int f = 0; f < 600; ++f) {
        level.prepare();
        level.step();
    }
    const std::size_t after = heapInUse();
    if (live) printLive();
    std::printf("{\"soldiers\": %d, \"bytes_per_soldier\": %.0f}\n", soldiers,
                static_cast<double>(after - before) / soldiers);
    return 0;
}

int growthMode(bool live) {
    // All 40 levels in one world, from build index 0, as `skirmish autoplay --all` plays
    // them, then level 2 once more: the heap on the first frame of level 2's mission the
    // first time and again after the 40 (the same scene in the same state, so what differs
    // is what the 40 levels left behind), and once level 40 is won. The heap is the bytes of
    // the blocks the program holds; mallinfo2's in-use bytes stand beside it. With `live`, every
    // block is followed from the start, and what the second level 2 holds more than the
    // first is listed by the call stack that allocated it.
    if (live) {
        void* warm[4];
        backtrace(warm, 4);
        liveTracking = true;
    }
    app::resetGameStatics();
    auto made = app::makeGameWorld({});
    if (!made) throw std::runtime_error(made.error());
    World& w = **made;
    if (Status st = app::bootGame(w); !st) throw std::runtime_error(st.message());
    int loadsSeen = w.scenes().loadCount();
    struct Heap {
        std::size_t held = 0, inUse = 0;  // held: 0 until measured
    };
    auto now = [] { return Heap{static_cast<std::size_t>(heldBytes.load()), heapInUse()}; };
    // The heap on the frame after the gameplay scene was loaded for level 2, or none.
    auto level2Begins = [&]() -> Heap {
        if (w.scenes().loadCount() == loadsSeen) return {};
        loadsSeen = w.scenes().loadCount();
        auto* gm = w.findObjectOfType<game::GameManager>();
        return gm && gm->levelnum == 1 ? now() : Heap{};
    };
    std::vector<std::size_t> atFirst;
    if (live) atFirst.reserve(kLiveSites);
    auto play = [&](app::AutopilotPlan plan, Heap* atLevel2, const std::function<void()>& then) {
        app::Autopilot pilot(plan);
        for (double seconds = 0; !pilot.finished() && seconds < 40 * 1800; seconds += kFrame) {
            pilot.frame(w);
            w.step(kFrame);
            if (!atLevel2->held)
                if (Heap heap = level2Begins(); heap.held) {
                    *atLevel2 = heap;
                    if (then) then();
                }
        }
        if (!pilot.problem().empty() || !pilot.finished()) throw std::runtime_error("autopilot: " + pilot.problem());
    };
    Heap first, again;
    play(app::AutopilotPlan{1, 40, 3, true}, &first, [&] {
        if (live)
            for (const LiveSite& site : liveSites) atFirst.push_back(site.bytes);
    });
    const Heap won40 = now();
    // back to the menu, as the win panel's menu button goes, and level 2 from there
    w.scenes().loadScene("Menu");
    w.step(kFrame);
    loadsSeen = w.scenes().loadCount();
    play(app::AutopilotPlan{2, 2, 3, true}, &again, [&] {
        if (live) printLive(&atFirst);
    });
    // and a third time: what the first 40 levels grew that a later one grows no more
    Heap third;
    w.scenes().loadScene("Menu");
    w.step(kFrame);
    loadsSeen = w.scenes().loadCount();
    play(app::AutopilotPlan{2, 2, 3, true}, &third, {});
    auto change = [](std::size_t from, std::size_t to) {
        return from ? (static_cast<double>(to) - static_cast<double>(from)) / static_cast<double>(from) : 0.0;
    };
    std::printf("{\"won\": true, \"level2\": %zu, \"level2_again\": %zu, \"growth\": %.4f, \"level40_won\": %zu, "
                "\"to_level40\": %.4f, \"level2_third\": %zu, \"in_use_level2\": %zu, \"in_use_level2_again\": %zu, "
                "\"in_use_growth\": %.4f, \"in_use_level2_third\": %zu}\n",
                first.held, again.held, change(first.held, again.held), won40.held, change(first.held, won40.held),
                third.held, first.inUse, again.inUse, change(first.inUse, again.inUse), third.inUse);
    return 0;
}

// The hunting soldiers' frames are timed as they are counted: a fresh level each repetition,
// settled, then the 60 frames after its first (bench/run counts 60). Left to run on, a
// timed run would measure a later fight, with other soldiers alive and standing elsewhere.
constexpr int kHunterFrames = 60;

void registerBenchmarks() {
    for (auto& [name, make] : cases()) {
        if (!timed(name)) continue;
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [make = make](benchmark::State& state) {
            std::unique_ptr<Case> c = make();
            c->prepare();
            c->step();
            for (auto _ : state) {
                c->prepare();
                const auto t0 = std::chrono::steady_clock::now();
                c->step();
                state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
            state.SetItemsProcessed(state.iterations() * c->items);
        });
        b->Unit(benchmark::kMicrosecond)->UseManualTime();
        if (name.rfind("hunters/", 0) == 0) b->Iterations(kHunterFrames);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerCases();
    std::string count;
    long iterations = 100;
    int memory = 0;
    bool trace = false, growth = false;
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--count=", 0) == 0) count = a.substr(8);
        else if (a.rfind("--iterations=", 0) == 0) iterations = std::stol(a.substr(13));
        else if (a.rfind("--memory=", 0) == 0) memory = std::stoi(a.substr(9));
        else if (a == "--trace") trace = true;
        else if (a == "--growth") growth = true;
        else rest.push_back(argv[i]);
    }
    heldCounting = growth;
    if (!count.empty()) return countMode(count, iterations, trace);
    if (memory > 0) return memoryMode(memory, trace);
    if (growth) return growthMode(trace);
    registerBenchmarks();
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Navigation on a 100 m x 100 m level with a grid of pillars and a few long walls: the
// bake of its nav mesh, one path query across it, and one frame of 100 walking agents.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/colliders.h"

namespace {

using namespace sk;

// The position given is the middle of the box's upper face, so the centre goes half the height
// lower. The floor, top 0 and height 1, is centred at y -0.5 and leaves its walking surface at y
// 0.
void addBox(World& world, Entity& parent, vec3 top, vec3 size) {
    Entity& e = world.createEntity("Box", &parent.transform());
    e.transform().setPosition(top - vec3(0, size.y / 2, 0));
    auto& c = e.addComponent<BoxCollider>();
    c.size = size;
    c.navigationStatic = true;
}

// The level: a floor, 64 pillars of 2 x 3 x 2 on a 12 m grid, and four walls with gaps.
Entity& buildLevel(World& world) {
    Entity& root = world.createEntity("Level");
    addBox(world, root, {0, 0, 0}, {100, 1, 100});
    // Centres run from -42 to -42 + 7 * 12 = 42 on both axes, leaving 10 m between neighbouring
    // faces. Top and height are both 3, so the pillars stand on the floor.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) addBox(world, root, {-42 + i * 12.0f, 3, -42 + j * 12.0f}, {2, 3, 2});
    addBox(world, root, {-20, 2, 10}, {1, 2, 40});
    addBox(world, root, {20, 2, -10}, {1, 2, 40});
    addBox(world, root, {0, 2, 30}, {40, 2, 1});
    addBox(world, root, {0, 2, -30}, {40, 2, 1});
    root.addComponent<NavMeshSurface>();
    return root;
}

void BM_NavMeshBuild(benchmark::State& state) {
    World world;
    Entity& root = buildLevel(world);
    std::vector<vec3> verts;
    std::vector<int> tris;
    // The triangles are gathered once, before the loop, so the timing covers NavMesh::build and
    // not the walk over the colliders.
    for (Collider* c : collidersUnder(root.transform())) c->appendTriangles(verts, tris);
    int polys = 0;
    for (auto _ : state) {
        auto mesh = NavMesh::build(verts, tris, NavBuildSettings{});
        if (!mesh) state.SkipWithError(mesh.error().c_str());
        else polys = (*mesh)->polygonCount();
        benchmark::DoNotOptimize(mesh);
    }
    state.counters["polygons"] = polys;
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_FindPath(benchmark::State& state) {
    World world;
    buildLevel(world);
    NavSystem& nav = world.service<NavSystem>();
    std::size_t corners = 0;
    for (auto _ : state) {
        // Both ends lie on the floor's surface, 3 m in from its edges at 50.
        auto path = nav.findPath({-47, 0, -47}, {47, 0, 47});  // corner to corner, through the walls' gaps
        if (!path.status.complete()) state.SkipWithError("no path");
        else corners = path.corners.size();
        benchmark::DoNotOptimize(path);
    }
    state.counters["corners"] = static_cast<double>(corners);
}
BENCHMARK(BM_FindPath)->Unit(benchmark::kMicrosecond);

void BM_AgentsFrame(benchmark::State& state) {
    World world;
    buildLevel(world);
    std::vector<NavAgent*> agents;
    // Draws random floor points until one has mesh within 0.5 m, then returns the point on the
    // mesh. There is no limit on tries, so it needs a level whose mesh is already there.
    auto somewhere = [&] {
        for (;;) {
            vec3 p{world.random().range(-46.0f, 46.0f), 0, world.random().range(-46.0f, 46.0f)};
            if (auto onMesh = world.service<NavSystem>().samplePosition(p, 0.5f)) return *onMesh;
        }
    };
    for (int i = 0; i < 100; ++i) {
        Entity& e = world.createEntity("Soldier");
        e.transform().setPosition(somewhere());
        auto& a = e.addComponent<NavAgent>();
        a.speed = 5;
        a.acceleration = 60;
        agents.push_back(&a);
    }
    // Agents still on their way keep their goal; those without a path get a new one.
    auto retarget = [&] {
        for (NavAgent* a : agents)
            if (!a->hasPath()) a->setDestination(somewhere());
    };
    retarget();
    // Half a second of game time, outside the measurement.
    for (int i = 0; i < 30; ++i) world.step(1.0f / 60);  // into their stride

    for (auto _ : state) {
        world.step(1.0f / 60);
        // The clock stops here so that drawing random goals and setting destinations are not
        // counted as part of the frame.
        state.PauseTiming();
        retarget();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AgentsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

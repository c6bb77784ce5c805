// Queries among 1,000 static boxes laid out at random (fixed seed) over a 200 × 200 field:
// one all-hits ray and one sphere cast across the field, each with the per-query check for
// moved colliders included, and that check on its own.

#include <benchmark/benchmark.h>

#include <random>

#include "platform/core/world.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace {

using namespace sk;

struct Field {
    World world;
    PhysicsWorld& physics = world.service<PhysicsWorld>();

    Field() {
        std::mt19937 rng(20240611);
        std::uniform_real_distribution<float> across(-100, 100), up(0, 10), extent(0.5f, 4), turn(0, 360);
        for (int i = 0; i < 1000; ++i) {
            Entity& e = world.createEntity("Box");
            e.transform().setPosition({across(rng), up(rng), across(rng)});
            e.transform().setEulerAngles({0, turn(rng), 0});
            e.setLayer(i % 4);
            e.addComponent<BoxCollider>().size = {extent(rng), extent(rng), extent(rng)};
        }
        world.step(1.0f / 60);  // settles the tree as a loaded scene would
    }
};

Field& field() {
    static Field f;
    return f;
}

void BM_RaycastAllAcrossField(benchmark::State& state) {
    Field& f = field();
    std::size_t hits = 0;
    for (auto _ : state) {
        auto all = f.physics.raycastAll({-110, 3, -80}, {1, 0, 0.8f}, 300);
        hits = all.size();
        benchmark::DoNotOptimize(all.data());
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_RaycastAllAcrossField);

void BM_SphereCastAcrossField(benchmark::State& state) {
    Field& f = field();
    float distance = 0;
    for (auto _ : state) {
        // along a lane high above most boxes, so the sweep goes a long way before its hit
        auto hit = f.physics.sphereCast({-110, 9.5f, 0}, 0.5f, kRight, 300);
        distance = hit ? hit->distance : -1;
        benchmark::DoNotOptimize(hit);
    }
    state.counters["distance"] = distance;
}
BENCHMARK(BM_SphereCastAcrossField);

void BM_MovedColliderCheckOnly(benchmark::State& state) {
    Field& f = field();
    for (auto _ : state) f.physics.syncTransforms();
}
BENCHMARK(BM_MovedColliderCheckOnly);

}  // namespace

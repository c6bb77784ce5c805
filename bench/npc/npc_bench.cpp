// Soldier costs: one soldier's loop step (range, collision switch, sight-and-hearing test,
// registry search), and one frame of a level whose soldiers watch, patrol and engage. The
// player and the soldiers are the shipped prefabs (bench/figures/level.h).

#include <benchmark/benchmark.h>

#include "bench/figures/level.h"
#include "game/npc/ai.h"

struct AIAccess {
    static void loopStep(game::AI& ai) {
        ai.refreshRange();
        ai.ignorePlayerBody();
        ai.CanSeeTarget();
        ai.askRegistry();
    }
};

namespace {

using bench::makeLevel;

void BM_SoldierLoopStep(benchmark::State& state) {
    auto level = makeLevel(static_cast<int>(state.range(0)));
    game::AI& one = *level->soldiers.back();
    for (auto _ : state) {
        AIAccess::loopStep(one);
        benchmark::DoNotOptimize(one.targetVisible);
    }
}
BENCHMARK(BM_SoldierLoopStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LevelFrame(benchmark::State& state) {
    auto level = makeLevel(static_cast<int>(state.range(0)));
    for (auto _ : state) level->world->step(1.0f / 60);
    state.counters["soldiers"] = double(state.range(0));
    int engaged = 0;  // with a soldier or the player in their sights as the run ends
    for (game::AI* ai : level->soldiers) engaged += ai->target != nullptr;
    state.counters["engaged"] = engaged;
}
BENCHMARK(BM_LevelFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

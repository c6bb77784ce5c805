// The cost of the engine's frame machinery: one routine resume beside a virtual call that
// does the same work, and one frame with 10,000 per-frame components and 10,000 routines
// waiting 0.3 s. Allocations are counted with a replaced global operator new, so a
// steady-state routine wait that allocates shows up as a non-zero counter.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/core/world.h"

namespace {
std::atomic<std::size_t> allocations{0};
}

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Work {
    virtual ~Work() = default;
    virtual void tick(int& counter) = 0;
};
struct AddOne final : Work {
    void tick(int& counter) override { ++counter; }
};

class Host : public sk::Component {};

sk::Routine ticker(int& counter) {
    for (;;) {
        co_await sk::nextFrame();
        ++counter;
    }
}

void BM_VirtualCall(benchmark::State& state) {
    std::unique_ptr<Work> w = std::make_unique<AddOne>();
    int counter = 0;
    for (auto _ : state) {
        w->tick(counter);
        benchmark::DoNotOptimize(counter);
    }
}
BENCHMARK(BM_VirtualCall);

// One frame of the scheduler with N routines each waiting one frame: cost per resume.
void BM_RoutineResume(benchmark::State& state) {
    sk::World world;
    Host& host = world.createEntity("host").addComponent<Host>();
    const int n = static_cast<int>(state.range(0));
    int counter = 0;
    for (int i = 0; i < n; ++i) host.startRoutine(ticker(counter));
    sk::Clock& clock = world.clock();
    for (int i = 0; i < 3; ++i) {
        clock.advance(1.0f / 60);
        world.routines().beginFrame();
        world.routines().resumeDue();
    }
    std::size_t before = allocations.load();
    for (auto _ : state) {
        clock.advance(1.0f / 60);
        world.routines().beginFrame();
        world.routines().resumeDue();
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RoutineResume)->Arg(1000);

class Spinner : public sk::Component {
public:
    void update() override { ++ticks; }
    int ticks = 0;
};

sk::Routine sleeper() {
    for (;;) co_await sk::wait(0.3f);
}

void BM_FrameWith10kComponentsAnd10kSleepers(benchmark::State& state) {
    sk::World world;
    for (int i = 0; i < 10000; ++i) {
        sk::Entity& e = world.createEntity("e");
        e.addComponent<Spinner>();
        e.addComponent<Host>().startRoutine(sleeper());
    }
    for (int i = 0; i < 120; ++i) world.step(1.0f / 60);
    std::size_t before = allocations.load();
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FrameWith10kComponentsAnd10kSleepers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

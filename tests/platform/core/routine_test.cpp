// Routine timing and ownership: scaled and real waits at time scale 1 and 0, one-frame and
// end-of-frame waits, nested awaits, stopping, the owner's disable and destruction, and a
// routine that throws.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class Host : public Component {};

class RoutineTest : public testing::WorldTest {
protected:
    RoutineTest() : host(world->createEntity("Host").addComponent<Host>()) {}
    // The frame (1-based) in which each step ran.
    std::uint64_t frame() const { return world->clock().frameCount(); }
    Host& host;
    std::vector<std::string> steps;
};

struct WaitCase {
    const char* name;
    WaitAwaiter (*make)(float);
    float seconds;
    float timeScale;
    int resumeFrame;  // 0: never within the test's 200 frames
};

class WaitTiming : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

Routine waitOnce(WaitAwaiter w, std::uint64_t& resumedAt, const Clock& clock) {
    co_await w;
    resumedAt = clock.frameCount();
}

TEST_P(WaitTiming, ResumesInTheFirstFrameWhoseClockReachesTheEnd) {
    const WaitCase& c = GetParam();
    world->clock().setTimeScale(c.timeScale);
    std::uint64_t resumedAt = 0;
    host.startRoutine(waitOnce(c.make(c.seconds), resumedAt, world->clock()));
    frames(200);
    EXPECT_EQ(resumedAt, static_cast<std::uint64_t>(c.resumeFrame));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTiming,
    ::testing::Values(WaitCase{"scaled_1_5s", &wait, 1.5f, 1.0f, 90}, WaitCase{"scaled_0_3s", &wait, 0.3f, 1.0f, 18},
                      WaitCase{"scaled_half_speed", &wait, 1.0f, 0.5f, 120},
                      WaitCase{"scaled_frozen", &wait, 0.1f, 0.0f, 0},
                      WaitCase{"real_runs_on_frozen", &waitReal, 1.0f, 0.0f, 60},
                      WaitCase{"real_at_half_speed", &waitReal, 1.0f, 0.5f, 60},
                      WaitCase{"zero_is_next_frame", &wait, 0.0f, 1.0f, 1}),
    [](const auto& info) { return std::string(info.param.name); });

Routine stepper(std::vector<std::string>& steps, const Clock& clock) {
    steps.push_back("start@" + std::to_string(clock.frameCount()));
    co_await nextFrame();
    steps.push_back("next@" + std::to_string(clock.frameCount()));
    co_await endOfFrame();
    steps.push_back("eof@" + std::to_string(clock.frameCount()));
    co_await endOfFrame();
    steps.push_back("eof@" + std::to_string(clock.frameCount()));
}

TEST_F(RoutineTest, StartRunsToTheFirstWaitThenOneStepPerWait) {
    host.startRoutine(stepper(steps, world->clock()));
    EXPECT_EQ(steps, (std::vector<std::string>{"start@0"}));
    frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"start@0", "next@1", "eof@1", "eof@2"}));
}

// Starts `stepper` from its update() once, in the frame given.
class StartsInUpdate : public Component {
public:
    std::uint64_t inFrame = 0;
    std::vector<std::string>* steps = nullptr;
    void update() override {
        if (world().clock().frameCount() == inFrame) startRoutine(stepper(*steps, world().clock()));
    }
};

TEST_F(RoutineTest, AOneFrameWaitBegunAnywhereInAFrameResumesInTheNext) {
    // Begun before the routines' pass of frame 3 (in an update), in it (by a routine
    // resumed there) or after it (end of frame): never in frame 3 itself.
    auto& starter = world->createEntity("Starter").addComponent<StartsInUpdate>();
    starter.inFrame = 3;
    starter.steps = &steps;
    std::vector<std::string> fromRoutine, fromEndOfFrame;
    auto later = [&](std::vector<std::string>& into, bool endOfFrameFirst) -> Routine {
        co_await wait(2.5f / 60);  // due in frame 3
        if (endOfFrameFirst) co_await endOfFrame();
        into.push_back("begins@" + std::to_string(frame()));
        co_await nextFrame();
        into.push_back("next@" + std::to_string(frame()));
    };
    host.startRoutine(later(fromRoutine, false));
    host.startRoutine(later(fromEndOfFrame, true));
    frames(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"start@3", "next@4", "eof@4", "eof@5"}));
    EXPECT_EQ(fromRoutine, (std::vector<std::string>{"begins@3", "next@4"}));
    EXPECT_EQ(fromEndOfFrame, (std::vector<std::string>{"begins@3", "next@4"}));
}

Routine child(std::vector<std::string>& steps, float s) {
    steps.push_back("child begins");
    co_await wait(s);
    steps.push_back("child ends");
}

Routine parent(Component& owner, std::vector<std::string>& steps) {
    steps.push_back("parent begins");
    co_await owner.startRoutine(child(steps, 0.5f));
    steps.push_back("parent resumes");
}

TEST_F(RoutineTest, AwaitingAStartedRoutineResumesWhenItEnds) {
    host.startRoutine(parent(host, steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"parent begins", "child begins"}));
    frames(29);
    EXPECT_EQ(steps.size(), 2u);
    frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent resumes"}));
}

TEST_F(RoutineTest, AwaitingAStoppedRoutineResumesTheWaiter) {
    Host& other = world->createEntity("Other").addComponent<Host>();
    RoutineHandle kid;
    auto waiter = [&]() -> Routine {
        kid = other.startRoutine(child(steps, 100.0f));
        co_await kid;
        steps.push_back("waiter resumes");
    };
    host.startRoutine(waiter());
    frames(2);
    other.stopAllRoutines();
    EXPECT_FALSE(kid.running());
    frames(1);
    EXPECT_EQ(steps.back(), "waiter resumes");
}

TEST_F(RoutineTest, RoutinesDueInOneFrameResumeInTheOrderTheirWaitsBegan) {
    auto tagged = [&](std::string name, float s) -> Routine {
        co_await wait(s);
        steps.push_back(name);
    };
    host.startRoutine(tagged("long-then-short", 0.5f));
    frames(1);  // now at 1/60: a wait of 0.5 - 1/60 comes due in the same frame as the first
    host.startRoutine(tagged("late starter", 0.5f - 1.0f / 60.0f));
    frames(40);
    EXPECT_EQ(steps, (std::vector<std::string>{"long-then-short", "late starter"}));
}

// Sleepers near their end and far from it, begun over several frames and more of them than
// the pool first has room for, so the pool and the timer queues grow while waits are
// pending: each resumes in the first frame whose clock reaches its end.
TEST_F(RoutineTest, ManyTimedWaitsNearAndFarEachResumeInTheFrameTheyEnd) {
    struct Sleeper {
        double end = 0;
        double resumedAt = -1;
    };
    std::vector<Sleeper> sleepers(900);
    auto sleep = [&](Sleeper& s, float seconds) -> Routine {
        co_await wait(seconds);
        s.resumedAt = world->clock().timeExact();
    };
    for (std::size_t i = 0; i < sleepers.size(); ++i) {
        if (i % 150 == 0) frames(7);
        const float seconds = 0.05f + static_cast<float>((i * 37) % 97) * 0.05f;  // 0.05 s to 4.85 s
        sleepers[i].end = world->clock().timeExact() + seconds;
        host.startRoutine(sleep(sleepers[i], seconds));
    }
    frames(60 * 6);
    const double frame = 1.0 / 60;
    for (std::size_t i = 0; i < sleepers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(sleepers[i].resumedAt, sleepers[i].end - 1e-4);
        EXPECT_LT(sleepers[i].resumedAt, sleepers[i].end + frame);
    }
}

// Timed and one-frame waits due in one frame: those begun first resume first, whichever
// kind they are, as a wait's own order promises.
TEST_F(RoutineTest, TimedAndOneFrameWaitsDueInOneFrameResumeInTheOrderTheyBegan) {
    auto tagged = [&](std::string name, WaitAwaiter w) -> Routine {
        co_await w;
        steps.push_back(name + "@" + std::to_string(frame()));
    };
    host.startRoutine(tagged("scaled from frame 0", wait(0.5f)));
    host.startRoutine(tagged("real from frame 0", waitReal(0.5f)));
    frames(29);  // one frame before both are due
    host.startRoutine(tagged("next frame", nextFrame()));
    host.startRoutine(tagged("scaled 1 frame", wait(1.0f / 60.0f)));
    host.startRoutine(tagged("next frame again", nextFrame()));
    host.startRoutine(tagged("real 1 frame", waitReal(1.0f / 60.0f)));
    frames(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"scaled from frame 0@30", "real from frame 0@30", "next frame@30",
                                               "scaled 1 frame@30", "next frame again@30", "real 1 frame@30"}));
}

// A routine that throws leaves by the one way every routine ends: its waiter resumes, its
// owner no longer holds it, and the log names the owner's entity and the exception.
struct ThrowCase {
    const char* name;
    bool afterAWait;  // else in the step that runs when it starts
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class ThrowingRoutine : public RoutineTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(ThrowingRoutine, EndsThroughTheOneEndPathAndTheLogNamesItsOwner) {
    Entity& squad = world->createEntity("Squad");
    Host& owner = world->createEntity("Sentry", &squad.transform()).addComponent<Host>();
    const bool afterAWait = GetParam().afterAWait;
    auto thrower = [&]() -> Routine {
        steps.push_back("thrower begins");
        if (afterAWait) co_await nextFrame();
        throw std::runtime_error("the rifle jammed");
    };
    RoutineHandle h;
    auto waiter = [&]() -> Routine {
        h = owner.startRoutine(thrower());
        co_await h;
        steps.push_back("waiter resumes");
    };
    host.startRoutine(waiter());
    frames(2);
    EXPECT_EQ(steps, (std::vector<std::string>{"thrower begins", "waiter resumes"}));
    EXPECT_FALSE(h.running());
    EXPECT_EQ(world->routines().liveCount(), 0u);
    EXPECT_EQ(logs->count("routine of Squad/Sentry ended by an exception: the rifle jammed"), 1u);
    owner.stopAllRoutines();  // its list holds nothing the ended routine left behind
    owner.startRoutine(child(steps, 0.1f));
    EXPECT_EQ(world->routines().liveCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routines, ThrowingRoutine,
                         ::testing::Values(ThrowCase{"AtItsStart", false}, ThrowCase{"AfterAWait", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, OwnerDisableAndDestroyEndItsRoutinesButNotItsDelayedCalls) {
    int ticks = 0, calls = 0;
    auto ticker = [&]() -> Routine {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    };
    host.startRoutine(ticker());
    host.invoke([&] { ++calls; }, 0.5f);
    frames(5);
    EXPECT_EQ(ticks, 5);
    host.setEnabled(false);
    frames(60);
    EXPECT_EQ(ticks, 5) << "disabling stops routines for good";
    EXPECT_EQ(calls, 1) << "a delayed call goes on while its owner is disabled";
    host.setEnabled(true);
    frames(5);
    EXPECT_EQ(ticks, 5) << "re-enabling does not bring a stopped routine back";

    host.startRoutine(ticker());
    host.invoke([&] { ++calls; }, 0.5f);
    world->destroy(host.entity());
    frames(60);
    EXPECT_EQ(calls, 1) << "destruction cancels delayed calls";
    EXPECT_EQ(world->routines().liveCount(), 0u);
}

TEST_F(RoutineTest, ARoutineThatStopsItsOwnerRunsOnToItsNextWaitOnly) {
    auto selfStopper = [&]() -> Routine {
        steps.push_back("before");
        host.stopAllRoutines();
        steps.push_back("after stop, same step");
        co_await nextFrame();
        steps.push_back("never");
    };
    host.startRoutine(selfStopper());
    frames(3);
    EXPECT_EQ(steps, (std::vector<std::string>{"before", "after stop, same step"}));
    EXPECT_EQ(world->routines().liveCount(), 0u);
}

TEST_F(RoutineTest, InactiveOwnerCannotStartARoutine) {
    host.entity().setActive(false);
    RoutineHandle h = host.startRoutine(child(steps, 1.0f));
    EXPECT_FALSE(h.running());
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(logs->contains("inactive"));
}

} // namespace
} // namespace sk

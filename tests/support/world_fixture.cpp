/*
 * Gives each test its own world with captured logs and moves it forward in equal steps.
 */
#include "tests/support/world_fixture.h"

#include <cmath>

namespace sk::testing {

WorldTest::WorldTest() : world(std::make_unique<World>()), logs(std::make_shared<CaptureSink>()) {
    world->log().addSink(logs);
}

WorldTest::~WorldTest() = default;

void WorldTest::frames(int n, float dt) {
    for (int i = 0; i < n; ++i) world->step(dt);
}

void WorldTest::seconds(float s, float dt) {
    // Rounded, since 0.1 / (1/60) may land just under 6 and truncation would then lose a frame.
    int n = static_cast<int>(std::lround(s / dt));
    frames(n, dt);
}

} // namespace sk::testing

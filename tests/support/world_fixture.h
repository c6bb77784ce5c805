#pragma once
// A world for tests: in-memory prefs, a capture sink on the log, fixed frames.

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/world.h"

namespace sk::testing {

class WorldTest : public ::testing::Test {
protected:
    WorldTest();
    ~WorldTest() override;

    // Steps n frames of dt real seconds each.
    void frames(int n, float dt = 1.0f / 60.0f);
    // Steps frames until `seconds` of real time have passed.
    void seconds(float s, float dt = 1.0f / 60.0f);

    std::unique_ptr<World> world;
    std::shared_ptr<CaptureSink> logs;
};

} // namespace sk::testing

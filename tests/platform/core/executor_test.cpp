// The main-thread executor: callbacks posted from other threads run on the main thread
// during the next frame update, in order, and never after their owner cancels.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class ExecutorTest : public testing::WorldTest {};

TEST_F(ExecutorTest, PostsFromAnotherThreadRunInOrderOnTheMainThreadNextFrame) {
    std::vector<int> seen;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> offMain{false};
    std::thread poster([&] {
        for (int i = 0; i < 100; ++i)
            world->executor().post([&, i] {
                if (std::this_thread::get_id() != mainThread) offMain = true;
                seen.push_back(i);
            });
    });
    poster.join();
    EXPECT_TRUE(seen.empty());
    frames(1);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

TEST_F(ExecutorTest, CancelledOwnerCallbacksNeverRun) {
    int ran = 0;
    world->executor().post([&] { ++ran; }, 7);
    world->executor().post([&] { world->executor().cancel(8); });
    world->executor().post([&] { ++ran; }, 8);  // cancelled by an earlier callback of the batch
    world->executor().post([&] { ++ran; }, 9);
    world->executor().cancel(7);
    frames(1);
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace sk

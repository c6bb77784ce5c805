// The log's boot lines: what was written before the first frame reaches a sink attached
// late, once; after the first frame a new sink sees only what comes next.

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace sk {
namespace {

std::vector<std::string> texts(const CaptureSink& sink) {
    std::vector<std::string> out;
    for (const LogLine& l : sink.lines()) out.push_back(l.text);
    return out;
}

TEST(LogTest, ABootLineReachesEverySinkAttachedBeforeTheFirstFrameOnce) {
    World world;
    auto early = std::make_shared<CaptureSink>();
    world.log().addSink(early);
    world.log().warning("store moved aside");
    auto late = std::make_shared<CaptureSink>();
    world.log().addSink(late);
    world.log().info("scene built");
    world.step(1.0f / 60.0f);
    world.log().info("first frame done");
    auto afterBoot = std::make_shared<CaptureSink>();
    world.log().addSink(afterBoot);
    world.log().info("second frame");

    using Lines = std::vector<std::string>;
    EXPECT_EQ(texts(*early), (Lines{"store moved aside", "scene built", "first frame done", "second frame"}));
    EXPECT_EQ(texts(*late), texts(*early));
    EXPECT_EQ(texts(*afterBoot), (Lines{"second frame"}));
    EXPECT_EQ(late->lines()[0].level, LogLevel::Warning);
}

}  // namespace
}  // namespace sk

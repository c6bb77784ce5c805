// The ad timeline of a long session: the last entries in full, every event counted.

#include <gtest/gtest.h>

#include <string>

#include "platform/ads/ad_timeline.h"

namespace sk::ads {
namespace {

// Entries come from the secondary network, so the filter on the primary one below must count 0.
AdTimelineEntry event(double time, AdKind kind, std::string placement, AdEvent what) {
    return {time, AdNetworkId::Secondary, kind, std::move(placement), what, ""};
}

TEST(AdTimeline, KeepsTheLastEntriesAndCountsEveryEventSinceTheLastClear) {
    AdTimeline timeline;
    // Over three times as many events as are kept, so most must be dropped in full and still be
    // counted.
    const std::size_t total = AdTimeline::kKept * 3 + 5;
    for (std::size_t i = 0; i < total; ++i)
        timeline.record(event(static_cast<double>(i), i % 2 ? AdKind::Rewarded : AdKind::Interstitial, "video",
                              i % 5 ? AdEvent::Load : AdEvent::Loaded));

    // in full: the last kKept, oldest first
    const auto kept = timeline.entries();
    ASSERT_EQ(kept.size(), AdTimeline::kKept);
    EXPECT_EQ(timeline.size(), AdTimeline::kKept);
    // Each time is its loop index, so the oldest entry kept must be the one with index total -
    // kKept.
    EXPECT_EQ(kept.front().time, static_cast<double>(total - AdTimeline::kKept));
    EXPECT_EQ(kept.back().time, static_cast<double>(total - 1));

    // counted: all of them, by what they were
    struct Case {
        AdFilter filter;
        std::size_t expected;
    };
    // Odd indices are Rewarded, which makes total / 2 of them. Multiples of 5 are Loaded and start
    // at index 0, so their number rounds up: with 11 events, indices 0, 5 and 10 give (11 + 4) / 5
    // = 3.
    const Case cases[] = {
        {{}, total},
        {{.kind = AdKind::Rewarded}, total / 2},
        {{.event = AdEvent::Loaded}, (total + 4) / 5},
        {{.placement = "video", .event = AdEvent::Load}, total - (total + 4) / 5},
        {{.network = AdNetworkId::Primary}, 0},
        {{.placement = "banner"}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(timeline.count(c.filter), c.expected);
    std::size_t visited = 0;
    timeline.forEachCount([&](const AdTimelineEntry& e, std::size_t n) {
        EXPECT_EQ(e.placement, "video");
        visited += n;
    });
    EXPECT_EQ(visited, total);

    timeline.clear();
    EXPECT_EQ(timeline.count({}), 0u);
    EXPECT_TRUE(timeline.entries().empty());
    // An empty placement leaves no gap in the words.
    timeline.record(event(1, AdKind::Banner, "", AdEvent::Show));
    EXPECT_EQ(timeline.words(), (std::vector<std::string>{"secondary banner show"}));
}

}  // namespace
}  // namespace sk::ads

#include "app/web/store_sync.h"

#include <gtest/gtest.h>

namespace sk::web {
namespace {

TEST(StoreSync, OneWriteBackAtATimeAndTheNoticeFollowsTheLastOutcome) {
    StoreSync sync;
    EXPECT_FALSE(sync.failing());
    ASSERT_TRUE(sync.request());   // a commit: it starts
    EXPECT_FALSE(sync.request());  // two more while it runs: one follows it
    EXPECT_FALSE(sync.request());
    EXPECT_TRUE(sync.finished(false));  // the browser refused: the follower starts at once
    EXPECT_TRUE(sync.failing());
    EXPECT_FALSE(sync.finished(false));  // refused again, and nothing more asked for
    EXPECT_TRUE(sync.failing());
    EXPECT_EQ(sync.written(), 0);

    ASSERT_TRUE(sync.request());  // the next commit, or the page going hidden
    EXPECT_FALSE(sync.finished(true));
    EXPECT_FALSE(sync.failing()) << "a write-back that succeeds has written everything: the notice goes";
    EXPECT_EQ(sync.written(), 1);
    EXPECT_TRUE(sync.request()) << "nothing runs now, so the next one starts";
}

}  // namespace
}  // namespace sk::web

/*
 * Checks how the cash-changed service passes its word on: each announce() calls the listeners in
 * the order they were added, skips one whose component is gone, and leaves one added during the
 * round for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/progress/cash.h"
#include "platform/core/entity.h"
#include "tests/support/world_fixture.h"

namespace {

// An empty component, there to give a listener a lifetime that ends with its entity.
struct Shows : sk::Component {};

class CashChangedTest : public sk::testing::WorldTest {
protected:
    game::CashChanged& cashChanged() { return world->service<game::CashChanged>(); }
    Shows& shows(const std::string& name) { return world->createEntity(name).addComponent<Shows>(); }
    std::vector<std::string> heard;
};

TEST_F(CashChangedTest, ListenersHearEachWordWhileTheyLive) {
    Shows& label = shows("Label");
    Shows& gone = shows("Gone");
    cashChanged().listen(label, [this] { heard.push_back("Label"); });
    cashChanged().listen(gone, [this] { heard.push_back("Gone"); });
    cashChanged().announce();
    EXPECT_EQ(heard, (std::vector<std::string>{"Label", "Gone"}));

    heard.clear();
    world->destroy(gone.entity());
    // One frame lets the destroy take effect before the next word goes out.
    frames(1);
    cashChanged().announce();
    EXPECT_EQ(heard, std::vector<std::string>{"Label"});
}

TEST_F(CashChangedTest, AListenerAddedWhileTheWordGoesRoundHearsTheNextOne) {
    Shows& first = shows("First");
    Shows& late = shows("Late");
    cashChanged().listen(first, [&] {
        heard.push_back("First");
        // The size check adds the late listener once, in the first round; otherwise the second
        // would add it again.
        if (heard.size() == 1) cashChanged().listen(late, [this] { heard.push_back("Late"); });
    });
    cashChanged().announce();
    EXPECT_EQ(heard, std::vector<std::string>{"First"});
    cashChanged().announce();
    EXPECT_EQ(heard, (std::vector<std::string>{"First", "First", "Late"}));
}

}  // namespace

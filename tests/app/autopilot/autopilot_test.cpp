// The autopilot on the whole road in small: splashes, menu, missions, end panels.

#include <gtest/gtest.h>

#include "app/autopilot/autopilot.h"
#include "game/flow/game_manager.h"
#include "game/flow/statics.h"
#include "platform/core/scene.h"
#include "platform/kit/player_controller.h"
#include "tests/app/autopilot/game_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace autotest;
using sk::app::Autopilot;
using sk::app::AutopilotPlan;

class AutopilotTest : public sk::testing::WorldTest {
protected:
    AutopilotTest() { game::resetFlowStatics(); }
    ~AutopilotTest() override { game::resetFlowStatics(); }

    void boot(const GameSpec& spec) {
        setUpGame(*world, spec);
        ASSERT_TRUE(world->scenes().loadNow(0));
    }
    // Plays until the autopilot is done, at most `limit` seconds of real time.
    void play(Autopilot& pilot, float limit, const std::function<void()>& eachFrame = {}) {
        for (int i = 0; i < static_cast<int>(limit * 60) && !pilot.finished(); ++i) {
            pilot.frame(*world);
            if (eachFrame) eachFrame();
            frames(1);
        }
    }
};

// Level 1 hides its two soldiers behind a long wall at the player's back: the autopilot
// has to turn, walk the nav path around the wall's end and shoot both.
GameSpec behindTheWall() {
    GameSpec spec;
    LevelSpec& l = spec.levels[1];
    l.startYaw = 0;
    l.enemies = {{-3, 0, -14}, {4, 0, -16}};
    l.walls = {{{-4, 1.5f, -8}, {24, 3, 1}}};
    return spec;
}

TEST_F(AutopilotTest, GoesFromTheFirstSplashThroughTheMenuAndWinsLevelOne) {
    boot(behindTheWall());
    Autopilot pilot;
    play(pilot, 90);
    ASSERT_TRUE(pilot.finished());
    EXPECT_EQ(pilot.problem(), "");
    ASSERT_EQ(pilot.missions().size(), 1u);
    const auto& m = pilot.missions()[0];
    EXPECT_EQ(m.level, 1);
    EXPECT_TRUE(m.won);
    EXPECT_EQ(m.kills, 2);
    EXPECT_GT(m.timeLeft, 60);
    EXPECT_LT(m.timeLeft, 119);
    EXPECT_EQ(m.missionCash, 100);
    EXPECT_EQ(m.totalCash, 100 + 100 * m.headshots);
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked2"), 1);
}

}  // namespace

// The autopilot on the whole road in small: splashes, menu, missions, end panels.

#include <gtest/gtest.h>

#include "app/autopilot/autopilot.h"
#include "game/flow/game_manager.h"
#include "game/progress/statics.h"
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
    AutopilotTest() { game::resetStatics(); }
    ~AutopilotTest() override { game::resetStatics(); }

    void boot(const GameLayout& layout) {
        setUpGame(*world, layout);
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
GameLayout behindTheWall() {
    GameLayout layout;
    LevelLayout& l = layout.levels[1];
    l.startYaw = 0;
    l.enemies = {{-3, 0, -14}, {4, 0, -16}};
    l.walls = {{{-4, 1.5f, -8}, {24, 3, 1}}};
    return layout;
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

TEST_F(AutopilotTest, TakesNextThroughTheMenuIntoTheFollowingModesLevel) {
    // level 10 won -> "Next" -> the menu reopens on mode 1's levels; level 11 is in mode 2
    world->prefs().setInt("LevelUnlocked10", 1);
    boot({});
    AutopilotPlan plan;
    plan.firstLevel = 10;
    plan.lastLevel = 11;
    Autopilot pilot(plan);
    play(pilot, 150);
    EXPECT_EQ(pilot.problem(), "");
    ASSERT_EQ(pilot.missions().size(), 2u);
    EXPECT_EQ(pilot.missions()[0].level, 10);
    EXPECT_EQ(pilot.missions()[1].level, 11);
    EXPECT_TRUE(pilot.missions()[0].won && pilot.missions()[1].won);
    EXPECT_EQ(pilot.missions()[1].totalCash, world->prefs().getInt("Cash"));
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked12"), 1);
}

TEST_F(AutopilotTest, GivesUpWithTheReasonWhenItCannotGoOn) {
    struct Case {
        const char* name;
        int level;
        GameLayout layout;
        std::size_t missions;
        std::string problem;
    };
    GameLayout tooShort;  // one second on the clock and the soldier out of reach behind walls
    LevelLayout& l = tooShort.levels[1];
    l.enemies = {{0, 0, 25}};
    l.walls = {{{0, 1.5f, 20}, {40, 3, 1}}};
    l.minutes = 0;
    l.seconds = 1;
    for (const Case& c : {Case{"locked", 5, {}, 0, "level 5 is locked"},
                          Case{"lost", 1, tooShort, 3, "level 1 lost 3 times"}}) {
        SCOPED_TRACE(c.name);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        boot(c.layout);
        AutopilotPlan plan;
        plan.firstLevel = plan.lastLevel = c.level;
        Autopilot pilot(plan);
        play(pilot, 120);
        EXPECT_TRUE(pilot.finished());
        EXPECT_EQ(pilot.problem(), c.problem);
        ASSERT_EQ(pilot.missions().size(), c.missions);
        for (const auto& m : pilot.missions()) EXPECT_FALSE(m.won);
    }
}

// Fights lost to careless play, each to be won on the first try. Two tough soldiers across
// an open square that come and fire hard from close by fall in time only to shots the
// crosshair really puts on the head or chest (the shipped pistol's sixty rounds hold little
// more than their hit points). A reinforcement, out of the mission's count,
// runs at the player's back while the counted soldier is a long walk off: it has to be
// turned on and shot.
TEST_F(AutopilotTest, WinsHardFightsOnTheFirstTry) {
    struct Case {
        const char* name;
        GameLayout layout;
    };
    GameLayout square;
    LevelLayout& sq = square.levels[1];
    sq.floor = 80;
    sq.enemies = {{-6, 0, 25}, {6, 0, 25}};
    sq.enemyHitPoints = 600;
    sq.enemyDamage = 12;
    GameLayout hunted;
    LevelLayout& hu = hunted.levels[1];
    hu.enemies = {{0, 0, 26}};
    hu.walls = {{{0, 1.5f, 20}, {40, 3, 1}}};
    hu.hunters = {{0, 0, -8}};
    hu.enemyDamage = 20;
    for (const Case& c : {Case{"square", square}, Case{"hunted", hunted}}) {
        SCOPED_TRACE(c.name);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        boot(c.layout);
        Autopilot pilot;
        play(pilot, 60);
        ASSERT_GE(pilot.missions().size(), 1u);
        EXPECT_TRUE(pilot.missions()[0].won);
    }
}

TEST_F(AutopilotTest, WalksToAHealthPickupWhenHurtAndNobodyIsInSight) {
    GameLayout layout;
    LevelLayout& l = layout.levels[1];
    l.enemies = {{0, 0, 26}};
    l.walls = {{{0, 1.5f, 20}, {40, 3, 1}}};
    l.pickups = {{"Health", {8, 0, -6}}};  // behind the start, off every way to the soldier
    boot(layout);
    Autopilot pilot;
    bool hurt = false;
    play(pilot, 60, [&] {
        auto* player = world->findObjectOfType<sk::PlayerController>();
        if (player && !hurt && world->clock().timeSinceLevelLoad() > 0.5f) {
            player->hitPoints = 30;  // what a soldier's burst would leave
            hurt = true;
        }
    });
    ASSERT_TRUE(hurt);
    EXPECT_EQ(world->countActiveWithTag("Health"), 0u);
    ASSERT_EQ(pilot.missions().size(), 1u);
    EXPECT_TRUE(pilot.missions()[0].won);
}

}  // namespace

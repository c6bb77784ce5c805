// The headless road from build index 0 to a running mission: both splash scenes, the
// menu, "Play", "M1", level "1", the loading panel, and the mission of level 1 under way.

#include <gtest/gtest.h>

#include <string>

#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/npc/ai.h"
#include "platform/core/scene.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/ui/button_press.h"
#include "platform/ui/text.h"
#include "tests/content/content_world.h"

namespace sk::testing {
namespace {

// Time limits in this test are simulated seconds cut into steps of this size, so a limit of 4
// allows about 120 steps.
constexpr float kFrame = 1.0f / 30.0f;

// Steps frames until the named scene is the active one, or the time runs out.
bool stepInto(World& world, const std::string& scene, float limit) {
    // The name is checked only after a step, so at least one frame runs even if the scene is
    // already active.
    for (float t = 0; t < limit; t += kFrame) {
        world.step(kFrame);
        if (world.scenes().activeName() == scene) return true;
    }
    return false;
}

void stepFor(World& world, float seconds) {
    // A span that is not a whole number of steps is rounded up to the next one.
    for (float t = 0; t < seconds; t += kFrame) world.step(kFrame);
}

TEST(Road, FromBuildIndexZeroThroughTheMenuToTheRunningMissionOfLevelOne) {
    ContentWorld cw = makeContentWorld();
    ASSERT_TRUE(cw.world);
    World& world = *cw.world;
    Status booted = app::bootGame(world);
    ASSERT_TRUE(booted) << booted.message();
    EXPECT_EQ(world.scenes().activeIndex(), 0);

    // Each stage is an ASSERT because the later lookups and presses mean nothing in the wrong
    // scene.
    ASSERT_TRUE(stepInto(world, "Loading Ads", 4)) << cw.errors();
    ASSERT_TRUE(stepInto(world, "Menu", 7)) << cw.errors();
    stepFor(world, 0.5f);

    // A frame runs after each press, so the next button is looked up once the panels have had a
    // frame to change.
    ASSERT_EQ(pressButton(world, "Menu_Function", "Play"), PressResult::Clicked);
    world.step(kFrame);
    ASSERT_EQ(pressButton(world, "Menu_Function", "M1"), PressResult::Clicked);
    world.step(kFrame);
    ASSERT_EQ(pressButton(world, "Level_Selection_Fun", "1"), PressResult::Clicked);
    world.step(kFrame);
    EXPECT_EQ(world.prefs().getInt("Level_No"), 1);
    EXPECT_EQ(pressButton(world, "Level_Selection_Fun", "2"), PressResult::NotFound) << "level panel still shown";

    ASSERT_TRUE(stepInto(world, "Obstacle Course Test", 6.5f)) << cw.errors();
    auto* gm = world.findObjectOfType<game::GameManager>();
    ASSERT_NE(gm, nullptr);
    ASSERT_TRUE(gm->Levels[0] && gm->env[0]);
    EXPECT_TRUE(gm->Levels[0]->activeInHierarchy());
    EXPECT_TRUE(gm->env[0]->activeInHierarchy());
    // Index 0 holds level 1. activeSelf reads the object's own flag, so a level hidden only by an
    // inactive parent would still fail here.
    for (int i = 1; i < 40; ++i) EXPECT_FALSE(gm->Levels[static_cast<std::size_t>(i)]->activeSelf()) << i;

    // 2.5 s less the 1.5 s delay leaves about 1 s counted down. If the level allows 150 s, the
    // time left must lie between 148.5 and 150.
    stepFor(world, 2.5f);  // the countdown starts 1.5 s in
    EXPECT_TRUE(game::GameManager::m_startTimer);
    const float full = static_cast<float>(gm->min[0] * 60 + gm->sec[0]);
    EXPECT_GT(gm->m_leftTime, full - 1.5f);
    EXPECT_LT(gm->m_leftTime, full);
    ASSERT_TRUE(gm->tim);
    EXPECT_NE(gm->tim->text, "0 0 : 0 0");
    EXPECT_EQ(game::GameManager::enemiesleft, gm->KillCount[0]);
    EXPECT_FALSE(gm->Win_Panel->activeSelf());
    EXPECT_FALSE(gm->Failed_Panel->activeSelf());

    int soldiers = 0;
    for (game::AI* ai : world.findObjectsOfType<game::AI>()) {
        ++soldiers;
        ASSERT_TRUE(ai->agent) << ai->entity().path();
        EXPECT_TRUE(ai->agent->isOnNavMesh()) << ai->entity().path();
        EXPECT_GT(ai->spawnTime, 0) << ai->entity().path() << " never got through its start-up";
    }
    // There may be more soldiers than kills required, but never fewer.
    EXPECT_GE(soldiers, gm->KillCount[0]);
    EXPECT_FALSE(cw.logs->contains("can't find Navmesh"));
    EXPECT_EQ(cw.errors(), "") << "the road logs no misuse of scene data";
}

}  // namespace
}  // namespace sk::testing


// Start-up: what the enable sets, the spawn-chance roll, a soldier off the mesh, hunters,
// a restart by re-enabling, and the moving animation that follows the real pace.

#include <gtest/gtest.h>

#include "game/npc/npc_attack.h"
#include "platform/core/field_codecs.h"
#include "platform/core/world.h"
#include "platform/kit/npc_registry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Startup : public NpcLevel {};

TEST_F(Startup, TheEnableArmsTheSightMaskAndTheJokeClockThatTheDefaultsLeaveEmpty) {
    nlohmann::json before;
    Soldier s = soldier("Sentry", 1, vec3(0, 0, 5), 0, [&](game::AI& ai) {
        ai.jokeFx = clip("Joke", 4);
        ai.searchMask = LayerMask::nothing();  // the code's default; the shipped soldier sets the armed one
        before["searchMask"] = readField(ai, "searchMask", world->types()).value();
        before["jokePlaying"] = readField(ai, "jokePlaying", world->types()).value();
        before["attackTime"] = readField(ai, "attackTime", world->types()).value();
    });
    EXPECT_EQ(before["searchMask"], 0);
    EXPECT_EQ(before["jokePlaying"], 0);
    EXPECT_EQ(before["attackTime"], -16);

    EXPECT_EQ(s.field("searchMask"), 1059841);
    EXPECT_EQ(s.field("jokePlaying"), -8);
    EXPECT_EQ(s.field("attackRangeAmt"), 30);
    EXPECT_NE(s.ai->vocalFx.get(), s.ai->footstepsFx.get());
    EXPECT_EQ(s.ai->playerObj.get(), player);
    EXPECT_NE(s.ai->PlayerWeaponsComponent.get(), nullptr) << "found through the player controller's weapons";
}

TEST_F(Startup, TheSpawnChanceRollTakesARemovedSoldierOutOfTheRegistryAtOnce) {
    struct Case {
        float chance;
        bool stays;
    };
    for (Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.chance);
        registry->Npcs.clear();
        Soldier s = soldier("Maybe", 2, vec3(5, 0, 5), 0, [&](game::AI& ai) { ai.randomSpawnChance = c.chance; });
        Ref<Entity> e = s.entity;
        frames(1);
        // A removed soldier must not linger as an empty entry either.
        EXPECT_EQ(registry->Npcs.size(), c.stays ? 1u : 0u);
        EXPECT_EQ(bool(e), c.stays);
        if (e) world->destroy(*e);
        frames(1);
    }
}

TEST_F(Startup, ASoldierOffTheMeshSaysSoOnceAndNeverActs) {
    placePlayer(vec3(25, 0, 0));
    Soldier s = soldier("Lost", 2, vec3(36, 0, 0), -90);
    seconds(4);
    EXPECT_EQ(logs->count("<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
                          "reposition NPC closer to navmesh."),
              1u);
    EXPECT_EQ(s.position(), vec3(36, 0, 0));
    EXPECT_FALSE(s.ai->targetVisible);
    EXPECT_EQ(s.attack->shotsFired, 0);
}

TEST_F(Startup, AHunterTurnsHostileAndRunsAtThePlayerForGood) {
    placePlayer(vec3(0, 0, 25));
    Soldier s = soldier("Hunter", 1, vec3(0, 0, -25), 0, [](game::AI& ai) { ai.huntPlayer = true; });
    frames(3);
    EXPECT_EQ(s.ai->factionNum, 1) << "nothing changes before 0.1 s";
    seconds(0.12f);
    EXPECT_EQ(s.ai->factionNum, 2);
    EXPECT_EQ(s.ai->attackRange, 2048);
    EXPECT_EQ(s.ai->attackRangeAmt, 30) << "the range of the enable stays";
    EXPECT_EQ(s.ai->target.get(), &player->transform());
    EXPECT_TRUE(s.nav->hasPath());
    EXPECT_EQ(s.animState(), 2);

    // 50 units off, well beyond any range: a hunter still never lets go.
    float start = distance(s.position(), player->transform().position());
    seconds(3);
    EXPECT_EQ(s.ai->target.get(), &player->transform());
    EXPECT_LT(distance(s.position(), player->transform().position()), start - 10);
}

TEST_F(Startup, ReEnablingMidShotRestartsTheStartUpAndTheSoldierFightsOn) {
    placePlayer(vec3(0, 0, 8));
    Soldier s = soldier("Sentry", 2, vec3(0), 0);
    ASSERT_TRUE(runUntil([&] { return !s.ai->attackFinished; }, 5));
    float firstStart = s.ai->spawnTime;
    int shots = s.attack->shotsFired;

    s.ai->setEnabled(false);
    frames(1);
    s.ai->setEnabled(true);
    EXPECT_TRUE(s.ai->attackFinished) << "the cycle ended with the routines";
    ASSERT_TRUE(runUntil([&] { return s.ai->spawnTime > firstStart; }, 1));
    EXPECT_TRUE(runUntil([&] { return s.attack->shotsFired > shots + 1; }, 5));
}

// Sent running, a soldier shows the run only while its nav agent really goes that fast: held
// up on the way (here its agent held to a slower pace) it walks or stands, though the order
// and the path still stand.
TEST_F(Startup, TheMovingAnimationFollowsTheSoldiersRealPace) {
    struct Case {
        float pace;
        int shown;
    };
    for (const Case& c : {Case{6, 2}, Case{1, 1}, Case{0, 0}}) {
        SCOPED_TRACE(c.pace);
        freshLevel();
        placePlayer(vec3(0, 0, -25));
        Soldier s = soldier("Runner", 1, vec3(-20, 0, 10), 0);
        seconds(0.5f);
        s.ai->GoToPosition(vec3(20, 0, 10), true);
        seconds(0.5f);
        ASSERT_EQ(s.animState(), 2) << "runs to the point";
        for (int i = 0; i < 30; ++i) {  // the watch's steps give the run pace back each time
            s.nav->speed = c.pace;
            frames(1);
        }
        EXPECT_TRUE(s.nav->hasPath());
        EXPECT_EQ(s.animState(), c.shown);
    }
}

}  // namespace
}  // namespace npctest

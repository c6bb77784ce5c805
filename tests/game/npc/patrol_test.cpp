// Watch and patrol: the route back and forth, one-waypoint and once-only routes, a spawned
// soldier's run-in, reinforcements from a spawner, the range after a hit, a watch that
// overrides the route, and the end of a patrol at an ordered point.

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/waypoint_group.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Patrolling : public NpcLevel {
protected:
    // Indices of the waypoints headed for, in the order they were picked.
    std::vector<int> visits(const Soldier& s, const WaypointGroup& r, std::size_t count, float limit) {
        std::vector<int> seen;
        runUntil(
            [&] {
                int i = r.indexOf(s.ai->curWayPoint.get());
                if (i >= 0 && (seen.empty() || seen.back() != i)) seen.push_back(i);
                return seen.size() >= count;
            },
            limit);
        return seen;
    }
};

TEST_F(Patrolling, AFourWaypointRouteIsWalkedBackAndForth) {
    placePlayer(vec3(0, 0, -25));
    WaypointGroup& r = route({{-12, 0, 10}, {-4, 0, 10}, {4, 0, 10}, {12, 0, 10}});
    Soldier s = soldier("Guard", 1, vec3(-12, 0, 3), 0, [&](game::AI& ai) {
        ai.waypointGroup = &r;
        ai.walkSpeed = 3;
        ai.runSpeed = 6;
    });
    EXPECT_EQ(visits(s, r, 8, 60), (std::vector<int>{0, 1, 2, 3, 2, 1, 0, 1}));
    EXPECT_EQ(s.animState(), 1) << "walks its rounds";
    EXPECT_FLOAT_EQ(s.nav->speed, 3);
}

TEST_F(Patrolling, ARouteEndsInAWatchAtItsOnlyWaypointOrAtTheLastOneWhenWalkedOnce) {
    struct Case {
        std::vector<vec3> points;
        bool once;
        std::vector<int> visited;
    };
    for (const Case& c : {Case{{{8, 0, 8}}, false, {0}},
                          Case{{{-8, 0, 8}, {0, 0, 8}, {8, 0, 8}}, true, {0, 1, 2}}}) {
        SCOPED_TRACE(c.points.size());
        freshLevel();
        placePlayer(vec3(0, 0, -25));
        WaypointGroup& r = route(c.points);
        Soldier s = soldier("Guard", 1, vec3(-8, 0, 0), 0, [&](game::AI& ai) {
            ai.waypointGroup = &r;
            ai.patrolOnce = c.once;
            ai.walkSpeed = 3;
        });
        EXPECT_EQ(visits(s, r, c.visited.size() + 1, 20), c.visited);
        vec3 home = c.points.back();
        EXPECT_EQ(s.ai->startPosition, home);
        seconds(3);
        EXPECT_LT(distance(s.position(), home), 2.5f);
        EXPECT_EQ(s.animState(), 0);
        EXPECT_EQ(r.indexOf(s.ai->curWayPoint.get()), int(c.points.size()) - 1) << "no waypoint after the watch began";
    }
}

TEST_F(Patrolling, ASpawnedSoldierRunsToItsFirstWaypointAndWalksFromThere) {
    placePlayer(vec3(0, 0, -25));
    WaypointGroup& r = route({{-10, 0, 10}, {10, 0, 10}});
    // As a spawner leaves it: spawned before its first enable, walkOnPatrol off, start-up by hand.
    Soldier s = soldier("Recruit", 1, vec3(-10, 0, -10), 0, [&](game::AI& ai) {
        ai.spawned = true;
        ai.walkOnPatrol = false;
        ai.waypointGroup = &r;
        ai.walkSpeed = 2;
    });
    s.ai->startRoutine(s.ai->SpawnNPC());
    seconds(1);
    EXPECT_EQ(s.animState(), 2);
    EXPECT_FLOAT_EQ(s.nav->speed, 6);
    ASSERT_TRUE(runUntil([&] { return s.ai->walkOnPatrol; }, 10));
    EXPECT_LT(distance(s.position(), vec3(-10, 0, 10)), 2.5f);
    seconds(1);
    EXPECT_EQ(s.animState(), 1);
    EXPECT_FLOAT_EQ(s.nav->speed, 2);
}

// Reinforcements as a level's spawner sends them: each runs to the first waypoint and walks
// the route from there on (none is held at its first waypoint by the spawner's order), and
// no two start on one spot or share a spot by the route's points.
TEST_F(Patrolling, ReinforcementsWalkTheirRouteFromTheirArrivalOnEachOnItsOwnSpot) {
    placePlayer(vec3(0, 0, -25));
    WaypointGroup& r = route({{-12, 0, 12}, {12, 0, 12}, {12, 0, 20}});
    Entity& at = world->createEntity("Spawner");
    at.transform().setPosition(vec3(0, 0, 0));
    NpcSpawner& spawner = at.addComponent<NpcSpawner>();
    spawner.waypointGroup = &r;
    spawner.maxActive = 2;
    spawner.totalToSpawn = 2;
    spawner.firstSpawnDelay = 0.5f;
    spawner.spawnInterval = 0.5f;  // the second comes while the first still stands there
    int made = 0;
    std::vector<Soldier> sent;
    spawner.npcPrefab = [&](World&, vec3 feet, quat) -> Entity* {
        sent.push_back(soldier("Reinforcement " + std::to_string(++made), 2, feet, 0, [](game::AI& ai) {
            ai.spawned = true;  // as the reinforcement prefab has it
            ai.walkSpeed = 2;
        }));
        return sent.back().entity;
    };
    seconds(1.2f);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GE(distance(sent[0].ai->startPosition, sent[1].ai->startPosition), spawner.spacing - 1e-4f)
        << "their spots by the first waypoint";

    std::vector<std::vector<int>> seen(2);
    runUntil(
        [&] {
            for (std::size_t k = 0; k < 2; ++k) {
                int i = r.indexOf(sent[k].ai->curWayPoint.get());
                if (i >= 0 && (seen[k].empty() || seen[k].back() != i)) seen[k].push_back(i);
            }
            return seen[0].size() >= 4 && seen[1].size() >= 4;
        },
        60);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GE(seen[k].size(), 4u);
        EXPECT_EQ(std::vector<int>(seen[k].begin(), seen[k].begin() + 4), (std::vector<int>{0, 1, 2, 1}));
        EXPECT_FALSE(sent[k].ai->orderedMove) << "no standing order holds it";
        EXPECT_TRUE(sent[k].ai->walkOnPatrol);
        EXPECT_EQ(sent[k].animState(), 1) << "walks its rounds";
    }
    EXPECT_GE(distance(sent[0].ai->routeOffset, sent[1].ai->routeOffset), spawner.spacing - 1e-4f);
}

TEST_F(Patrolling, AHitWidensTheRangeSixFoldForSixSeconds) {
    placePlayer(vec3(28, 0, 28));
    Soldier s = soldier("Sentry", 2, vec3(-28, 0, -28), 0, [](game::AI& ai) { ai.attackRange = 10; });
    seconds(2);
    EXPECT_EQ(s.ai->attackRangeAmt, 10);
    hurt(s, 1, nullptr, false);
    seconds(0.5f);
    EXPECT_EQ(s.ai->attackRangeAmt, 60);
    seconds(5);
    EXPECT_EQ(s.ai->attackRangeAmt, 60);
    seconds(1);
    EXPECT_EQ(s.ai->attackRangeAmt, 10);
}

TEST_F(Patrolling, StandWatchKeepsASoldierWithARouteAtItsStartPosition) {
    placePlayer(vec3(0, 0, -25));
    WaypointGroup& r = route({{-10, 0, 10}, {10, 0, 10}});
    Soldier s = soldier("Guard", 1, vec3(0, 0, 2), 0, [&](game::AI& ai) {
        ai.waypointGroup = &r;
        ai.standWatch = true;
    });
    seconds(4);
    EXPECT_FALSE(s.ai->curWayPoint);
    EXPECT_EQ(s.ai->startPosition, vec3(0, 0, 2));
    EXPECT_LT(distance(s.position(), vec3(0, 0, 2)), 0.5f);
    EXPECT_EQ(s.animState(), 0);
}

TEST_F(Patrolling, AnOrderedMoveWhileNotFollowingEndsThePatrolInAWatchAtTheOrderedPoint) {
    placePlayer(vec3(0, 0, -25));
    WaypointGroup& r = route({{-12, 0, 10}, {12, 0, 10}});
    Soldier s = soldier("Guard", 1, vec3(-12, 0, 8), 0, [&](game::AI& ai) {
        ai.waypointGroup = &r;
        ai.walkSpeed = 3;
    });
    ASSERT_TRUE(runUntil([&] { return r.indexOf(s.ai->curWayPoint.get()) == 1; }, 6)) << "on its round";
    const vec3 point(0, 0, -8);
    s.ai->GoToPosition(point, true);
    seconds(1);
    EXPECT_EQ(s.animState(), 2) << "runs to the point";
    ASSERT_TRUE(runUntil([&] { return distance(s.position(), point) < 2.5f && s.animState() == 0; }, 8));

    // A walk-there order to the same point: a patrol would take up its round again, a watch stays.
    s.ai->GoToPosition(point, false);
    seconds(4);
    EXPECT_LT(distance(s.position(), point), 2.5f);
    EXPECT_EQ(s.animState(), 0);
}

}  // namespace
}  // namespace npctest

#include <gtest/gtest.h>

#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/waypoint_group.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

class Spawner : public KitTest {
protected:
    void SetUp() override {
        makeRegistry();
        rig = makePlayer(vec3(20, 0, 20));
        Entity& route = world->createEntity("Route");
        for (int i = 0; i < 3; ++i) {
            Entity& wp = world->createEntity("Waypoint" + std::to_string(i), &route.transform());
            wp.transform().setPosition(vec3(float(i) * 10, 0, 5));
        }
        group = &route.addComponent<WaypointGroup>();
        Entity& e = world->createEntity("Spawner");
        e.transform().setPosition(vec3(-5, 0, 0));
        spawner = &e.addComponent<NpcSpawner>();
        spawner->waypointGroup = group;
        spawner->npcPrefab = [this](World&, vec3 p, quat r) -> Entity* {
            Soldier s = makeSoldier("Spawned" + std::to_string(++made), 2, p);
            s.entity->transform().setRotation(r);
            return s.entity;
        };
    }

    PlayerRig rig;
    WaypointGroup* group = nullptr;
    NpcSpawner* spawner = nullptr;
    int made = 0;
};

// A route soldier gets no move order: a standing one would hold it at one spot for good,
// while its own start-up runs it to its first waypoint and walks the route from there.
TEST_F(Spawner, ASoldierGetsItsSettingsBeforeItsFirstEnableAndNoOrderThatWouldPinIt) {
    spawner->firstWaypoint = 1;
    TestAgent* a = static_cast<TestAgent*>(spawner->spawnOne());
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->spawnedAtFirstEnable);
    EXPECT_EQ(a->NPCSpawnerComponent.get(), spawner);
    EXPECT_EQ(a->waypointGroup.get(), group);
    EXPECT_FALSE(a->walkOnPatrol);
    EXPECT_FALSE(a->standWatch);
    EXPECT_FALSE(a->huntPlayer);
    EXPECT_EQ(a->spawnRuns, 1);
    EXPECT_TRUE(a->orders.empty());
    EXPECT_EQ(a->transform().position(), vec3(-5, 0, 0));
    EXPECT_EQ(a->routeOffset, vec3(0));
}

TEST_F(Spawner, HuntersRunAtThePlayerAndAMissingWaypointLeavesTheSoldierAtTheSpawner) {
    spawner->huntPlayer = true;
    TestAgent* hunter = static_cast<TestAgent*>(spawner->spawnOne());
    ASSERT_NE(hunter, nullptr);
    EXPECT_TRUE(hunter->huntPlayer);
    ASSERT_EQ(hunter->orders.size(), 1u);
    EXPECT_EQ(hunter->orders[0].position, rig.player->transform().position());
    EXPECT_TRUE(hunter->orders[0].run);

    hunter->entity().setActive(false);  // out of the way of the next one
    spawner->huntPlayer = false;
    spawner->firstWaypoint = 3;  // one past the end of the route
    TestAgent* lost = static_cast<TestAgent*>(spawner->spawnOne());
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->orders.empty());
    EXPECT_EQ(lost->transform().position(), vec3(-5, 0, 0));
}

// Soldiers that come while the earlier ones still stand by the spawner start around it,
// each `spacing` from every other, and each takes a lane of its own along the route.
TEST_F(Spawner, SoldiersStartApartAndWalkTheRouteOnLanesOfTheirOwn) {
    std::vector<NpcAgent*> made;
    for (int i = 0; i < 4; ++i) made.push_back(spawner->spawnOne());
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = i + 1; j < made.size(); ++j) {
            EXPECT_GE(distance(made[i]->transform().position(), made[j]->transform().position()),
                      spawner->spacing - 1e-4f)
                << i << " and " << j;
            EXPECT_GE(distance(made[i]->routeOffset, made[j]->routeOffset), spawner->spacing - 1e-4f);
        }
    EXPECT_EQ(made[0]->transform().position(), vec3(-5, 0, 0)) << "the first stands at the spawner itself";

    // a lane is free again once its soldier is gone
    vec3 lane = made[1]->routeOffset;
    world->destroy(made[1]->entity());
    frames(1);
    EXPECT_EQ(spawner->spawnOne()->routeOffset, lane);
}

TEST_F(Spawner, KeepsAtMostMaxActiveAliveAndRefillsAfterADeath) {
    spawner->maxActive = 2;
    spawner->totalToSpawn = 3;
    spawner->spawnInterval = 1;
    spawner->firstSpawnDelay = 0;
    seconds(5);
    EXPECT_EQ(spawner->spawnedCount, 2);
    ASSERT_EQ(spawner->activeCount(), 2);

    Damage kill;
    kill.amount = 1000;
    spawner->spawnedNpcs[0]->getComponent<DamageReceiver>()->applyDamage(kill);
    EXPECT_EQ(spawner->activeCount(), 1);
    seconds(3);
    EXPECT_EQ(spawner->spawnedCount, 3);
    EXPECT_EQ(spawner->activeCount(), 2);
    seconds(3);
    EXPECT_EQ(spawner->spawnedCount, 3);  // its total is reached
}

TEST_F(Spawner, APrefabWithoutASoldierIsLoggedAndLeavesNothing) {
    spawner->npcPrefab = [](World& w, vec3, quat) { return &w.createEntity("Crate"); };
    EXPECT_EQ(spawner->spawnOne(), nullptr);
    EXPECT_EQ(world->find("Crate"), nullptr);
    EXPECT_TRUE(logs->contains("the prefab gave no soldier agent"));
}

}  // namespace
}  // namespace sk::testing

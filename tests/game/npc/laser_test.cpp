// The laser pointer and the published attack unit.

#include <gtest/gtest.h>

#include "game/npc/laser_pointer.h"
#include "game/npc/npc_attack.h"
#include "platform/core/world.h"
#include "platform/physics/colliders.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Laser : public NpcLevel {
protected:
    game::LaserPointer& pointer(vec3 at, float length = 100000) {
        Entity& e = world->createEntity("Laser");
        e.transform().setPosition(at);
        auto& l = e.addComponent<game::LaserPointer>();
        l.Length = length;
        dot = &world->createEntity("Dot");
        dot->transform().setPosition(vec3(-50, 5, -50));
        l.PointerObject = dot;
        return l;
    }
    Entity* dot = nullptr;
};

TEST_F(Laser, TheDotMarksWhatTheRayMeetsAndAnEnemysBodySetsOffThePublishedUnit) {
    struct Case {
        const char* what;
        float length;
        bool moves;
        bool fires;
    };
    for (Case c : {Case{"nothing", 100000, false, false}, Case{"wall", 100000, true, false},
                   Case{"enemy", 100000, true, true}, Case{"enemy out of reach", 10, false, false}}) {
        SCOPED_TRACE(c.what);
        freshLevel();
        placePlayer(vec3(20, 0, -20));
        Soldier unit = soldier("Shooter", 1, vec3(-20, 0, -20), 0);  // its unit is the published one
        float hitZ = 0;
        if (c.what == std::string("wall")) {
            wall(vec3(0, 1.5f, 12), vec3(4, 3, 0.4f));
            hitZ = 11.8f;
        } else if (c.what != std::string("nothing")) {
            Soldier enemy = soldier("Enemy", 2, vec3(0, 0, 12), 180);
            hitZ = 12 - 0.16f;  // the front of the shipped soldier's torso, 0.32 deep
            enemy.ai->setEnabled(false);  // a target board: it must not shoot back
        }
        pointer(vec3(0, 1, 0), c.length);
        frames(2);
        ASSERT_EQ(game::NPCAttack::kk.get(), unit.attack);
        int before = unit.attack->shotsFired;
        seconds(2);
        if (c.moves) {
            EXPECT_NEAR(dot->transform().position().z, hitZ - 0.2f, 0.01f);
            EXPECT_NEAR(glm::dot(dot->transform().forward(), vec3(0, 0, -1)), 1, 1e-4f) << "faces back along the ray";
        } else {
            EXPECT_EQ(dot->transform().position(), vec3(-50, 5, -50));
        }
        int bursts = unit.attack->shotsFired - before;
        if (c.fires) {
            // Held on the enemy for 2 s: a burst every 0.6 s, the unit's own interval, not one per
            // frame. Each is its opening shot alone, as the unit's soldier has no target to go on at.
            EXPECT_GE(bursts, 3);
            EXPECT_LE(bursts, 4);
        } else {
            EXPECT_EQ(bursts, 0);
        }
    }
}

TEST_F(Laser, HeldOnAnEnemyAfterThePublishedUnitsSoldierDiedItFiresNothingAndLogsNothing) {
    placePlayer(vec3(20, 0, -20));
    Soldier unit = soldier("Shooter", 1, vec3(-20, 0, -20), 0);
    Soldier enemy = soldier("Enemy", 2, vec3(0, 0, 12), 180);
    enemy.ai->setEnabled(false);
    frames(2);
    hurt(unit, 1000, nullptr, false);  // no corpse: the body is switched off, not destroyed
    frames(1);
    ASSERT_EQ(game::NPCAttack::kk.get(), unit.attack);
    logs->clear();
    pointer(vec3(0, 1, 0));
    seconds(2);
    EXPECT_EQ(logs->count("routine not started"), 0u);
    EXPECT_EQ(unit.attack->shotsFired, 0);
}

TEST_F(Laser, TheFirstUnitEnabledStaysPublishedUntilItIsDestroyed) {
    Entity& a = world->createEntity("A");
    auto& first = a.addComponent<game::NPCAttack>();
    Entity& b = world->createEntity("B");
    b.addComponent<game::NPCAttack>();
    EXPECT_EQ(game::NPCAttack::kk.get(), &first);
    world->destroy(a);
    frames(1);
    EXPECT_FALSE(game::NPCAttack::kk);
    Entity& c = world->createEntity("C");
    auto& third = c.addComponent<game::NPCAttack>();
    EXPECT_EQ(game::NPCAttack::kk.get(), &third);
}

}  // namespace
}  // namespace npctest

// A unit that something outside its soldier keeps calling (a pointing device fires the
// one unit published for the whole process) outlives the soldier that carried it.

#include <gtest/gtest.h>

#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_attack.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

class PublishedAttack : public KitTest {};

TEST_F(PublishedAttack, FiringTheUnitOfASoldierSwitchedOffAtDeathDoesNothingAndLogsNothing) {
    makeFloor();
    makeRegistry();
    PlayerRig rig = makePlayer(vec3(0, 0, 10));
    Soldier s = makeSoldier("Shooter", 2, vec3(0));  // no corpse: its body is switched off at death
    s.agent->target = &rig.player->transform();
    frames(2);
    Damage kill;
    kill.amount = 1000;
    s.receiver->applyDamage(kill);
    frames(1);
    ASSERT_FALSE(s.entity->activeSelf());
    const float lastBurst = s.attack->lastBurstTime;
    logs->clear();

    for (int frame = 0; frame < 60; ++frame) {
        s.attack->fire();
        frames(1);
    }
    EXPECT_EQ(logs->count("routine not started"), 0u);
    EXPECT_EQ(s.attack->lastBurstTime, lastBurst);
    EXPECT_EQ(s.attack->shotsFired, 0);
}

}  // namespace
}  // namespace sk::testing

/*
 * Checks how a soldier's attack unit fires: the pace and length of a burst, the magazine and
 * reload, what ends a burst early and what the shots hit. The fixture swaps the shooter's unit for
 * one that notes the clock at each shot and then passes the shot on to the real code. A test sets
 * the unit's numbers, calls fire, which sends the first shot at once, and lets the world run for
 * the rest.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_controller.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

// Notes when each shot leaves.
class CountingAttack : public NpcAttack {
public:
    std::vector<float> shotTimes;
    std::vector<float>* outliving = nullptr;  // for tests in which the unit is destroyed

protected:
    void shoot(NpcAgent& agent) override {
        shotTimes.push_back(world().clock().time());
        if (outliving) outliving->push_back(world().clock().time());
        NpcAttack::shoot(agent);
    }
};

class Attack : public KitTest {
protected:
    void SetUp() override {
        makeFloor();
        makeRegistry();
        rig = makePlayer(vec3(0, 0, 10));
        shooter = makeSoldier("Shooter", 2, vec3(0));
        // The soldier must carry one unit only, the counting one. From here on shooter.attack
        // refers to a destroyed component, so tests go through unit.
        world->destroy(*shooter.attack);
        unit = &shooter.entity->addComponent<CountingAttack>();
        unit->inaccuracy = 0;
        aimAtPlayer();
        frames(2);
    }
    void aimAtPlayer() {
        shooter.agent->target = &rig.player->transform();
        // The aim point is kept apart from the target, so a test that picks another target has to
        // set both.
        shooter.agent->lastVisibleTargetPosition = rig.player->transform().position() + vec3(0, 0.5f, 0);
    }

    PlayerRig rig;
    Soldier shooter;
    CountingAttack* unit = nullptr;
};

TEST_F(Attack, ABurstFiresItsShotsAtTheFireRateAndEachHitsTheTarget) {
    unit->burstShots = 3;
    unit->randomExtraShots = 0;
    unit->fireRate = 0.1f;
    unit->damage = 8;
    float t0 = world->clock().time();
    unit->fire();
    ASSERT_EQ(unit->shotTimes.size(), 1u);  // the first at once
    seconds(1);
    ASSERT_EQ(unit->shotTimes.size(), 3u);
    // Shots leave on frames, not at exact times, so each may be off by up to a frame and a half at
    // 60 frames a second.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(unit->shotTimes[i], t0 + 0.1f * float(i), 1.5f / 60) << i;
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, 100 - 3 * 8);
}

TEST_F(Attack, TheRandomExtraAddsZeroToItsMaximumShots) {
    unit->burstShots = 2;
    unit->randomExtraShots = 3;
    // Forty bursts of at most 5 shots use 200 rounds, so no reload can cut a burst short and spoil
    // the sizes.
    unit->bulletsPerClip = unit->bulletsLeft = 1000;
    std::set<std::size_t> sizes;
    for (int burst = 0; burst < 40; ++burst) {
        std::size_t before = unit->shotTimes.size();
        unit->fire();
        seconds(1);
        sizes.insert(unit->shotTimes.size() - before);
    }
    // Sizes run from 2 + 0 to 2 + 3, both ends included. If the four are equally likely, 40 bursts
    // miss one of them about 4 times in 100,000.
    EXPECT_EQ(sizes, (std::set<std::size_t>{2, 3, 4, 5}));
}

TEST_F(Attack, NothingFiresWhileReloadingOrWithinTheFireInterval) {
    unit->burstShots = 6;
    unit->randomExtraShots = 0;
    unit->bulletsPerClip = unit->bulletsLeft = 4;
    unit->fireInterval = 0.5f;
    unit->reloadTime = 2;
    unit->fire();
    unit->fire();  // within the interval
    seconds(1);
    EXPECT_EQ(unit->shotTimes.size(), 4u);  // the magazine ran dry mid-burst
    EXPECT_TRUE(unit->reloading);
    // The 0.5 s interval is over by now, so it's the reload that holds this shot back.
    unit->fire();
    seconds(0.5f);
    EXPECT_EQ(unit->shotTimes.size(), 4u);
    seconds(1);
    // This is 2.5 s after the first shot and a reload takes 2 s, so the magazine must have run dry
    // within the first half second.
    EXPECT_FALSE(unit->reloading);
    EXPECT_EQ(unit->bulletsLeft, 4);
    unit->fire();
    EXPECT_EQ(unit->shotTimes.size(), 5u);
}

TEST_F(Attack, ABurstOpensWithoutATargetButGoesOnOnlyWhileItHasOne) {
    unit->burstShots = 5;
    unit->randomExtraShots = 0;
    shooter.agent->target.reset();
    unit->fire();
    seconds(1);
    EXPECT_EQ(unit->shotTimes.size(), 1u);

    aimAtPlayer();
    unit->fire();
    frames(1);
    shooter.agent->target = &shooter.entity->transform();  // a soldier whose agent is off...
    shooter.agent->setEnabled(false);
    seconds(1);
    // One shot from each of the two bursts: the second burst also opened, then stopped once the
    // target's agent was off.
    EXPECT_EQ(unit->shotTimes.size(), 2u);
}

// Kills its soldier in the per-frame step of the frame in which a shot falls due.
class KillAt : public Component {
public:
    Ref<DamageReceiver> victim;
    float at = 0;
    void update() override {
        if (world().clock().time() < at || !victim || victim->dead()) return;
        Damage kill;
        kill.amount = 1000;
        victim->applyDamage(kill);
    }
};

TEST_F(Attack, ADeadSoldierFiresNoMoreOfItsBurst) {
    unit->burstShots = 5;
    unit->randomExtraShots = 0;
    // With a replacement, death destroys the shooter and its unit too, so shotTimes can't be read
    // afterwards; the test's own vector keeps the times.
    shooter.receiver->deadReplacement = [](World& w, vec3, quat) { return &w.createEntity("Corpse"); };
    auto& killer = world->createEntity("Killer").addComponent<KillAt>();
    killer.victim = shooter.receiver;
    // This is when the second shot falls due, so the death has to win over a shot of the same
    // frame.
    killer.at = world->clock().time() + unit->fireRate;
    std::vector<float> shots;
    unit->outliving = &shots;
    unit->fire();
    seconds(1);
    EXPECT_EQ(world->find("Shooter"), nullptr);  // the corpse took its place
    EXPECT_EQ(shots.size(), 1u);
}

TEST_F(Attack, ShotsAtASoldierGoThroughItsRelaysAndSkipTheShootersOwnBody) {
    Soldier victim = makeSoldier("Victim", 1, vec3(0, 0, 6));
    frames(1);
    shooter.agent->target = &victim.entity->transform();
    shooter.agent->lastVisibleTargetPosition = victim.head->position();
    unit->burstShots = 1;
    unit->randomExtraShots = 0;
    unit->damage = 10;
    unit->fire();
    // The head relay triples the damage: 10 becomes 30 and leaves 70. A hit on the body wouldn't
    // give this number.
    EXPECT_FLOAT_EQ(victim.receiver->hitPoints, 100 - 10 * 3);
    EXPECT_FLOAT_EQ(shooter.receiver->hitPoints, 100);
}

}  // namespace
}  // namespace sk::testing

/*
 * Follows a hit from the part it lands on to all that changes because of it. A hit goes to a
 * soldier's head or body part, which scales the amount and passes it to the receiver; the receiver
 * lowers the hit points, may turn the soldier on its attacker, and at death takes it out of the
 * registry, its spawner and the count by tag. Headshots and the hit feed are read off the same
 * path. The tests build registry, player and soldiers through the fixture and run a frame before
 * the first hit; the retarget and headshot rules are tables with one row for each condition.
 */
#include <gtest/gtest.h>

#include "platform/kit/damage_receiver.h"
#include "platform/kit/hit_feed.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/player_controller.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_system.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

// The rows below fill these fields by position, so a field added or moved in the middle silently
// shifts the flags of every row that spells them out.
struct RetargetCase {
    const char* name;
    float hitPointsBefore;
    enum Who { Player, Enemy, SameSide, Nobody } attacker;
    bool explosion = false;
    bool alreadyDamaged = false;
    bool hunter = false;
    bool ignoreFriendlyFire = false;
    bool retargets = true;
};

class Retargeting : public KitTest, public ::testing::WithParamInterface<RetargetCase> {};

TEST_P(Retargeting, OnAHit) {
    const RetargetCase& c = GetParam();
    makeRegistry();
    PlayerRig rig = makePlayer(vec3(0, 0, -10));
    Soldier victim = makeSoldier("Victim", 1, vec3(0));
    Soldier enemy = makeSoldier("Enemy", 2, vec3(5, 0, 0));
    Soldier friendSoldier = makeSoldier("Friend", 1, vec3(-5, 0, 0));
    frames(1);
    victim.receiver->hitPoints = c.hitPointsBefore;
    victim.agent->damaged = c.alreadyDamaged;
    victim.agent->huntPlayer = c.hunter;
    victim.agent->ignoreFriendlyFire = c.ignoreFriendlyFire;
    // Lets the clock run on, so that the attack time is compared with a moment well after the
    // start. Rows that keep their target expect none at all, so nothing in these frames may give
    // the victim one.
    frames(30);

    Damage d;
    d.amount = 1;
    d.explosion = c.explosion;
    // Nobody matches none of the branches and leaves the attacker as a new Damage has it.
    if (c.attacker == RetargetCase::Player) {
        d.attacker = &rig.player->transform();
        d.fromPlayer = true;
    } else if (c.attacker == RetargetCase::Enemy) {
        d.attacker = &enemy.entity->transform();
    } else if (c.attacker == RetargetCase::SameSide) {
        d.attacker = &friendSoldier.entity->transform();
    }
    victim.receiver->applyDamage(d);

    // The time of the attack and the loss of hit points are due on each hit, whether or not the
    // victim turns on the attacker.
    EXPECT_FLOAT_EQ(victim.agent->attackedTime, world->clock().time());
    EXPECT_FLOAT_EQ(victim.receiver->hitPoints, c.hitPointsBefore - 1);
    if (!c.retargets) {
        EXPECT_FALSE(victim.agent->target);
        // Compared with the starting value and not with false, because the row with an already
        // damaged victim keeps true.
        EXPECT_EQ(victim.agent->damaged, c.alreadyDamaged);
        EXPECT_FALSE(victim.agent->playerAttacked);
        return;
    }
    EXPECT_TRUE(victim.agent->damaged);
    if (c.attacker == RetargetCase::Player) {
        EXPECT_EQ(victim.agent->target.get(), &rig.player->transform());
        EXPECT_FLOAT_EQ(victim.agent->targetEyeHeight, 0.5f);
        EXPECT_FALSE(victim.agent->TargetAIComponent);
        EXPECT_TRUE(victim.agent->playerAttacked);
    } else {
        // Only the enemy is expected here, so a row with another attacker than the player or the
        // enemy can't ask for a new target without a change to this branch.
        EXPECT_EQ(victim.agent->target.get(), &enemy.entity->transform());
        EXPECT_EQ(victim.agent->TargetAIComponent.get(), enemy.agent);
        EXPECT_FLOAT_EQ(victim.agent->targetEyeHeight, 1.6f);
    }
}

// The limit lies between 64 and 65 before the hit: 64 falls to 63 and the victim turns, 65 falls
// to 64 and it does not. The rows that test a flag or an attacker start at 40, well below the
// limit, so health can't be what keeps the target.
INSTANTIATE_TEST_SUITE_P(
    DamageReceiver, Retargeting,
    ::testing::Values(RetargetCase{"PlayerHitBelowThreshold", 64, RetargetCase::Player},
                      RetargetCase{"EnemySoldierBelowThreshold", 64, RetargetCase::Enemy},
                      RetargetCase{"AtThresholdKeepsTarget", 65, RetargetCase::Player, false, false, false, false, false},
                      RetargetCase{"FullHealthKeepsTarget", 100, RetargetCase::Enemy, false, false, false, false, false},
                      RetargetCase{"ExplosionKeepsTarget", 40, RetargetCase::Player, true, false, false, false, false},
                      RetargetCase{"SameFactionKeepsTarget", 40, RetargetCase::SameSide, false, false, false, false, false},
                      RetargetCase{"UnknownAttackerKeepsTarget", 40, RetargetCase::Nobody, false, false, false, false, false},
                      RetargetCase{"AlreadyDamagedKeepsTarget", 40, RetargetCase::Enemy, false, true, false, false, false},
                      RetargetCase{"HunterKeepsTarget", 40, RetargetCase::Enemy, false, false, true, false, false},
                      RetargetCase{"FriendlyFireIgnored", 40, RetargetCase::Player, false, false, false, true, false},
                      RetargetCase{"FriendlyFireFlagOnlyForThePlayer", 40, RetargetCase::Enemy, false, false, false, true, true}),
    [](const ::testing::TestParamInfo<RetargetCase>& i) { return std::string(i.param.name); });

// Records the order of the game's step and the kit's death.
class ScoredReceiver : public DamageReceiver {
public:
    std::vector<std::string> steps;
    // Runs after the subtraction, so the note holds what is left: 100 - 60 gives "reduced 40",
    // then 40 - 50 gives "reduced -10".
    void onHitPointsReduced(const Damage&) override { steps.push_back("reduced " + std::to_string(int(hitPoints))); }
    void die() override {
        steps.push_back("die");
        // The base does the real work of dying; without this call the registry, spawner and
        // routine checks below would fail.
        DamageReceiver::die();
    }
};

TEST_F(KitTest, DeathLeavesRegistryAndSpawnerStopsTheSoldierAndDropsItFromTheCount) {
    makeRegistry();
    Entity& spawnerEntity = world->createEntity("Spawner");
    auto& spawner = spawnerEntity.addComponent<NpcSpawner>();
    spawner.setEnabled(false);
    Soldier other = makeSoldier("Other", 2, vec3(10, 0, 0));
    Soldier s = makeSoldier("Soldier", 2, vec3(0));
    // The fixture's receiver makes way for the scoring one. The body part has to be pointed at the
    // new one by hand, and s.receiver must not be used from here on.
    world->destroy(*s.receiver);
    auto& receiver = s.entity->addComponent<ScoredReceiver>();
    s.body->damageReceiver = &receiver;
    s.agent->spawned = true;
    // The link runs both ways, agent to spawner and spawner's list to agent, as death has to find
    // the spawner to leave its list.
    s.agent->NPCSpawnerComponent = &spawner;
    spawner.spawnedNpcs.emplace_back(s.agent);
    // Never ends by itself, so when the handle stops running it is the death that stopped it.
    auto forever = [&]() -> Routine {
        while (true) co_await nextFrame();
    };
    RoutineHandle h = s.agent->startRoutine(forever());
    frames(1);
    ASSERT_EQ(world->countActiveWithTag("Finish"), 2u);

    Damage d;
    d.amount = 60;
    s.body->applyDamage(d);
    d.amount = 50;
    s.body->applyDamage(d);
    d.amount = 500;
    s.body->applyDamage(d);  // already dead: nothing more

    // The third hit adds no step and the hit points stay at -10, so die runs once however many
    // hits follow.
    EXPECT_EQ(receiver.steps, (std::vector<std::string>{"reduced 40", "reduced -10", "die"}));
    EXPECT_FLOAT_EQ(receiver.hitPoints, -10);
    EXPECT_FALSE(registry->contains(*s.agent));
    EXPECT_TRUE(registry->contains(*other.agent));
    EXPECT_TRUE(spawner.spawnedNpcs.empty());
    EXPECT_TRUE(s.entity->getComponent<NavAgent>()->isStopped);
    EXPECT_FALSE(h.running());
    frames(1);
    EXPECT_EQ(world->countActiveWithTag("Finish"), 1u);
}

// The tag the game counts enemies by is the receiver's setting: the kit knows none of its own.
TEST_F(KitTest, ACorpseReplacesTheSoldierAndNeverCarriesTheCountedTag) {
    // With "Finish" counted, the corpse's own "Finish" is taken off and logged; with "Hostage"
    // counted, the same tag means nothing to the kit and stays, with no log line.
    struct Case { const char* counted; const char* corpseKeeps; };
    for (Case c : {Case{"Finish", "Untagged"}, Case{"Hostage", "Finish"}}) {
        SCOPED_TRACE(c.counted);
        // A new world for each round, so the lookups by name can't find the last round's corpse.
        // The new world has its own log, which needs the sink again, and the registry pointer
        // belonged to the old world.
        world = std::make_unique<World>();
        logs->clear();
        world->log().addSink(logs);
        registry = nullptr;
        makeRegistry();
        Soldier s = makeSoldier("Soldier", 2, vec3(3, 0, 4));
        s.receiver->countedTag = c.counted;
        s.receiver->deadReplacement = [](World& w, vec3 p, quat r) {
            Entity& corpse = w.createEntity("Corpse");
            corpse.setTag("Finish");  // a template mistake the kit must not let through
            corpse.transform().setPositionAndRotation(p, r);
            return &corpse;
        };
        frames(1);
        Damage d;
        d.amount = 1000;
        s.receiver->applyDamage(d);
        // The soldier is looked up only after a frame has passed since its death.
        frames(1);
        Entity* corpse = world->find("Corpse");
        ASSERT_NE(corpse, nullptr);
        EXPECT_EQ(corpse->tag(), c.corpseKeeps);
        EXPECT_EQ(corpse->transform().position(), vec3(3, 0, 4));
        EXPECT_EQ(world->find("Soldier"), nullptr);
        EXPECT_EQ(logs->contains("was tagged \"Finish\""), std::string(c.counted) == "Finish");
    }
}

struct HeadshotCase {
    const char* name;
    float distance;
    bool fromPlayer;
    bool explosion;
    float amount;
    bool headPart;
    bool registers;
};

class Headshots : public KitTest, public ::testing::WithParamInterface<HeadshotCase> {};

TEST_P(Headshots, RegisterOnlyForCloseKillingPlayerShotsToTheHead) {
    const HeadshotCase& c = GetParam();
    makeRegistry();
    Soldier s = makeSoldier("Soldier", 2, vec3(0));
    ClipRef pop = *world->service<AudioLibrary>().add("HeadshotPop", 0.5f);
    s.head->headshotSound = pop;
    frames(1);
    LocationDamage* part = c.headPart ? s.head : s.body;
    Damage d;
    d.amount = c.amount;
    d.fromPlayer = c.fromPlayer;
    d.explosion = c.explosion;
    // Distance is measured from the part that is hit, so head and body rows mean the same by it.
    d.attackerPosition = part->position() + vec3(0, 0, -c.distance);
    part->applyDamage(d);

    // The table leans on the head's multiplier: 40 has to kill a soldier of 100 and 10 must not,
    // so it has to lie roughly between 2.5 and 10.
    EXPECT_FLOAT_EQ(s.receiver->hitPoints, 100 - c.amount * part->damageMultiplier);
    EXPECT_EQ(part->headshotRegistered, c.registers);
    EXPECT_EQ(world->service<AudioSystem>().countPlayed("HeadshotPop"), c.registers ? 1u : 0u);
}

// The far row differs from the first in distance alone. The body row does 200 so that it surely
// kills, which leaves the part as the reason for no headshot.
INSTANTIATE_TEST_SUITE_P(LocationDamage, Headshots,
                         ::testing::Values(HeadshotCase{"CloseKill", 14.9f, true, false, 40, true, true},
                                           HeadshotCase{"FarKill", 20, true, false, 40, true, false},
                                           HeadshotCase{"Explosion", 5, true, true, 40, true, false},
                                           HeadshotCase{"NotAKill", 5, true, false, 10, true, false},
                                           HeadshotCase{"NotThePlayer", 5, false, false, 40, true, false},
                                           HeadshotCase{"BodyPart", 5, true, false, 200, false, false}),
                         [](const ::testing::TestParamInfo<HeadshotCase>& i) { return std::string(i.param.name); });

TEST_F(KitTest, AHeadshotThatDoesNotKillThenABodyKillCountsNoHeadshot) {
    makeRegistry();
    Soldier s = makeSoldier("Soldier", 2, vec3(0));
    s.head->headshotSound = *world->service<AudioLibrary>().add("HeadshotPop", 0.5f);
    frames(1);
    Damage d;
    d.fromPlayer = true;
    d.attackerPosition = vec3(0, 1.7f, -5);
    d.amount = 10;
    s.head->applyDamage(d);
    d.amount = 100;
    // The killing hit lands on the body, so neither the weak head hit before it nor the strong one
    // after it may register.
    s.body->applyDamage(d);
    d.amount = 100;
    s.head->applyDamage(d);  // on the corpse
    EXPECT_TRUE(s.receiver->dead());
    EXPECT_FALSE(s.head->headshotRegistered);
}

// What the hit markers and the hurt edge are made of: the player's hits on a standing
// soldier, on the head or not, the one that brings it down, and the hits the player takes
// with where they came from. Hits of soldiers on each other, and on a corpse, are no news.
TEST_F(KitTest, TheHitFeedCountsThePlayersHitsOnTheStandingAndTheHitsThePlayerTakes) {
    makeRegistry();
    PlayerRig rig = makePlayer(vec3(0, 0, -10));
    Soldier s = makeSoldier("Soldier", 2, vec3(0));
    s.head->headshotSound = *world->service<AudioLibrary>().add("HeadshotPop", 0.5f);
    frames(1);
    const HitFeed& feed = world->service<HitFeed>();
    // Reads the feed anew at each call, in the order hits, head hits, kills, hurts.
    auto counts = [&] { return std::vector<std::uint64_t>{feed.hits, feed.headHits, feed.kills, feed.hurts}; };

    Damage shot;
    shot.fromPlayer = true;
    shot.amount = 10;
    shot.attackerPosition = vec3(0, 1.7f, -10);
    ASSERT_TRUE(deliverDamage(s.body->entity(), shot));
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{1, 0, 0, 0}));
    ASSERT_TRUE(deliverDamage(s.head->entity(), shot));
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{2, 1, 0, 0}));

    Damage friendly = shot;
    // A copy that differs in this flag alone, so the unchanged counts come from who fired.
    friendly.fromPlayer = false;
    deliverDamage(s.body->entity(), friendly);
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{2, 1, 0, 0}));

    shot.amount = 500;
    // The killing shot counts as a hit as well as a kill: hits go from 2 to 3 and kills from 0 to
    // 1, while head hits stay at 1.
    deliverDamage(s.body->entity(), shot);
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{3, 1, 1, 0}));
    deliverDamage(s.head->entity(), shot);  // the corpse
    EXPECT_EQ(counts(), (std::vector<std::uint64_t>{3, 1, 1, 0}));

    Damage incoming;
    incoming.amount = 5;
    incoming.attacker = &s.entity->transform();
    incoming.attackerPosition = vec3(99);  // the attacker's own place wins over where the shot began
    ASSERT_TRUE(deliverDamage(*rig.player, incoming));
    EXPECT_EQ(feed.hurts, 1u);
    // The place recorded is the soldier's, not the (99, 99, 99) given as the start of the shot.
    EXPECT_EQ(feed.lastAttackerPosition, s.entity->transform().position());
    EXPECT_FLOAT_EQ(feed.lastHurtAmount, 5);
    rig.controller->die();
    deliverDamage(*rig.player, incoming);
    EXPECT_EQ(feed.hurts, 1u) << "a dead player is hurt no more";
}

}  // namespace
}  // namespace sk::testing

#include <gtest/gtest.h>

#include <optional>

#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

TEST(FactionRules, WhoMayPickWhomFromTheRegistry) {
    // Faction 1 is the only one here that spares the player, and faction 3 the only one that may
    // pick faction 0. Factions 0 and 7 may pick no soldier, yet may still target the player.
    struct Case {
        int attacker;
        bool victims[4];  // factions 0..3
        bool player;
    } cases[] = {
        {1, {false, false, true, true}, false},
        {2, {false, true, false, true}, true},
        {3, {true, true, true, false}, true},
        {0, {false, false, false, false}, true},
        {7, {false, false, false, false}, true},
    };
    for (const Case& c : cases) {
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(factionMayTarget(c.attacker, v), c.victims[v]) << "faction " << c.attacker << " at " << v;
        EXPECT_EQ(factionTargetsPlayer(c.attacker), c.player) << "faction " << c.attacker;
    }
}

// The caller stands at the origin with range 30; the others stand along +x.
struct SearchCase {
    // Also becomes the test's name, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    int faction;
    // Soldiers are registered in this order, and the order decides between equally near ones.
    std::vector<std::pair<int, float>> others;  // faction, distance
    float playerDistance;
    Stance stance = Stance::Standing;
    bool heardPlayer = false;
    bool hunter = false;
    int expect = -2;  // index into others, -1 the player, -2 nothing
};

class ClosestTarget : public KitTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ClosestTarget, PicksByFactionDistanceAndStance) {
    const SearchCase& c = GetParam();
    makeRegistry();
    Soldier caller = makeSoldier("Caller", c.faction, vec3(0));
    std::vector<Soldier> others;
    for (std::size_t i = 0; i < c.others.size(); ++i)
        others.push_back(makeSoldier("Other" + std::to_string(i), c.others[i].first, vec3(c.others[i].second, 0, 0)));
    PlayerRig rig = makePlayer();
    // Set on the transform, not given to makePlayer as feet, so the distance from the origin is
    // exactly playerDistance; the tie at 8 depends on that.
    rig.player->transform().setPosition(vec3(0, 0, c.playerDistance));
    // The motor holds the stance as an enum and as two flags, and the three have to agree.
    rig.motor->stance = c.stance;
    rig.motor->crouched = c.stance == Stance::Crouched;
    rig.motor->prone = c.stance == Stance::Prone;
    caller.agent->heardPlayer = c.heardPlayer;
    caller.agent->huntPlayer = c.hunter;

    // No frame runs between the setup and this search, so the player is still where it was put and
    // in the stance it was given.
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, c.faction);

    if (c.expect == -2) {
        EXPECT_FALSE(caller.agent->target);
        return;
    }
    if (c.expect == -1) {
        EXPECT_EQ(caller.agent->target.get(), &rig.player->transform());
        EXPECT_FLOAT_EQ(caller.agent->targetEyeHeight, 0.5f);  // a quarter of the 2 m capsule
        EXPECT_FALSE(caller.agent->TargetAIComponent);
        return;
    }
    // A soldier found as target also fills in TargetAIComponent, its own eye height and a last
    // seen position at its eye, 1.6 above its feet.
    const Soldier& want = others[static_cast<std::size_t>(c.expect)];
    EXPECT_EQ(caller.agent->target.get(), &want.entity->transform());
    EXPECT_EQ(caller.agent->TargetAIComponent.get(), want.agent);
    EXPECT_FLOAT_EQ(caller.agent->targetEyeHeight, 1.6f);
    EXPECT_EQ(caller.agent->lastVisibleTargetPosition, want.entity->transform().position() + vec3(0, 1.6f, 0));
}

// In the first row the player at 3 and the fellow ally at 5 are nearer, but faction 1 may pick
// neither, so the soldier at 10, index 1, wins. The player has to be strictly closer than a
// soldier to be chosen: at 8 against 8 it loses. Sneaking shortens the 30 m range: a crouched
// player is found at 11.5 but not at 12.5, a prone one at 8.5 but not at 9.5. Having heard the
// player lifts that limit, and hunting lifts the range and the faction rule as well.
INSTANTIATE_TEST_SUITE_P(
    Registry, ClosestTarget,
    ::testing::Values(
        SearchCase{"AllyPicksNearestEnemy", 1, {{2, 20}, {3, 10}, {1, 5}}, 3, Stance::Standing, false, false, 1},
        SearchCase{"AllyNeverPicksThePlayer", 1, {}, 3, Stance::Standing, false, false, -2},
        SearchCase{"EnemyPrefersCloserPlayer", 2, {{1, 10}}, 5, Stance::Standing, false, false, -1},
        SearchCase{"EnemyPrefersCloserSoldier", 2, {{1, 5}}, 10, Stance::Standing, false, false, 0},
        SearchCase{"PlayerTyingASoldierLoses", 2, {{3, 8}}, 8, Stance::Standing, false, false, 0},
        SearchCase{"TieKeepsTheEarlierSoldier", 3, {{1, 8}, {2, 8}}, 50, Stance::Standing, false, false, 0},
        SearchCase{"FactionThreeSkipsItsOwn", 3, {{3, 2}, {2, 9}}, 50, Stance::Standing, false, false, 1},
        SearchCase{"RangeIsExclusive", 2, {{1, 30}}, 30, Stance::Standing, false, false, -2},
        SearchCase{"CrouchedBeyondSneakRange", 2, {}, 12.5f, Stance::Crouched, false, false, -2},
        SearchCase{"CrouchedWithinSneakRange", 2, {}, 11.5f, Stance::Crouched, false, false, -1},
        SearchCase{"ProneBeyondItsRange", 2, {}, 9.5f, Stance::Prone, false, false, -2},
        SearchCase{"ProneWithinItsRange", 2, {}, 8.5f, Stance::Prone, false, false, -1},
        SearchCase{"HeardPlayerIgnoresSneaking", 2, {}, 25, Stance::Prone, true, false, -1},
        SearchCase{"HunterTakesThePlayerBeyondRange", 2, {{1, 3}}, 500, Stance::Standing, false, true, -1},
        SearchCase{"HunterAllyStillHunts", 1, {{2, 3}}, 500, Stance::Standing, false, true, -1},
        SearchCase{"OtherFactionsTargetNoSoldier", 5, {{1, 3}, {2, 4}}, 50, Stance::Standing, false, false, -2}),
    [](const ::testing::TestParamInfo<SearchCase>& i) { return std::string(i.param.name); });

// A search that finds nothing leaves the target alone, so a target that is set afterwards doesn't
// prove a new find. Old stands at 100, well outside the range of 30.
TEST_F(KitTest, ClosestTargetLeavesAnEarlierTargetWhenNothingQualifies) {
    makeRegistry();
    Soldier caller = makeSoldier("Caller", 2, vec3(0));
    Soldier old = makeSoldier("Old", 1, vec3(100, 0, 0));
    caller.agent->target = &old.entity->transform();
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, 2);
    EXPECT_EQ(caller.agent->target.get(), &old.entity->transform());
}

class MoveOrder : public KitTest {
protected:
    // The name given here is what played() reports, which lets a test tell whose sound was chosen.
    ClipRef clip(const char* name) { return *world->service<AudioLibrary>().add(name, 1.0f); }
};

TEST_F(MoveOrder, ReachesOnlyFollowingOrMovingAlliesAndOneAnswersIn2D) {
    makeRegistry();
    // Registered first but without any clips, so the answer has to come from a later soldier,
    // while the order itself must still reach this one.
    Soldier silentFollower = makeSoldier("SilentFollower", 1, vec3(1, 0, 0));
    silentFollower.agent->followPlayer = true;
    Soldier follower = makeSoldier("Follower", 1, vec3(2, 0, 0));
    follower.agent->followPlayer = true;
    follower.agent->moveToFx1 = clip("MoveA");
    follower.agent->moveToFx2 = clip("MoveB");
    // Not following, but already under a move order, which is enough to be sent on. It has clips
    // too, so a single sound shows that the answering stops after one soldier.
    Soldier mover = makeSoldier("Mover", 1, vec3(3, 0, 0));
    mover.agent->orderedMove = true;
    mover.agent->moveToFx1 = clip("MoveC");
    mover.agent->moveToFx2 = clip("MoveD");
    // Leading outweighs following: this ally gets no order and keeps its followPlayer flag.
    Soldier leader = makeSoldier("Leader", 1, vec3(4, 0, 0));
    leader.agent->followPlayer = true;
    leader.agent->leadPlayer = true;
    Soldier idle = makeSoldier("Idle", 1, vec3(5, 0, 0));
    Soldier enemy = makeSoldier("Enemy", 2, vec3(6, 0, 0));
    enemy.agent->followPlayer = true;
    frames(1);

    vec3 point(10, 0, 10);
    registry->moveOrder(point);

    for (const Soldier* s : {&silentFollower, &follower, &mover}) {
        ASSERT_EQ(s->agent->orders.size(), 1u) << s->entity->name();
        EXPECT_EQ(s->agent->orders[0].position, point);
        EXPECT_TRUE(s->agent->orders[0].run);
        // An ordered ally stops following; otherwise it would have both the player and the point
        // to go to.
        EXPECT_FALSE(s->agent->followPlayer);
    }
    for (const Soldier* s : {&leader, &idle, &enemy}) EXPECT_TRUE(s->agent->orders.empty()) << s->entity->name();
    EXPECT_TRUE(leader.agent->followPlayer);

    const auto& played = world->service<AudioSystem>().played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].clip == "MoveA" || played[0].clip == "MoveB") << played[0].clip;
    EXPECT_EQ(played[0].source, "Follower");
    // A blend of 0 is fully 2D, so the reply sounds the same however far away the soldier is.
    EXPECT_EQ(follower.voice->spatialBlend(), 0.0f);
    EXPECT_GE(played[0].pitch, 0.94f);
    EXPECT_LE(played[0].pitch, 1.0f);
}

// The enemy stays alive, hostile and only 5 m away, so nothing but its absence from the registry
// keeps it from being found.
TEST_F(KitTest, UnregisteredAgentsLeaveTheSearch) {
    makeRegistry();
    Soldier caller = makeSoldier("Caller", 1, vec3(0));
    Soldier enemy = makeSoldier("Enemy", 2, vec3(5, 0, 0));
    registry->unregisterAgent(*enemy.agent);
    EXPECT_FALSE(registry->contains(*enemy.agent));
    registry->findClosestTarget(*caller.entity, *caller.agent, vec3(0), 30, 1);
    EXPECT_FALSE(caller.agent->target);
}

}  // namespace
}  // namespace sk::testing

// What a soldier notices: the quiet second, hearing shots, faction rules for allies, the
// behind test, leaning, the sight ray's hierarchy rules and the sneaking player's range.

#include <gtest/gtest.h>

#include "game/npc/npc_attack.h"
#include "platform/core/world.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/player_motor.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Perception : public NpcLevel {};

TEST_F(Perception, NothingIsNoticedInTheFirstSecondAfterStartUp) {
    placePlayer(vec3(0, 0, 10));
    Soldier s = soldier("Sentry", 2, vec3(0), 0);
    ASSERT_TRUE(runUntil([&] { return s.ai->targetVisible; }, 3));
    // spawnTime is set about 0.1 s into the start-up and not at the enable, and the quiet second
    // counts from there.
    EXPECT_GT(s.ai->spawnTime, 0.09f);
    EXPECT_GE(now(), s.ai->spawnTime + 1);
    EXPECT_LT(now(), s.ai->spawnTime + 1.4f) << "seen at the first step after the quiet second";
}

TEST_F(Perception, UnsilencedShotsAreHeardThroughAWallUnlessSilencedOrJustAfterADrop) {
    struct Case {
        const char* what;
        bool silenced;
        bool dropped;
        bool heard;
    };
    for (Case c : {Case{"plain shot", false, false, true}, Case{"silenced", true, false, false},
                   Case{"after a drop", false, true, false}}) {
        SCOPED_TRACE(c.what);
        freshLevel();
        placePlayer(vec3(0, 0, 10));
        // The wall hides the player and the sentry faces away from him, so hearing is the one way
        // left to notice him.
        wall(vec3(0, 1.5f, 5), vec3(8, 3, 0.5f));
        Soldier s = soldier(std::string("Sentry ") + c.what, 2, vec3(0), 180);
        seconds(1.5f);
        if (c.dropped) motor->noteDrop();
        seconds(1);
        // In the drop case this shot comes a full second after noteDrop() and must still go
        // unheard.
        playerShoots(c.silenced);
        seconds(0.5f);
        EXPECT_EQ(s.ai->heardPlayer, c.heard);
        if (c.heard) {
            EXPECT_EQ(s.animState(), 2) << "runs to where the player truly is";
            // The path leads to the player's own position behind the wall. The margin leaves room
            // for a destination that is not exactly his point.
            EXPECT_LT(distance(s.nav->destination(), player->transform().position()), 1.5f);
        } else {
            EXPECT_FALSE(s.nav->hasPath());
        }
    }
}

TEST_F(Perception, AnAllyIgnoresThePlayerUntilThePlayerHurtsIt) {
    placePlayer(vec3(0, 0, 8));
    Soldier ally = soldier("Ally", 1, vec3(0), 0);
    seconds(1.5f);
    playerShoots();
    seconds(2);
    // An ally does not even take the player as a target here, so his shot gives it nothing to run
    // to or fire at.
    EXPECT_FALSE(ally.ai->target);
    EXPECT_FALSE(ally.ai->heardPlayer);
    EXPECT_EQ(ally.attack->shotsFired, 0);

    ally.receiver->hitPoints = 60;  // a hit turns it only once it is hurt
    hurt(ally, 5, &player->transform(), true);
    EXPECT_TRUE(ally.ai->playerAttacked);
    // A shot fired shows that the ally acts on playerAttacked and does not merely record it.
    EXPECT_TRUE(runUntil([&] { return ally.attack->shotsFired > 0; }, 4));
}

TEST_F(Perception, APlayerBehindACalmSentryIsUnseenButSprintingHurtingOrASearchGiveHimAway) {
    struct Case {
        const char* what;
        bool seen;
    };
    for (Case c : {Case{"calm", false}, Case{"sprinting", true}, Case{"hurt", true}, Case{"searching", true}}) {
        SCOPED_TRACE(c.what);
        freshLevel();
        placePlayer(vec3(0, 0, -10));
        Soldier s = soldier(std::string("Sentry ") + c.what, 2, vec3(0), 0);
        // Start-up takes about 0.1 s and the quiet second follows, so at 1.2 s the sentry has just
        // begun to look.
        seconds(1.2f);
        if (c.what == std::string("sprinting")) {
            hold(Action::Sprint);
            // Sprint is held together with a push on the move axis, so the player really runs.
            keys->setAxis(Axis::MoveY, 1);
        }
        // The hit names no attacker, so being hurt is enough by itself to end the blind spot
        // behind the sentry.
        if (c.what == std::string("hurt")) hurt(s, 1, nullptr, false);
        // A timeout still ahead of the clock is what puts the sentry in its searching state; 6 s
        // outlasts the check below.
        if (c.what == std::string("searching")) s.ai->timeout = now() + 6;
        bool seen = runUntil([&] { return s.ai->targetVisible; }, 0.7f);
        EXPECT_EQ(seen, c.seen);
        if (!c.seen) {
            // The calm case must fail for the right reason: the player was picked as target and
            // then ruled out for being behind, not missed altogether.
            EXPECT_TRUE(s.ai->playerIsBehind);
            EXPECT_EQ(s.ai->target.get(), &player->transform()) << "the registry did pick the player";
        }
    }
}

TEST_F(Perception, ALeanAroundCoverIsTargetedOnlyByAnAlertSentryAndUntilTheLeanEnds) {
    for (bool alert : {false, true}) {
        SCOPED_TRACE(alert ? "alert" : "calm");
        freshLevel();
        placePlayer(vec3(0, 0, 10));
        Soldier s = soldier("Sentry", 2, vec3(0), 0);
        ASSERT_TRUE(runUntil([&] { return s.ai->targetVisible; }, 3));
        // A hit is what makes the sentry alert; the calm one has seen the player too, but never
        // takes the lean object as its target.
        if (alert) hurt(s, 1, nullptr, false);
        hold(Action::LeanRight);
        seconds(2);  // a shot cycle may be running
        Transform* wanted = alert ? motor->leanObj.get() : &player->transform();
        EXPECT_EQ(s.ai->target.get(), wanted);
        // The lean object is aimed at directly, with no height added, while the player's transform
        // needs 0.5 on top. Target and height have to change together or the aim would be off.
        EXPECT_EQ(s.ai->targetEyeHeight, alert ? 0.0f : 0.5f);
        EXPECT_EQ(s.ai->pursueTarget, alert);

        hold(Action::LeanRight, false);
        seconds(2);
        // Once the lean ends the alert sentry must go back to the player's transform and its
        // height, or it would keep aiming at the lean object.
        EXPECT_EQ(s.ai->target.get(), &player->transform());
        EXPECT_EQ(s.ai->targetEyeHeight, 0.5f);
    }
}

TEST_F(Perception, TheSightRaySkipsTheSoldiersOwnPartsAndIsBlockedByAnythingElseItsMaskHolds) {
    struct Case {
        const char* what;
        int layer;          // -1: nothing in the way
        bool own;           // a part of the soldier itself
        bool beforePlayer;  // made ahead of the player, so the physics reports the player's hit first
        bool seen;
    };
    for (Case c : {Case{"clear", -1, false, false, true}, Case{"own rifle", 0, true, false, true},
                   Case{"crate", 0, false, false, false}, Case{"crate off the mask", 5, false, false, true},
                   Case{"crate made before the player", 0, false, true, false}}) {
        SCOPED_TRACE(c.what);
        // Makes the obstacle for the current case. With a parent it becomes a part of the soldier,
        // placed close to the eye; without one it stands by itself between the two.
        auto crate = [&](Transform* parent) {
            Entity& thing = world->createEntity(c.what, parent);
            thing.setLayer(c.layer);
            // across the sight line from the shipped soldier's eye (1.6 up) to the player's body
            thing.transform().setPosition(vec3(0, 1.2f, c.own ? 0.6f : 4));
            // The box is 2 high around 1.2, so it spans 0.2 to 2.2 and covers the eye height of
            // 1.6.
            thing.addComponent<BoxCollider>().size = vec3(1, 2, 0.2f);
        };
        // The callback runs while the level is being set up, so a crate made in it exists before
        // placePlayer() is called.
        freshLevel([&] {
            if (c.beforePlayer) crate(nullptr);
        });
        placePlayer(vec3(0, 0, 10));
        Soldier s = soldier(std::string("Sentry ") + c.what, 2, vec3(0), 0);
        // The soldier's own part needs the soldier as its parent, so these obstacles can be made
        // only now.
        if (c.layer >= 0 && !c.beforePlayer) crate(c.own ? &s.entity->transform() : nullptr);
        EXPECT_EQ(runUntil([&] { return s.ai->targetVisible; }, 2), c.seen);
        EXPECT_EQ(s.ai->sightBlocked, !c.seen);

        // The kept hits outlive their frame, so they hold no pointers into it.
        std::vector<RaycastHit> kept = s.ai->hits;
        kept.push_back(s.ai->attackHit);
        // Besides attackHit at least one sight hit must be there, or hits.front() below would read
        // an empty list.
        ASSERT_GE(kept.size(), 2u);
        for (const RaycastHit& h : kept) {
            EXPECT_EQ(h.collider, nullptr);
            EXPECT_EQ(h.transform, nullptr);
            EXPECT_EQ(h.rigidbody, nullptr);
        }
        // The distance is still filled in, so just the pointers were cleared and not the whole
        // hit.
        EXPECT_GT(s.ai->hits.front().distance, 0);
    }
}

TEST_F(Perception, ACrouchingOrProneLayerIsNoticedOnlyCloserIn) {
    struct Case {
        Action stance;  // Jump: standing
        float distance;
        bool noticed;
    };
    // attackRange 30: crouched 0.4 of it (12), prone 0.3 of it (9)
    for (Case c : {Case{Action::Jump, 20, true}, Case{Action::Crouch, 13, false}, Case{Action::Crouch, 11, true},
                   Case{Action::Prone, 10, false}, Case{Action::Prone, 8, true}}) {
        SCOPED_TRACE(::testing::Message() << int(c.stance) << " at " << c.distance);
        freshLevel();
        placePlayer(vec3(0, 0, c.distance));
        frames(2);
        if (c.stance != Action::Jump) {
            // Pressed for one frame and then let go: the stance stays on after the release, so the
            // key need not be held through the check.
            hold(c.stance);
            frames(1);
            hold(c.stance, false);
            frames(1);
        }
        // Made after the stance is taken, so the sentry never has a standing player to notice
        // first.
        Soldier s = soldier("Sentry", 2, vec3(0), 0);
        seconds(2);
        // Standing, 20 lies inside the full 30. Crouched, 13 is beyond 12 and 11 within it; prone,
        // 10 is beyond 9 and 8 within it.
        EXPECT_EQ(s.ai->target.get() == &player->transform(), c.noticed);
    }
}

}  // namespace
}  // namespace npctest

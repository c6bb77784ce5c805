// Engagements: the hold after a shot, the shoot range and angle, the search and its end,
// the hunter that never ends it, the voice, the model's yaw and the turn's own end.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/npc/npc_attack.h"
#include "platform/core/world.h"
#include "platform/kit/player_motor.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/kit/waypoint_group.h"
#include "platform/nav/nav_mesh_agent.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Combat : public NpcLevel {
protected:
    // Degrees between the soldier's facing and the flat line to the player's body.
    float offFacing(const Soldier& s) const {
        vec3 to = player->transform().position() - s.position();
        to.y = 0;
        vec3 f = s.entity->transform().forward();
        return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(to), f), -1.0f, 1.0f)));
    }
    float yawToPlayer(vec3 from) const {
        vec3 to = player->transform().position() - from;
        return glm::degrees(std::atan2(to.x, to.z));
    }
};

TEST_F(Combat, ASoldierThatFiredHoldsStillForTwoSecondsBeforeItWalksOn) {
    placePlayer(vec3(0, 0, 8));
    WaypointGroup& r = route({{-20, 0, 0}, {20, 0, 0}});
    Soldier s = soldier("Patrol", 2, vec3(0), 0, [&](game::AI& ai) { ai.waypointGroup = &r; });
    ASSERT_TRUE(runUntil([&] { return s.attack->shotsFired > 0; }, 4));
    placePlayer(vec3(28, 0, -28));  // out of range: the engagement ends
    ASSERT_TRUE(runUntil([&] { return s.ai->attackFinished && !s.ai->target; }, 3));
    vec3 held = s.position();
    float until = s.ai->attackTime;
    ASSERT_GT(until, now());
    runUntil([&] { return now() >= until - 0.02f; }, 3);
    EXPECT_LT(distance(s.position(), held), 0.05f);
    seconds(1);
    EXPECT_GT(distance(s.position(), held), 0.3f) << "back on its round";
}

TEST_F(Combat, ATargetExactlyAtShootRangeIsFacedButNotShot) {
    placePlayer(vec3(4, 0, 12));  // off the soldier's x and z: a turn to a shared line ends at once
    Soldier s = soldier("Sentry", 2, vec3(0), -10);
    frames(10);
    s.ai->shootRange = distance(s.position(), player->transform().position());
    seconds(4);
    EXPECT_LT(offFacing(s), 1.0f);
    EXPECT_EQ(s.attack->shotsFired, 0);
    EXPECT_TRUE(s.ai->attackFinished);
    EXPECT_FALSE(s.nav->hasPath() && !s.nav->isStopped) << "holds, does not close in";
}

TEST_F(Combat, ATargetOffTheFacingIsTurnedToAtTwentyTimesTheFrameTimeAndShotFromTheFirstStepWithinThreeDegrees) {
    constexpr float dt = 1.0f / 60;
    for (float offset : {3.5f, 30.0f}) {
        SCOPED_TRACE(offset);
        freshLevel();
        placePlayer(vec3(3, 0, 10));
        Soldier s = soldier("Sentry", 2, vec3(0), 0);
        frames(2);
        s.entity->transform().setRotation(eulerToQuat({0, yawToPlayer(s.position()) + offset, 0}));

        // Frame by frame until the shot starts: the facing's offset at the frame's end and
        // whether an engagement step ran in it (each step that sees the target pushes the timeout).
        struct Frame {
            float off;
            bool turning, step;
        };
        std::vector<Frame> seen;
        float lastTimeout = s.ai->timeout;
        ASSERT_TRUE(runUntil(
            [&] {
                seen.push_back({offFacing(s), s.ai->turning, s.ai->timeout != lastTimeout});
                lastTimeout = s.ai->timeout;
                return !s.ai->attackFinished;
            },
            3));
        ASSERT_TRUE(seen.back().step) << "a shot starts only at a loop step";

        auto turnStart = std::find_if(seen.begin(), seen.end(), [](const Frame& f) { return f.turning; });
        ASSERT_NE(turnStart, seen.end());
        ASSERT_NE(turnStart, seen.begin());
        EXPECT_NEAR((turnStart - 1)->off, offset, 0.05f) << "nothing turned it before the engagement";
        EXPECT_NEAR(turnStart->off, offset * (1 - 20 * dt), 0.01f * offset) << "one frame of the turn";

        for (auto f = turnStart; f + 1 != seen.end(); ++f) {
            if (!f->step) continue;
            EXPECT_GE(f->off, 3.0f) << "held fire at a step " << (f - turnStart) << " frames into the turn";
        }
        EXPECT_LT(seen.back().off, 3.0f);

        ASSERT_TRUE(runUntil([&] { return s.ai->attackFinished; }, 2));
        EXPECT_GT(s.attack->shotsFired, 0);
    }
}

TEST_F(Combat, ASearchEndsSixSecondsAfterTheLastSightingButAHunterNeverGivesUp) {
    for (bool hunter : {false, true}) {
        SCOPED_TRACE(hunter ? "hunter" : "sentry");
        freshLevel();
        placePlayer(vec3(0, 0, 10));
        // A closed hut the player hides in: no way in, no line of sight.
        const vec3 hut(15, 0, 15);
        wall(hut + vec3(0, 1.5f, 1.5f), vec3(3.4f, 3, 0.4f));
        wall(hut + vec3(0, 1.5f, -1.5f), vec3(3.4f, 3, 0.4f));
        wall(hut + vec3(1.5f, 1.5f, 0), vec3(0.4f, 3, 3.4f));
        wall(hut + vec3(-1.5f, 1.5f, 0), vec3(0.4f, 3, 3.4f));
        Soldier s = soldier("Soldier", 2, vec3(0), 0, [&](game::AI& ai) { ai.huntPlayer = hunter; });
        ASSERT_TRUE(runUntil([&] { return s.ai->targetVisible; }, 3));
        placePlayer(hut);
        const float hidden = now();  // the last sighting was at most one step before this
        bool ended = runUntil([&] { return !s.ai->target; }, 12);
        if (hunter) {
            EXPECT_FALSE(ended);
            EXPECT_EQ(s.ai->target.get(), &player->transform());
            // Still engaged: out of the hut, the player is shot at again with no new search.
            int shots = s.attack->shotsFired;
            placePlayer(s.position() + vec3(3, 0, 6));
            EXPECT_TRUE(runUntil([&] { return s.attack->shotsFired > shots; }, 3));
            continue;
        }
        ASSERT_TRUE(ended);
        EXPECT_GE(now(), hidden + 6 - 0.31f);
        EXPECT_LT(now(), hidden + 6 + 0.4f);
        EXPECT_FALSE(s.ai->heardPlayer);
        // The search walked it to the hut's wall (the nearest reachable point): it stops
        // there, or sets off back to its post at once.
        EXPECT_TRUE(s.nav->isStopped || (s.nav->hasPath() && distance(s.nav->destination(), s.ai->startPosition) < 0.5f))
            << "ends its search";
    }
}

TEST_F(Combat, TheAlertIsShoutedFirstTauntsFollowItAndAShotCutsTheVoiceWhenAskedTo) {
    struct Case {
        const char* what;
        bool alerts;
        bool cancel;
        const char* first;  // the engagement's opening line
        bool speakingAfterShot;
    };
    for (Case c : {Case{"alert then taunts", true, false, "Alert", true},
                   Case{"taunts at once without alerts", false, false, "Taunt", true},
                   Case{"a shot cuts the voice", true, true, "Alert", false}}) {
        SCOPED_TRACE(c.what);
        freshLevel();
        placePlayer(vec3(25, 0, 25));  // out of range until the taunt delay has passed
        Soldier s = soldier("Sentry", 2, vec3(0), 0, [&](game::AI& ai) {
            ai.tauntSnds = {clip("Taunt", 5)};
            ai.alertSnds.clear();  // the shipped soldier's own alerts
            if (c.alerts) ai.alertSnds = {clip("Alert", 5)};
            ai.tauntChance = 1;
            ai.cancelAttackTaunt = c.cancel;
        });
        seconds(3);
        placePlayer(vec3(0, 0, 8));
        ASSERT_TRUE(runUntil([&] { return s.ai->targetVisible; }, 1));
        const float engaged = now();

        ASSERT_TRUE(runUntil([&] { return s.attack->shotsFired > 0; }, 2));
        EXPECT_EQ(s.ai->vocalFx->isPlaying(), c.speakingAfterShot);

        seconds(5);
        std::vector<const PlayedSound*> lines;
        for (const PlayedSound& p : world->service<AudioSystem>().played())
            if (p.clip == "Alert" || p.clip == "Taunt") lines.push_back(&p);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0]->clip, c.first);
        EXPECT_NEAR(lines[0]->time, engaged, 1e-4) << "spoken at the engagement's first step";
        for (std::size_t i = 1; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->clip, "Taunt") << "one alert per engagement, taunts after it";
            EXPECT_GT(lines[i]->time - lines[i - 1]->time, 2) << "the taunt delay";
        }
    }
}

TEST_F(Combat, TheAnimatedModelTurnsToItsIdleOrMovingYawAtOneHundredAndEightyDegreesASecond) {
    Entity* model = nullptr;
    Soldier s = soldier("Sentry", 1, vec3(0), 0, [&](game::AI& ai) {
        model = &world->createEntity("Model", &ai.transform());
        ai.objectWithAnims = &model->transform();
        ai.idleYaw = 45;
        ai.movingYaw = -30;
    });
    placePlayer(vec3(0, 0, -25));
    // Frames until the offset lands on `goal`: each moves it 180 x the frame time, the last no more.
    auto turnsTo = [&](float goal) {
        float was = s.ai->yawAmt;
        for (int n = 1; s.ai->yawAmt != goal && n < 100; ++n) {
            frames(1);
            float step = std::abs(s.ai->yawAmt - was);
            if (s.ai->yawAmt != goal) EXPECT_NEAR(step, 3, 1e-3f) << "frame " << n;
            else EXPECT_LE(step, 3 + 1e-3f);
            was = s.ai->yawAmt;
        }
        ASSERT_EQ(s.ai->yawAmt, goal);
        EXPECT_LT(glm::angle(model->transform().localRotation() * glm::inverse(eulerToQuat({0, goal, 0}))), 1e-3f);
    };
    ASSERT_TRUE(runUntil([&] { return s.ai->yawAmt != 0; }, 0.2f));
    turnsTo(45);

    s.ai->GoToPosition(vec3(15, 0, 0), true);
    ASSERT_TRUE(runUntil([&] { return s.ai->stepInterval > 0; }, 0.5f));
    turnsTo(-30);
}

TEST_F(Combat, ATurnTowardAPointOnTheSoldiersOwnXOrZLineEndsAtOnce) {
    struct Case {
        const char* what;
        vec3 point;
        bool ends;
    };
    for (Case c : {Case{"same x", vec3(2, 0, 9), true}, Case{"same z", vec3(-7, 0, 3), true},
                   Case{"neither", vec3(-5, 0, 9), false}}) {
        SCOPED_TRACE(c.what);
        freshLevel();
        placePlayer(vec3(0, 0, -25));
        Soldier s = soldier("Ally", 1, vec3(2, 0, 3), 30);
        seconds(1.5f);
        const quat before = s.entity->transform().rotation();
        RoutineHandle turn = s.ai->startRoutine(s.ai->RotateTowards(c.point, 10, 2, false));
        EXPECT_EQ(turn.running(), !c.ends);
        EXPECT_EQ(s.ai->turning, !c.ends);
        frames(1);
        EXPECT_EQ(s.entity->transform().rotation() == before, c.ends);
    }
}

}  // namespace
}  // namespace npctest

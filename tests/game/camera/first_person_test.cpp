// The per-frame sequence and the first-person stages: pause guard, follow smoothing after
// teleports and recentres, stance height, roll return speed, deltaAmt and the landing dip.

#include <gtest/gtest.h>

#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_mover.h"
#include "platform/kit/world_recenter.h"
#include "tests/game/camera/camera_rig_fixture.h"

namespace sk::testing {
namespace {

using FirstPerson = CameraRigTest;

bool same(quat a, quat b) { return std::abs(glm::dot(a, b)) > 1 - 1e-6f; }

TEST_F(FirstPerson, AtTimeScaleZeroTheRigHoldsButTheLandingStageStillRuns) {
    cam->movingTime = -10;  // no cut at load, so the dip reaches the sights at once
    frames(6);  // into the dip the first frame on the ground starts
    const float dip = number("landValue");
    ASSERT_LT(dip, -0.05f);

    world->clock().setTimeScale(0);
    frames(1);
    const vec3 camAt = camera->transform().position();
    const quat camTurn = camera->transform().rotation();
    const vec3 pivotAt = pivot->transform().position();
    const vec3 follow = cam->tempLerpPos;
    motor->warp({5, 1, 5});
    look->thirdPerson = true;    // a kit value the first-person branch would clear
    sights->jumpOffset = 99;     // the one kit value a paused frame writes
    frames(10);

    EXPECT_EQ(camera->transform().position(), camAt);
    EXPECT_TRUE(same(camera->transform().rotation(), camTurn));
    EXPECT_EQ(pivot->transform().position(), pivotAt);
    EXPECT_EQ(cam->tempLerpPos, follow);
    EXPECT_TRUE(look->thirdPerson);
    EXPECT_FLOAT_EQ(number("landValue"), dip);
    EXPECT_FLOAT_EQ(sights->jumpOffset, dip * 0.3f);
}

TEST_F(FirstPerson, ATeleportCutsTheFollowAndHoldsTheJumpOffsetFor075s) {
    auto& mover = world->createEntity("Mover").addComponent<PlayerMover>();
    seconds(1.5f);
    // a jump by hand is glided over...
    motor->warp({10, 1, 0});
    frames(1);
    EXPECT_GT(glm::distance(cam->tempLerpPos, player->transform().position()), 1.0f);

    // ...a teleport is cut, and the landing dip does not reach the weapon meanwhile
    frames(30);
    mover.teleport(*motor, {-20, 1, 0});
    const float cutAt = world->clock().time();
    frames(1);
    while (world->clock().time() < cutAt + 0.7f) {
        EXPECT_NEAR(glm::distance(cam->tempLerpPos, player->transform().position()), 0, 1e-4f);
        EXPECT_FLOAT_EQ(cam->lerpSpeedAmt, 0);
        EXPECT_FLOAT_EQ(sights->jumpOffset, 0);
        frames(1);
    }
    seconds(0.1f);
    EXPECT_GT(cam->lerpSpeedAmt, 0);
    EXPECT_LE(cam->lerpSpeedAmt, cam->camSmoothSpeed);
}

TEST_F(FirstPerson, ARecentreSnapsTheFollowPositionWithTheWorld) {
    auto& recentre = *player->getComponent<WorldRecenter>();  // the shipped player's
    recentre.threshold = 5;
    keys->setAxis(Axis::MoveY, 1);
    while (!(recentre.lastRecenterTime > 0)) frames(1);
    ASSERT_GT(glm::length(recentre.totalShift), 5.0f);
    // the recentre ran after the camera; in the next frame the camera goes with the world
    // and is left only the walk's own smoothing lag, not the shift
    frames(1);
    EXPECT_LT(glm::distance(cam->tempLerpPos, player->transform().position()), 0.1f);
}

struct StanceCase {
    const char* name;
    Action stance;  // Crouch or Prone; Jump stands for "standing"
    bool move;
    float factor;  // of offsetAmt.y
};

class StanceHeight : public CameraRigTest, public ::testing::WithParamInterface<StanceCase> {};

TEST_P(StanceHeight, OffsetByStanceAndMovement) {
    const StanceCase& c = GetParam();
    frames(2);
    if (c.stance != Action::Jump) {
        hold(c.stance);
        frames(1);
        release(c.stance);
    }
    keys->setAxis(Axis::MoveY, c.move ? 1.0f : 0.0f);
    frames(3);
    EXPECT_FLOAT_EQ(number("stancePos"), cam->offset.y * c.factor);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, StanceHeight,
                         ::testing::Values(StanceCase{"StandingMoving", Action::Jump, true, 0},
                                           StanceCase{"CrouchedStill", Action::Crouch, false, 0},
                                           StanceCase{"CrouchedMoving", Action::Crouch, true, 0.5f},
                                           StanceCase{"ProneStill", Action::Prone, false, -0.7f},
                                           StanceCase{"ProneMoving", Action::Prone, true, -0.7f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstPerson, RollReturnsAt32InTheFirstSecondThenAtTheSightsSpeed) {
    sights->rollReturnSpeed = 7;
    sights->underwaterRollReturnSpeed = 3;
    seconds(0.9f);
    EXPECT_FLOAT_EQ(number("returnSpeedAmt"), 32);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(number("returnSpeedAmt"), 7);
    cam->viewUnderwater = true;
    frames(1);
    EXPECT_FLOAT_EQ(number("returnSpeedAmt"), 3);
}

TEST_F(FirstPerson, DeltaAmtIsTheClampedFrameTimeTimes75) {
    frames(3);
    frames(1, 2.0f);
    EXPECT_FLOAT_EQ(number("deltaAmt"), 75);
    frames(1, 1.0f / 60.0f);
    EXPECT_NEAR(number("deltaAmt"), 1.25f, 1e-5f);
}

struct DipCase {
    const char* name;
    bool zoomed;
    float bottomOffset;
};

class LandingDip : public CameraRigTest, public ::testing::WithParamInterface<DipCase> {};

TEST_P(LandingDip, DownForHalfItsLengthThenBackAndHandedToTheSights) {
    const DipCase& c = GetParam();
    hold(Action::Zoom, c.zoomed);
    seconds(1);
    motor->warp({0, 4, 0});  // a 3 m drop
    float deepest = 0, offsetAtDeepest = 0, lastInDip = -1;
    int dipFrames = 0;
    for (int i = 0; i < 90; ++i) {
        frames(1);
        const float v = number("landValue");
        if (v == 0) continue;
        ++dipFrames;
        if (v < deepest) {
            deepest = v;
            offsetAtDeepest = sights->jumpOffset;
        }
        lastInDip = v;
    }
    EXPECT_NEAR(dipFrames, 0.35f * 60, 1);
    EXPECT_NEAR(deepest, -0.175f, 0.02f);
    EXPECT_NEAR(offsetAtDeepest, c.bottomOffset, 0.006f);
    EXPECT_NEAR(lastInDip, 0, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, LandingDip,
                         ::testing::Values(DipCase{"Hip", false, -0.0525f}, DipCase{"Zoomed", true, -0.0175f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstPerson, LongFramesMoveTheDipByAtMostATenth) {
    frames(1, 0.25f);
    EXPECT_FLOAT_EQ(number("landValue"), -0.1f);
}

}  // namespace
}  // namespace sk::testing

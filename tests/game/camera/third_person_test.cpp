// The third-person view: the toggle's tap and hold rules, the scoped-weapon rule, entry,
// orbit rotation, distance, zoom, obstacle correction, the switch back and the exit.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/device/touch_axes.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "tests/game/camera/camera_rig_fixture.h"

namespace sk::testing {
namespace {

using ThirdPerson = CameraRigTest;

// The dot product's sign is dropped because q and -q are the same turn, and it is capped at 1
// because rounding can push it just above, where acos gives NaN. The result is in radians, from 0
// to pi.
float angleOf(quat a, quat b) { return 2 * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))); }

TEST_F(ThirdPerson, APressInFirstPersonSwitchesOnThePressNotTheRelease) {
    frames(5);
    // The toggle stays down for this frame, so the switch seen below can come only from the press.
    hold(Action::CameraToggle);
    frames(1);
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_TRUE(flag("tpState"));  // the entry ran in the same frame
    EXPECT_FALSE(sway->enabled());
    // Letting go of the press that entered must not count as a tap. If it did, tpSwitching would
    // be set and the following second would close the view again.
    release(Action::CameraToggle);
    seconds(1);
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_FALSE(flag("tpSwitching"));
}

TEST_F(ThirdPerson, ATapInThirdPersonClosesInGraduallyThenExits) {
    enterThirdPerson();
    // The camera has to be far out first, near its 6.5 m resting distance, or the count of
    // switching frames would say nothing about how gradual the way back is.
    ASSERT_GT(number("smoothedDistance"), 6);
    tapToggle();
    EXPECT_TRUE(flag("tpSwitching"));
    EXPECT_TRUE(cam->thirdPersonActive);

    int switchFrames = 0;
    float previous = number("smoothedDistance");
    // The cap of 120 frames lets a switch that never ends fail in the checks below instead of
    // hanging the run.
    while (cam->thirdPersonActive && switchFrames < 120) {
        frames(1);
        ++switchFrames;
        // The view is tested again after the frame, since the frame that ends the switch is judged
        // by the final values below and not by the steady shrinking.
        if (cam->thirdPersonActive) {
            EXPECT_LT(number("smoothedDistance"), previous);
            previous = number("smoothedDistance");
        }
    }
    EXPECT_GT(switchFrames, 10);  // gradual, not a cut
    EXPECT_FALSE(cam->thirdPersonActive);
    EXPECT_FLOAT_EQ(number("smoothedDistance"), 0);
    EXPECT_FLOAT_EQ(cam->zoomDistance, 0);
    EXPECT_TRUE(flag("tpState"));  // left for the first-person branch of the next frame
    frames(1);
    EXPECT_FALSE(flag("tpState"));
    EXPECT_TRUE(sway->enabled());
}

TEST_F(ThirdPerson, WithoutAllowFirstPersonATapDoesNothing) {
    cam->allowFirstPerson = false;
    enterThirdPerson();
    tapToggle();
    // The wait is long enough for a switch to have run its whole course, so a late or slow one
    // would show as well.
    seconds(2);
    EXPECT_FALSE(flag("tpSwitching"));
    EXPECT_TRUE(cam->thirdPersonActive);
}

TEST_F(ThirdPerson, HoldingTheToggleOrbitsAndALongHoldDoesNotSwitchBack) {
    enterThirdPerson();
    hold(Action::CameraToggle);
    // Orbiting begins after 0.2 s of holding, so 0.15 s is still too short. The next wait brings
    // the hold to 0.6 s, or 36 frames at 60 fps, which is past the 30 that separate a tap from a
    // long hold.
    seconds(0.15f);
    EXPECT_FALSE(cam->rotating);
    seconds(0.45f);  // past 30 frame times
    EXPECT_TRUE(cam->rotating);
    release(Action::CameraToggle);
    frames(1);
    EXPECT_FALSE(cam->rotating);
    // A switch back would show within this second, either as tpSwitching still set or as the view
    // already gone.
    seconds(1);
    EXPECT_FALSE(flag("tpSwitching"));
    EXPECT_TRUE(cam->thirdPersonActive);
}

TEST_F(ThirdPerson, AHoldReleasedInsideThirtyFrameTimesIsATapEvenAfterOrbitingBegan) {
    enterThirdPerson();
    hold(Action::CameraToggle);
    seconds(0.3f);  // 18 frames at 60 fps: past 0.2 s, inside 30 frame times
    ASSERT_TRUE(cam->rotating);
    // Two limits are at work here: 0.2 s starts the orbit, and 30 frame times end the chance of a
    // tap. A release between them both stops the orbit and starts the switch back.
    release(Action::CameraToggle);
    frames(1);
    EXPECT_TRUE(flag("tpSwitching"));
    EXPECT_FALSE(cam->rotating);
}

TEST_F(ThirdPerson, ScrollZoomsOnlyWhileOrbitingAndStaysWithinTheLimits) {
    enterThirdPerson();
    TouchAxes& axes = world->service<TouchAxes>();
    // An axis keeps its value until it is set again, so this -1 still acts when orbiting begins
    // further down and then drives the distance out to maxZoom.
    axes.set("Mouse Scroll Wheel", -1);
    frames(5);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom * 0.65f);  // not orbiting: ignored

    hold(Action::CameraToggle);
    seconds(0.3f);
    ASSERT_TRUE(cam->rotating);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom);
    axes.set("Mouse Scroll Wheel", 0.1f);
    frames(1);
    // A scroll of 0.1 takes 0.5 off the distance in a single frame, so exactly one frame may run
    // before the check.
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->maxZoom - 0.5f);
    // Positive scroll pulls in, and a value this large overshoots the near limit, so the distance
    // must stop at minZoom.
    axes.set("Mouse Scroll Wheel", 3);
    frames(1);
    EXPECT_FLOAT_EQ(cam->zoomDistance, cam->minZoom);
}

struct AimCase {
    const char* name;
    // A swing delay above zero is what makes the weapon count as melee here; with 0 it aims as a
    // gun.
    float meleeSwingDelay;
    bool pullsIn;
};

class AimingZoom : public CameraRigTest, public ::testing::WithParamInterface<AimCase> {};

// zoomDistance is the distance the camera eases toward, not where it currently is, so it can jump
// to minZoom and back within a few frames. The distance chosen by the player has to survive the
// aiming.
TEST_P(AimingZoom, PullsInToMinZoomUnlessMeleeAndGivesTheDistanceBack) {
    const AimCase& c = GetParam();
    rifle->meleeSwingDelay = c.meleeSwingDelay;
    enterThirdPerson();
    // a distance of the player's own, to see it come back
    hold(Action::CameraToggle);
    // Scroll counts only while orbiting, and orbiting needs more than 0.2 s of holding.
    seconds(0.3f);
    world->service<TouchAxes>().set("Mouse Scroll Wheel", 0.1f);
    frames(1);
    // Without this reset every further orbiting frame would take off another 0.5, and the distance
    // would no longer be the expected 6.5 - 0.5 = 6.
    world->service<TouchAxes>().set("Mouse Scroll Wheel", 0);
    seconds(0.3f);  // a long hold, so the release is no tap
    release(Action::CameraToggle);
    seconds(1);
    const float before = cam->zoomDistance;
    ASSERT_TRUE(cam->thirdPersonActive);
    ASSERT_FLOAT_EQ(before, cam->maxZoom * 0.65f - 0.5f);

    hold(Action::Zoom);
    frames(3);
    // A melee weapon leaves the distance alone while zooming, so for it the value before and
    // during aiming is the same.
    EXPECT_FLOAT_EQ(cam->zoomDistance, c.pullsIn ? cam->minZoom : before);
    release(Action::Zoom);
    frames(1);
    EXPECT_FLOAT_EQ(cam->zoomDistance, before);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, AimingZoom,
                         ::testing::Values(AimCase{"Gun", 0, true}, AimCase{"MeleeSwing", 0.3f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The scoped weapon overrides the player's choice of view only while Zoom is held. The view comes
// back in the frame after the release, with no second press of the toggle.
TEST_F(ThirdPerson, AScopedWeaponAimsInFirstPersonAndHandsBackOnRelease) {
    rifle->scopedAim = true;
    enterThirdPerson();
    hold(Action::Zoom);
    frames(1);
    EXPECT_FALSE(cam->thirdPersonActive);
    EXPECT_FALSE(flag("tpSwitching"));  // at once, not gradually
    // tpState lags one frame behind thirdPersonActive, because the first-person branch of the next
    // frame does the clean-up.
    frames(1);
    EXPECT_FALSE(flag("tpState"));
    release(Action::Zoom);
    frames(1);
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_TRUE(flag("tpState"));
}

struct EntryCase {
    const char* name;
    bool sprint;
    float start;  // distance behind the anchor at entry
};

class EntryDistance : public CameraRigTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryDistance, StartsCloserWhileSprinting) {
    const EntryCase& c = GetParam();
    keys->setAxis(Axis::MoveY, 1);
    hold(Action::Sprint, c.sprint);
    frames(10);
    // Sprinting depends on the motor's own state, so it is confirmed before entry; otherwise both
    // cases could start from the same distance.
    ASSERT_EQ(motor->sprinting, c.sprint);
    hold(Action::CameraToggle);
    frames(1);
    // the entry's start, then this frame's first easing step toward 6.5 m
    const float ease = world->clock().smoothDeltaTime() * 9;
    // With a smoothed frame time of 1/60 the ease is 9/60 = 0.15. Walking gives 0.45 + 6.05 * 0.15
    // = 1.3575 and sprinting gives 0.30 + 6.2 * 0.15 = 1.23.
    EXPECT_NEAR(number("smoothedDistance"), c.start + (cam->maxZoom * 0.65f - c.start) * ease, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, EntryDistance,
                         ::testing::Values(EntryCase{"Walking", false, 0.45f}, EntryCase{"Sprinting", true, 0.30f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlerpCase {
    const char* name;
    float timeScale;
    float realFrame;  // chosen so the scaled frame time is 1/60 either way
    float fraction;
};

class OrbitTurn : public CameraRigTest, public ::testing::WithParamInterface<SlerpCase> {};

// The orbit turns by a slerp whose fraction is 0.35 at full speed. Dividing by the time scale
// gives 0.35 / 0.5 = 0.70 at half speed, although both cases have the same scaled frame time.
TEST_P(OrbitTurn, SlerpFractionIsDividedByTheTimeScale) {
    const SlerpCase& c = GetParam();
    enterThirdPerson();
    world->clock().setTimeScale(c.timeScale);
    // This second lets the smoothed frame time settle at its new value, and lets camRotation catch
    // up with the view, so that the turn measured below starts from rest.
    seconds(1, c.realFrame);
    ASSERT_NEAR(world->clock().smoothDeltaTime(), 1.0f / 60.0f, 1e-5f);

    const quat before = rotation("camRotation");
    look->heading += 40;
    frames(1, c.realFrame);
    // The goal is read after the frame, from the angles that frame actually used, so the ratio
    // measures the slerp alone.
    const quat goal = eulerToQuat({-number("vertical"), number("horizontal"), 0});
    const quat after = rotation("camRotation");
    // A slerp covers its arc evenly, so the angle turned divided by the whole angle is the
    // fraction itself.
    EXPECT_NEAR(angleOf(before, after) / angleOf(before, goal), c.fraction, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, OrbitTurn,
                         ::testing::Values(SlerpCase{"FullSpeed", 1, 1.0f / 60, 0.35f},
                                           SlerpCase{"HalfSpeed", 0.5f, 1.0f / 30, 0.70f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ObstacleCase {
    const char* name;
    const char* tag;
    bool blocks;
};

class Obstacle : public CameraRigTest, public ::testing::WithParamInterface<ObstacleCase> {};

// Only the tag differs between the cases; the wall's size and place are the same. Usable and
// NoHitMark objects must not push the camera in.
TEST_P(Obstacle, AWallBehindThePlayerKeepsTheCameraInFrontOfIt) {
    const ObstacleCase& c = GetParam();
    makeWall({0, 2, -3.5f}, {10, 8, 1}, c.tag);  // near face 3 m behind the player
    enterThirdPerson(2);
    const float z = camera->transform().position().z;
    if (c.blocks) {
        // Being in front of the near face is not enough: the camera must also stay clear of it by
        // the collision sphere's radius.
        EXPECT_GT(z, -3 + cam->sphereSizeTpCol);
        // targetDistance is the correction added to the wanted 6.5 m, and it is zero when nothing
        // blocks. To come to the face at 3 m takes -3.5, and the sphere's clearance takes a little
        // more.
        EXPECT_LT(number("targetDistance"), -3.5f);
    } else {
        EXPECT_LT(z, -6);
        EXPECT_FLOAT_EQ(number("targetDistance"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(CameraControl, Obstacle,
                         ::testing::Values(ObstacleCase{"Wall", "Untagged", true},
                                           ObstacleCase{"Usable", "Usable", false},
                                           ObstacleCase{"NoHitMark", "NoHitMark", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of these alone decides the placement of an otherwise idle shoulder camera.
enum class Busy { Nothing, Orbiting, MoveX, MoveY, Fire, Grenade, Melee, JustReleasedFire, OffhandThrow,
                  ConstantLooking, Zoomed };

struct PlacementCase {
    const char* name;
    Busy busy;
    bool freeOrbit;
};

class Placement : public CameraRigTest, public ::testing::WithParamInterface<PlacementCase> {
protected:
    // This has to return void, because gtest's ASSERT macros leave the enclosing function with a
    // bare return.
    void make(Busy b) {
        switch (b) {
            case Busy::Nothing: break;
            case Busy::Orbiting:
                // The toggle is left down on purpose, so the camera is still orbiting in the frame
                // the test measures.
                hold(Action::CameraToggle);
                seconds(0.3f);
                ASSERT_TRUE(cam->rotating);
                break;
            case Busy::MoveX: keys->setAxis(Axis::MoveX, -1); break;
            case Busy::MoveY: keys->setAxis(Axis::MoveY, 1); break;
            case Busy::Fire: hold(Action::Fire); break;
            case Busy::Grenade: hold(Action::Grenade); break;
            case Busy::Melee: hold(Action::Melee); break;  // pressed in the next frame
            // The time is stamped directly, with no shot fired, so that the recent release is the
            // only reason for follow mode.
            case Busy::JustReleasedFire: rifle->releaseTime = world->clock().time(); break;
            case Busy::OffhandThrow: inventory->offhandThrowActive = true; break;
            // the shipped player's body tells the camera every frame
            case Busy::ConstantLooking: player->getComponent<PlayerBody>()->alwaysFaceView = true; break;
            case Busy::Zoomed: hold(Action::Zoom); break;
        }
    }
};

// Two transforms compete to carry the view. In free orbit the main camera takes camRotation and
// the pivot stays behind; in follow mode the pivot takes it, so comparing the pivot with
// camRotation tells the modes apart.
TEST_P(Placement, FreeOrbitTurnsTheMainCameraAndFollowModeTheViewPivot) {
    const PlacementCase& c = GetParam();
    enterThirdPerson();
    make(c.busy);
    look->heading += 40;  // so camRotation moves away from where the pivot was left
    frames(1);

    const quat camRotation = rotation("camRotation");
    const float pivotOff = angleOf(pivot->transform().rotation(), camRotation);
    if (c.freeOrbit) {
        EXPECT_LT(angleOf(camera->transform().rotation(), camRotation), 1e-3f);
        // The limit of 0.05 rad is about 3 degrees, small beside the 40 degrees added to the
        // heading, but far above rounding error.
        EXPECT_GT(pivotOff, 0.05f);  // the pivot keeps its own heading
    } else {
        EXPECT_LT(pivotOff, 1e-3f);
    }
    EXPECT_EQ(look->idleRotate, c.freeOrbit);
    EXPECT_EQ(flag("idleRotating"), c.freeOrbit);  // never orbiting while moving here
}

INSTANTIATE_TEST_SUITE_P(
    CameraControl, Placement,
    ::testing::Values(PlacementCase{"Idle", Busy::Nothing, true}, PlacementCase{"Orbiting", Busy::Orbiting, true},
                      PlacementCase{"MoveX", Busy::MoveX, false}, PlacementCase{"MoveY", Busy::MoveY, false},
                      PlacementCase{"Fire", Busy::Fire, false}, PlacementCase{"Grenade", Busy::Grenade, false},
                      PlacementCase{"Melee", Busy::Melee, false},
                      PlacementCase{"JustReleasedFire", Busy::JustReleasedFire, false},
                      PlacementCase{"OffhandThrow", Busy::OffhandThrow, false},
                      PlacementCase{"ConstantLooking", Busy::ConstantLooking, false},
                      PlacementCase{"Zoomed", Busy::Zoomed, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThirdPerson, OrbitingWhileMovingHandsThePivotsHeadingBackToTheMouseLook) {
    enterThirdPerson();
    keys->setAxis(Axis::MoveY, 1);
    frames(1);  // follow mode: the pivot carries the view
    hold(Action::CameraToggle);
    seconds(0.6f);  // a long hold: orbiting, and its release is no tap
    ASSERT_TRUE(cam->rotating);
    EXPECT_TRUE(flag("rotated"));
    look->heading += 70;  // the player swings the camera round while walking on
    seconds(0.5f);

    // The pivot's heading is read before the release, since it is the value that the next frame
    // must give back to the mouse look.
    const float pivotHeading = pivot->transform().eulerAngles().y;
    // Without a clear gap between the two headings, the equality checked below could hold even if
    // nothing had been handed back.
    ASSERT_GT(std::abs(look->heading - pivotHeading), 30);
    release(Action::CameraToggle);
    frames(1);  // still moving: follow mode again
    EXPECT_FLOAT_EQ(look->heading, pivotHeading);
    EXPECT_FALSE(flag("rotated"));
    EXPECT_FALSE(flag("tpSwitching"));
}

TEST_F(ThirdPerson, TheExitLooksWhereTheOrbitLookedWithRecoilCleared) {
    enterThirdPerson();
    look->heading = 40;
    look->pitch = 12;
    // The orbit reaches its new angles over several frames, so it gets a second to settle at 40
    // and 12.
    seconds(1);
    tapToggle();
    while (cam->thirdPersonActive) frames(1);
    // These are set after the view has ended but before the frame that runs the exit, so only the
    // exit can have cleared them.
    look->recoilX = 2;
    look->recoilY = -3;
    look->horizontalDelta = 1;
    frames(1);  // the first-person frame that runs the exit

    const float vertical = number("vertical"), horizontal = number("horizontal");
    // The recoil of 2 and -3 must not leak into the result; the angles are the orbit's own.
    EXPECT_NEAR(horizontal, 40, 1e-3f);
    EXPECT_NEAR(vertical, 12, 1e-3f);
    const quat view = eulerToQuat({-vertical, horizontal, 0});
    EXPECT_LT(angleOf(pivot->transform().rotation(), view), 1e-3f);
    EXPECT_LT(angleOf(camera->transform().rotation(), view), 1e-3f);
    // The mouse look has to take over exactly the angles the camera shows, or the view would jump
    // when it next applies its own.
    EXPECT_FLOAT_EQ(look->heading, horizontal);
    EXPECT_FLOAT_EQ(look->pitch, vertical);
    EXPECT_EQ(look->recoilX, 0);
    EXPECT_EQ(look->recoilY, 0);
    EXPECT_EQ(look->horizontalDelta, 0);
    EXPECT_EQ(look->baseRotation, kIdentity);
    EXPECT_TRUE(look->enabled());
    EXPECT_TRUE(sway->enabled());
    EXPECT_FALSE(flag("tpState"));
}

}  // namespace
}  // namespace sk::testing

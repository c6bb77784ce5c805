// The rig's set-up and its two small operations.

#include <gtest/gtest.h>

#include "platform/kit/world_recenter.h"
#include "platform/physics/layer_mask.h"
#include "tests/game/camera/camera_rig_fixture.h"

namespace sk::testing {
namespace {

struct ClampCase {
    float angle, min, max, expected;
};

class ClampAngleTable : public ::testing::TestWithParam<ClampCase> {};

// The remainder of a division by 360 keeps the angle's sign, and the clamp comes second: 725
// leaves 5, which lies in range, while -370 leaves -10.
TEST_P(ClampAngleTable, RemainderWithTheAnglesSignThenClamp) {
    const ClampCase& c = GetParam();
    EXPECT_FLOAT_EQ(game::CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected);
}

// Pairs that tell the two steps apart: 370 is brought into range by the remainder, whereas 200 is
// under a full turn and goes straight to the upper limit of 85.
INSTANTIATE_TEST_SUITE_P(CameraControl, ClampAngleTable,
                         ::testing::Values(ClampCase{370, -25, 85, 10}, ClampCase{-370, -360, 360, -10},
                                           ClampCase{725, -25, 85, 5}, ClampCase{-30, -25, 85, -25},
                                           ClampCase{200, -25, 85, 85}, ClampCase{-200, -25, 85, -25},
                                           // no wrap into [-180, 180]: 350 is not -10
                                           ClampCase{350, -25, 85, 85}));

using CameraSetUp = CameraRigTest;

TEST_F(CameraSetUp, FindsEveryPartAndLeavesTheRecentreEmptyWhenThePlayerHasNone) {
    frames(1);
    EXPECT_EQ(cam->weaponObj.get(), weapons);
    EXPECT_EQ(cam->FPSWalkerComponent.get(), motor);
    EXPECT_EQ(cam->MouseLookComponent.get(), look);
    EXPECT_EQ(cam->GunSwayComponent.get(), sway);
    EXPECT_EQ(cam->mainCameraTransform.get(), &camera->transform());
    EXPECT_TRUE(field("WorldRecenterComponent").is_null());
    EXPECT_EQ(v2("offsetAmt"), cam->offset);
    // No cast has hit anything yet, so the stored hit is all zeros.
    EXPECT_EQ(field("hit"), (nlohmann::json{{"point", {0, 0, 0}}, {"normal", {0, 0, 0}}, {"distance", 0}}));
    EXPECT_TRUE(cam->enabled());
    // A complete rig sets itself up silently; the missing recentre is optional and is not
    // reported.
    EXPECT_TRUE(logs->lines().empty());
}

TEST_F(CameraSetUp, TakesTheWorldRecentreWhenThePlayerHasOne) {
    player->addComponent<WorldRecenter>();
    frames(1);
    // The field table writes a component reference as the name of its entity, hence "Player".
    EXPECT_EQ(field("WorldRecenterComponent"), "Player");
}

TEST_F(CameraSetUp, AnIncompleteRigIsLoggedWithItsPathAndStaysStill) {
    // Works because the set-up has not run yet: the part is removed before the first frame looks
    // for it.
    cam->playerObj.reset();
    frames(3);
    // One line after three frames: the camera disables itself at the first failure and does not
    // report again.
    ASSERT_EQ(logs->lines().size(), 1u);
    const std::string& line = logs->lines()[0].text;
    EXPECT_NE(line.find("Camera Rig/Main Camera"), std::string::npos) << line;
    EXPECT_NE(line.find("playerObj"), std::string::npos) << line;
    EXPECT_FALSE(cam->enabled());
}

// Mended fault: a required part destroyed mid-scene used to fault the next frame.
class PartLostMidRun : public CameraRigTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PartLostMidRun, IsLoggedOnceWithThePathAndTheCameraStops) {
    if (GetParam()) enterThirdPerson();
    else frames(5);
    // Makes sure the single line counted below comes from the loss and not from the set-up.
    ASSERT_TRUE(logs->lines().empty());
    world->destroy(*weapons);
    frames(1);  // gone at the end of this frame
    // Taken once the weapons are gone, so the five frames after it must leave the camera exactly
    // where it was.
    const vec3 cameraAt = camera->transform().position();
    frames(5);

    ASSERT_EQ(logs->lines().size(), 1u);
    const std::string& line = logs->lines()[0].text;
    EXPECT_NE(line.find("Camera Rig/Main Camera: the rig lost weapons entity of the player controller"),
              std::string::npos)
        << line;
    EXPECT_FALSE(cam->enabled());
    EXPECT_EQ(camera->transform().position(), cameraAt);
}

INSTANTIATE_TEST_SUITE_P(CameraControl, PartLostMidRun, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "ThirdPerson" : "FirstPerson"); });

// AdjustLineOfSight casts from far off the player so only the test's walls count.
struct SightCase {
    const char* name;
    float wallFace;       // distance to the wall's near face along the cast; 0: no wall
    const char* frontTag;  // a thin box tagged this stands 1 m before the wall; null: none
    bool emptyMask;
    float expected;
};

class LineOfSight : public CameraRigTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(LineOfSight, CorrectionForTheFirstHitThatCounts) {
    const SightCase& c = GetParam();
    const vec3 origin(0, 5, -50);
    const float radius = 0.3f;  // the default sphereSizeTpCol
    // The cast is a sphere, which touches the wall one radius before its centre would get there.
    // For a face at 3 m the box centre goes to 3 + 0.3 + 0.5 = 3.8, its near side is at 3.3, and
    // the sphere stops after 3 m.
    if (c.wallFace > 0) makeWall(origin + vec3(0, 0, c.wallFace + radius + 0.5f), vec3(4, 4, 1));
    // Centred a metre in front of the wall's near side: for 3 m that is 2.3 against 3.3, so the
    // tagged box is the first thing hit.
    if (c.frontTag) makeWall(origin + vec3(0, 0, c.wallFace + radius - 1.0f), vec3(4, 4, 0.1f), c.frontTag);
    frames(1);
    // Set after the set-up frame and followed by no other, so the camera's own update cannot
    // change the distance or the mask before the call.
    cam->zoomDistance = 5;
    if (c.emptyMask) cam->clipMask = LayerMask::nothing();
    // the camera hands over an offset direction that is not unit length
    EXPECT_NEAR(game::CameraControlAccess::AdjustLineOfSight(*cam, origin, vec3(0, 0, 2)), c.expected, 1e-3f);
}

// With a zoom of 5 the corrections follow hit distance - zoom - 0.5: a wall at 3 m gives 3 - 5 -
// 0.5 = -2.5. A wall at 6 m is out of reach and gives 0. When the first hit is tagged Usable or
// NoHitMark the result is 0 as well, even though a plain wall stands behind it within reach.
INSTANTIATE_TEST_SUITE_P(
    CameraControl, LineOfSight,
    ::testing::Values(SightCase{"NothingHit", 0, nullptr, false, 0}, SightCase{"WallAt3m", 3, nullptr, false, -2.5f},
                      SightCase{"WallAt5m", 4.999f, nullptr, false, -0.5f},
                      SightCase{"WallBeyondZoom", 6, nullptr, false, 0},
                      SightCase{"UsableBeforeWall", 3, "Usable", false, 0},
                      SightCase{"NoHitMarkBeforeWall", 3, "NoHitMark", false, 0},
                      SightCase{"EmptyClipMask", 3, nullptr, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sk::testing

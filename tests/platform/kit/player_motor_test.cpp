/*
 * Drives a player rig through simulated frames and checks how its motor moves the body: pace per
 * stance, heading, jumps, falls, leaning, walls, moving platforms, water, teleports and pauses.
 * Tests put fake key and axis values into the rig, let frames run, then read the transform, the
 * motor's public state and the link that the camera reads from. Input stays set until a test
 * clears it, so a later step often keeps walking on an axis set earlier. The last test builds its
 * own rig, because the components it adds must be there before the first frame.
 */
#include <gtest/gtest.h>

#include "platform/kit/camera_rig_link.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_mover.h"
#include "platform/kit/water_zone.h"
#include "platform/kit/world_recenter.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

class Motor : public KitTest {
protected:
    void SetUp() override {
        makeFloor();
        rig = makePlayer();
        frames(10);  // settle on the floor
    }
    vec3 pos() const { return rig.player->transform().position(); }
    // The second frame runs with the key up, so the next tap of the same action counts as a new
    // press and not as a key still held. Stance keys toggle, which makes that separation matter:
    // two taps of Crouch must give two changes.
    void tap(Action a) {
        rig.keys->set(a, true);
        frames(1);
        rig.keys->set(a, false);
        frames(1);
    }

    PlayerRig rig;
};

// One row pairs an optional stance tap with an optional held key and gives the distance expected
// after one second of forward input. Action::Count stands for no key in both action fields.
struct PaceCase {
    const char* name;
    Action hold;  // Action::Count for none
    Action tapFirst;
    float speed;
};

class Pace : public Motor, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(Pace, ForwardInputMovesTheBodyAtItsStanceSpeed) {
    const PaceCase& c = GetParam();
    if (c.tapFirst != Action::Count) tap(c.tapFirst);
    if (c.hold != Action::Count) rig.keys->set(c.hold, true);
    // Taken after the stance tap, because crouching or going prone lowers the body's centre; a
    // start taken earlier would make the height check below compare two stances.
    vec3 start = pos();
    rig.keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    EXPECT_NEAR(pos().z - start.z, c.speed, 0.1f);
    EXPECT_NEAR(pos().x, start.x, 1e-3f);
    EXPECT_NEAR(pos().y, start.y, 0.02f);  // stays on the floor
    EXPECT_TRUE(rig.motor->grounded);
    EXPECT_TRUE(rig.motor->moving);
    // Sprint counts only from standing. The row that taps Crouch and then holds Sprint must report
    // false here and cover 2 units, the crouch pace, and not 7.
    EXPECT_EQ(rig.motor->sprinting, c.hold == Action::Sprint && c.tapFirst == Action::Count);
}

INSTANTIATE_TEST_SUITE_P(PlayerMotor, Pace,
                         ::testing::Values(PaceCase{"Walk", Action::Count, Action::Count, 4},
                                           PaceCase{"Sprint", Action::Sprint, Action::Count, 7},
                                           PaceCase{"Crouch", Action::Count, Action::Crouch, 2},
                                           PaceCase{"Prone", Action::Count, Action::Prone, 1},
                                           PaceCase{"SprintFromCrouchStaysSlow", Action::Sprint, Action::Crouch, 2}),
                         [](const ::testing::TestParamInfo<PaceCase>& i) { return std::string(i.param.name); });

TEST_F(Motor, TheMouseLookHeadingSteersTheBody) {
    // Heading 90 turns forward from +z to +x, so a second of walking at 4 units per second ends
    // near x = 4 with z unchanged.
    rig.look->heading = 90;
    rig.keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    EXPECT_NEAR(pos().x, 4, 0.1f);
    EXPECT_NEAR(pos().z, 0, 0.01f);
}

TEST_F(Motor, AJumpLeavesTheGroundAndLands) {
    float floorY = pos().y;
    rig.keys->set(Action::Jump, true);
    frames(1);
    rig.keys->set(Action::Jump, false);
    EXPECT_TRUE(rig.motor->jumping);
    float top = floorY;
    // Sampling after every frame catches the peak wherever it falls, and the loop runs long enough
    // for the body to be back on the floor when the landing checks follow.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        top = std::max(top, pos().y);
    }
    // This is the ballistic peak v²/(2g): 25 / 40 = 0.625 units. The tolerance allows for movement
    // in whole frames, where the sampled top can differ slightly from the exact curve.
    EXPECT_NEAR(top - floorY, 5.0f * 5.0f / (2 * 20), 0.05f);
    EXPECT_TRUE(rig.motor->grounded);
    EXPECT_FALSE(rig.motor->jumping);
    EXPECT_FLOAT_EQ(rig.motor->fallDistance, 0);
    EXPECT_NEAR(pos().y, floorY, 0.02f);
}

TEST_F(Motor, FallDistanceGrowsInTheAirAndClearsOnLanding) {
    // A warp gives height without a jump, so the fall distance that builds up here comes from
    // dropping alone.
    rig.motor->warp(vec3(0, 6, 0));
    frames(30);
    EXPECT_FALSE(rig.motor->grounded);
    EXPECT_GT(rig.motor->fallDistance, 1.25f);
    seconds(2);
    EXPECT_TRUE(rig.motor->grounded);
    EXPECT_FLOAT_EQ(rig.motor->fallDistance, 0);
}

TEST_F(Motor, StanceSetsEyeHeightAndCapsuleAndALowCeilingKeepsThePlayerDown) {
    tap(Action::Crouch);
    EXPECT_TRUE(rig.motor->crouched);
    EXPECT_FLOAT_EQ(rig.motor->eyeHeight, rig.motor->crouchEyeHeight);
    EXPECT_NEAR(rig.motor->capsuleHeight(), 1.4f, 1e-4f);
    frames(10);
    // The transform sits at the capsule's centre, so a crouched capsule 1.4 high standing on the
    // floor at y = 0 has its position at 0.7.
    EXPECT_NEAR(pos().y, 0.7f, 0.02f);  // feet stay on the floor

    Entity& ceiling = world->createEntity("Ceiling");
    // The slab is 0.2 thick and centred at 1.8, so its underside is at 1.7. The 1.4 capsule fits
    // below it, while standing up must be refused.
    ceiling.transform().setPosition(vec3(0, 1.8f, 0));
    ceiling.addComponent<BoxCollider>().size = vec3(4, 0.2f, 4);
    tap(Action::Crouch);
    EXPECT_TRUE(rig.motor->crouched);  // no room to stand

    world->destroy(ceiling);
    frames(1);
    // The same tap that was refused under the slab now works, so the refusal left the player
    // crouched and did not store a pending change.
    tap(Action::Crouch);
    EXPECT_FALSE(rig.motor->crouched);
    EXPECT_FLOAT_EQ(rig.motor->eyeHeight, rig.motor->standingEyeHeight);
}

TEST_F(Motor, WallsStopTheBodyUnlessTheirPairWithTheCapsuleIsSwitchedOff) {
    Entity& wall = world->createEntity("Wall");
    wall.transform().setPosition(vec3(0, 1, 2));
    auto& box = wall.addComponent<BoxCollider>();
    box.size = vec3(4, 2, 0.2f);
    rig.keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    // The wall's near face is at 2 - 0.1 = 1.9, and the body's centre stops another 0.4 short of
    // it, at z = 1.5.
    EXPECT_NEAR(pos().z, 2 - 0.1f - 0.4f, 0.03f);

    // Forward input is still held, so the body walks on as soon as the pair is ignored. The wall's
    // far face is at 2.1, and passing z = 3 shows the body went through instead of being nudged.
    world->service<PhysicsWorld>().ignoreCollision(*rig.motor->capsule, box);
    seconds(1);
    EXPECT_GT(pos().z, 3);
}

TEST_F(Motor, StandingOnAPlatformParentsTheBodyAndLeavingItPutsItBack) {
    Entity& root = world->createEntity("Player Root");
    rig.player->transform().setParent(&root.transform());
    // The parent the motor restores once the body steps off a platform. Without it the last check
    // could not tell a return to the root from a plain detach.
    rig.motor->rootObj = &root;
    Entity& lift = world->createEntity("Lift");
    lift.transform().setPosition(vec3(0, 0.05f, 3));
    lift.addComponent<BoxCollider>().size = vec3(2, 0.1f, 2);
    lift.addComponent<Rigidbody>();

    rig.keys->setAxis(Axis::MoveY, 1);
    // At 4 units per second this covers about 3 units, which ends on the middle of the lift: its
    // box spans z = 2 to 4 and its top is only 0.1 above the floor.
    seconds(0.75f);
    rig.keys->setAxis(Axis::MoveY, 0);
    frames(5);
    EXPECT_EQ(rig.player->transform().parent(), &lift.transform());

    // No input is active here, so the player's x can reach 5 only by following the lift as its
    // child.
    lift.transform().setPosition(vec3(5, 0.05f, 3));  // the lift carries the player
    frames(1);
    EXPECT_NEAR(pos().x, 5, 0.01f);

    // Walking along +x for a second takes the body about 4 units, well past the lift's edge at x =
    // 6, so it must be handed back to the root.
    rig.look->heading = 90;
    rig.keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    EXPECT_EQ(rig.player->transform().parent(), &root.transform());
}

TEST_F(Motor, LeaningMovesTheLeanPointAndRollsTheView) {
    rig.keys->set(Action::LeanRight, true);
    seconds(0.5f);
    // Exact equality holds because the lean stops at its limit instead of easing towards it or
    // overshooting. Left is the same distance with a negative sign.
    EXPECT_FLOAT_EQ(rig.motor->leanAmt, rig.motor->leanDistance);
    EXPECT_FLOAT_EQ(rig.motor->leanAngleAmt, rig.motor->leanAngle);
    EXPECT_NEAR(rig.motor->leanObj->localPosition().x, rig.motor->leanDistance, 1e-5f);
    rig.keys->set(Action::LeanRight, false);
    rig.keys->set(Action::LeanLeft, true);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(rig.motor->leanAmt, -rig.motor->leanDistance);
}

TEST_F(Motor, WaterMakesTheBodySwimAndPutsTheCameraUnderwater) {
    Entity& pool = world->createEntity("Pool");
    // The trigger box reaches from y = -1 to 5 and from z = 7 to 13. Both the body at y = 2 and
    // the pivot at 2.8 are therefore inside, and there is room to swim up before the surface.
    pool.transform().setPosition(vec3(0, 2, 10));
    auto& volume = pool.addComponent<BoxCollider>();
    volume.size = vec3(6, 6, 6);
    volume.isTrigger = true;
    pool.addComponent<WaterZone>();
    frames(1);
    rig.motor->warp(vec3(0, 2, 10));
    // The view has its own underwater flag, so the pivot is put in the water as well as the body.
    rig.pivot->transform().setPosition(vec3(0, 2.8f, 10));
    frames(3);
    EXPECT_TRUE(rig.motor->swimming);
    EXPECT_TRUE(rig.link->viewUnderwater);
    float y = pos().y;
    rig.keys->set(Action::Jump, true);
    seconds(0.5f);
    EXPECT_GT(pos().y, y + 1);  // swims up

    rig.keys->set(Action::Jump, false);
    // Ten units behind the origin is outside the pool, so both flags must clear again and not stay
    // latched from the first visit.
    rig.motor->warp(vec3(0, 1, -10));
    frames(3);
    EXPECT_FALSE(rig.motor->swimming);
    EXPECT_FALSE(rig.link->viewUnderwater);
}

TEST_F(Motor, TheMoverTeleportsTheBodyAndCutsTheCamera) {
    Entity& pad = world->createEntity("Pad");
    pad.transform().setPosition(vec3(0, 1, 3));
    auto& trigger = pad.addComponent<BoxCollider>();
    trigger.isTrigger = true;
    auto& mover = pad.addComponent<PlayerMover>();
    Entity& dest = world->createEntity("Destination");
    dest.transform().setPosition(vec3(40, 1, 40));
    mover.destination = &dest.transform();
    rig.keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    rig.keys->setAxis(Axis::MoveY, 0);
    // The pad is reached part of the way through the second, and the body keeps walking from the
    // destination for the rest of it. A full second covers 4 units, so 4.5 bounds the drift.
    EXPECT_LT(distance(pos(), vec3(40, 1, 40)), 4.5f);
    vec3 eye = vec3(40, 1, 40) + vec3(0, rig.motor->standingEyeHeight, 0);
    // All three camera positions equal the eye point at the destination exactly. A value still
    // being smoothed from the old place would lie somewhere between the two.
    EXPECT_EQ(rig.link->targetPos, eye);
    EXPECT_EQ(rig.link->tempLerpPos, eye);
    EXPECT_EQ(rig.link->camPos, eye);
    EXPECT_GT(rig.link->movingTime, 0);
}

TEST_F(Motor, AStoppedBodyIgnoresInputAndAPauseFreezesIt) {
    rig.keys->setAxis(Axis::MoveY, 1);
    // The axis is already held when time stops, so an unchanged position shows that the pause
    // blocks movement and not that input is absent.
    world->clock().setTimeScale(0);
    vec3 start = pos();
    seconds(0.5f);
    EXPECT_EQ(pos(), start);
    // Time runs again before movement is disabled, which leaves moveEnabled as the one thing
    // holding the body still in the second half.
    world->clock().setTimeScale(1);
    rig.motor->moveEnabled = false;
    seconds(0.5f);
    EXPECT_NEAR(pos().z, start.z, 1e-3f);
}

}  // namespace
}  // namespace sk::testing

namespace sk::testing {
namespace {

TEST_F(KitTest, TheOptionalRolesWriteWhatTheCameraReads) {
    PlayerRig rig = makePlayer();
    auto& recenter = rig.player->addComponent<WorldRecenter>();
    recenter.threshold = 100;
    auto& body = rig.player->addComponent<PlayerBody>();
    Entity& model = world->createEntity("Body Model", &rig.player->transform());
    body.bodyModel = &model;
    body.alwaysFaceView = true;
    Entity& house = world->createEntity("House");
    // Stands for the rest of the world: a recentre must move it by the same offset as the player.
    house.transform().setPosition(vec3(130, 0, 10));
    frames(1);
    EXPECT_EQ(rig.link->PlayerCharacterComponent.get(), &body);
    EXPECT_EQ(rig.link->PlayerCharacterObj.get(), rig.player);
    EXPECT_TRUE(rig.link->constantLooking);
    EXPECT_FALSE(model.activeSelf());  // first person hides the body
    rig.link->thirdPersonActive = true;
    seconds(0.5f);
    EXPECT_TRUE(model.activeSelf());

    // 120 is beyond the threshold of 100, so the next frame shifts the world by -120 in x. The
    // player lands on 0 and the house goes from 130 to 10, keeping the 10 units between them.
    rig.motor->warp(vec3(120, 1, 0));
    frames(1);
    EXPECT_NEAR(rig.player->transform().position().x, 0, 1e-4f);
    EXPECT_NEAR(house.transform().position().x, 10, 1e-4f);
    // Holds because exactly one frame has run since the warp; another frame would move the clock
    // past the recorded time.
    EXPECT_FLOAT_EQ(recenter.lastRecenterTime, world->clock().time());
}

}  // namespace
}  // namespace sk::testing

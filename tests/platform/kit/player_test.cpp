/*
 * Exercises the player's weapons, use and order commands, damage and death, and view control on a
 * full rig. Most tests press fake keys and run frames, then read what the inventory, the weapons,
 * the soldiers or the controller recorded. Two small subclasses override the inventory's and the
 * controller's hooks, to show at what point in the sequence each one is called; they get into the
 * rig through the fixture's factory callbacks, which must be set before makePlayer. Weapon
 * selection happens on the first frame, so ownership and the first slot are set between building
 * the rig and running it.
 */
#include <gtest/gtest.h>

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

// The game's loadout step: mark slots owned before the kit picks one.
class LoadoutInventory : public WeaponInventory {
public:
    // Highest slot index the hook marks as owned. At -1 the loop runs no steps and ownership stays
    // as the test set it.
    int ownUpTo = -1;
    int ownedAtSelection = -1;

protected:
    void beforeSelectWeapon() override {
        // Bounded by slotCount() too, so a value past the last slot marks the whole list and goes
        // no further.
        for (int i = 0; i <= ownUpTo && i < slotCount(); ++i) setOwned(i);
        ownedAtSelection = owned(1);
    }
};

// One row sets the preferred slot, who owns what before selection and how far the hook adds
// ownership, then names the slot that must end up in hand.
struct LoadoutCase {
    const char* name;
    int firstWeapon;
    bool rifleOwned, pistolOwned;
    int ownUpTo;
    int inHand;
};

class Loadout : public KitTest, public ::testing::WithParamInterface<LoadoutCase> {};

TEST_P(Loadout, SelectsTheFirstWeaponSlotIfOwnedElseSlotZero) {
    const LoadoutCase& c = GetParam();
    LoadoutInventory* inv = nullptr;
    // The rig exposes the inventory by its base type, so the factory also keeps a pointer to the
    // subclass. It is null until makePlayer has called this.
    addInventory = [&](Entity& e) -> WeaponInventory& { return *(inv = &e.addComponent<LoadoutInventory>()); };
    PlayerRig rig = makePlayer();
    rig.rifle->owned = c.rifleOwned;
    rig.pistol->owned = c.pistolOwned;
    inv->ownUpTo = c.ownUpTo;
    inv->firstWeapon = c.firstWeapon;
    frames(1);
    EXPECT_EQ(rig.inventory->currentWeapon, c.inHand);
    // Exactly one weapon entity may be active: slot 0 is the rifle and slot 1 the pistol.
    EXPECT_EQ(rig.rifle->entity().activeSelf(), c.inHand == 0);
    EXPECT_EQ(rig.pistol->entity().activeSelf(), c.inHand == 1);
    EXPECT_EQ(rig.inventory->current(), c.inHand == 0 ? rig.rifle : rig.pistol);
}

// Slot 5 does not exist in a list of two, so selection falls back to 0. In the last row nobody
// owns anything until the hook marks slots 0 and 1; a hook called after selection would leave slot
// 0 in hand.
INSTANTIATE_TEST_SUITE_P(WeaponInventory, Loadout,
                         ::testing::Values(LoadoutCase{"FirstSlotOwned", 1, true, true, -1, 1},
                                           LoadoutCase{"FirstSlotNotOwned", 1, true, false, -1, 0},
                                           LoadoutCase{"FirstSlotOutsideTheList", 5, true, true, -1, 0},
                                           LoadoutCase{"HookOwnsItInTime", 1, false, false, 1, 1}),
                         [](const ::testing::TestParamInfo<LoadoutCase>& i) { return std::string(i.param.name); });

class Rig : public KitTest {
protected:
    void SetUp() override {
        makeFloor();
        makeRegistry();
        rig = makePlayer();
        // Without spread and recoil every shot goes exactly where the camera looks, so hits do not
        // depend on chance. The spread test turns its own value back on.
        rig.rifle->spread = rig.pistol->spread = 0;
        rig.rifle->recoil = rig.pistol->recoil = 0;
        rig.inventory->firstWeapon = 1;  // the pistol
        seconds(1);  // past the first draw
    }
    // Ends with a released frame, so each call is a separate press even when the same action is
    // repeated.
    void press(Action a) {
        rig.keys->set(a, true);
        frames(1);
        rig.keys->set(a, false);
        frames(1);
    }
    // A soldier straight ahead whose head is at the camera's height.
    Soldier soldierAhead(int faction, float z) { return makeSoldier("Ahead", faction, vec3(0, 0.1f, z)); }

    PlayerRig rig;
};

TEST_F(Rig, ASwitchPutsTheOtherWeaponInHandAndItFiresOnlyOnceReady) {
    // Starts from a non-zero value so that the reset to zero on a weapon switch can be seen.
    rig.link->CameraAnglesAnim = vec3(3, 2, 1);
    press(Action::Weapon1);
    EXPECT_EQ(rig.inventory->current(), rig.rifle);
    EXPECT_FALSE(rig.pistol->entity().activeSelf());
    EXPECT_EQ(rig.link->CameraAnglesAnim, vec3(0));
    EXPECT_FALSE(rig.rifle->fire());  // still being drawn
    // The same call that failed a moment ago succeeds once readyTime has passed, so the draw was
    // all that held it back.
    seconds(rig.rifle->readyTime);
    EXPECT_TRUE(rig.rifle->fire());

    rig.link->rotating = true;  // the wheel zooms the orbiting camera instead
    press(Action::NextWeapon);
    EXPECT_EQ(rig.inventory->current(), rig.rifle);
}

TEST_F(Rig, HitscanFromTheCameraReachesTheSoldierThroughItsHeadRelay) {
    Soldier s = soldierAhead(2, 6);
    frames(1);
    float t = world->clock().time();
    press(Action::Fire);
    // The relay on the head passes on three times the damage. A hit on the body, or a relay that
    // was skipped, would leave a different total.
    EXPECT_FLOAT_EQ(s.receiver->hitPoints, 100 - rig.pistol->damage * 3);
    EXPECT_EQ(rig.pistol->bulletsLeft, rig.pistol->bulletsPerClip - 1);
    EXPECT_GE(rig.pistol->shootStartTime, t);
    EXPECT_FALSE(s.agent->damaged);  // it was healthy before the hit
    EXPECT_GT(s.agent->attackedTime, 0);
}

// What the window draws of a shot (tracer, the mark it leaves) follows the shot's own
// direction: the view's, turned by no more than the spread.
TEST_F(Rig, EachShotRecordsTheDirectionItWent) {
    press(Action::Weapon1);
    seconds(rig.rifle->readyTime);
    rig.rifle->spread = 4;
    const vec3 view = rig.camera->transform().forward();
    float widest = 0;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(rig.rifle->fire());
        widest = std::max(widest, angleBetween(view, rig.rifle->lastShotDirection));
        // Waits just past the fire interval, because fire() returns false while the weapon is
        // cooling down and the assertion above would stop the test.
        seconds(rig.rifle->fireRate + 0.01f);
    }
    // A lower bound as well as an upper one: a weapon that ignored its spread would pass the limit
    // below with an angle of 0. The true limit is 4 × 1.414, about 5.66 degrees, and 6 leaves a
    // little slack.
    EXPECT_GT(widest, 0.5f);
    EXPECT_LE(widest, 4 * 1.5f);  // both axes at the cone's edge: at most √2 × the spread
}

TEST_F(Rig, AnAutomaticWeaponEmptiesItsMagazineThenReloadsFromReserve) {
    press(Action::Weapon1);
    seconds(rig.rifle->readyTime);
    // Capacity and content are set together, so five shots empty the magazine and the reload has
    // to put back five.
    rig.rifle->bulletsPerClip = rig.rifle->bulletsLeft = 5;
    rig.rifle->ammo = 7;
    rig.keys->set(Action::Fire, true);
    seconds(0.45f);
    // Released before the reload ends; with the key still down the refilled magazine would start
    // emptying and the count of five would not hold.
    rig.keys->set(Action::Fire, false);
    EXPECT_EQ(rig.rifle->shotsFired, 5);
    EXPECT_TRUE(rig.rifle->reloading);
    seconds(rig.rifle->reloadTime + 0.05f);
    EXPECT_FALSE(rig.rifle->reloading);
    EXPECT_EQ(rig.rifle->bulletsLeft, 5);
    // The reserve pays for the rounds loaded: 7 - 5 = 2.
    EXPECT_EQ(rig.rifle->ammo, 2);
}

TEST_F(Rig, PuttingAWeaponAwayMidReloadLosesTheReload) {
    rig.pistol->bulletsLeft = 3;
    press(Action::Reload);
    EXPECT_TRUE(rig.pistol->reloading);
    press(Action::Weapon1);
    seconds(3);
    EXPECT_FALSE(rig.pistol->reloading);
    // Rounds enter the magazine when a reload completes, so one cut short adds nothing, and time
    // spent holstered does not finish it.
    EXPECT_EQ(rig.pistol->bulletsLeft, 3);
}

// One row places a soldier of a given faction at a distance, sets whether it accepts orders, and
// gives the number of commands one press must cause.
struct UseCase {
    const char* name;
    int faction;
    bool followOnUse;
    float z;
    int commands;
};

class Use : public Rig, public ::testing::WithParamInterface<UseCase> {};

TEST_P(Use, CommandsOnlyAnOrderableAllyWithinReach) {
    const UseCase& c = GetParam();
    Soldier s = soldierAhead(c.faction, c.z);
    s.agent->followOnUse = c.followOnUse;
    frames(1);
    press(Action::Use);
    EXPECT_EQ(s.agent->commands, c.commands);
}

// The ally at 2 units is the only one commanded. Each other row changes a single condition, so a
// failure points at distance, the orderable flag or the faction.
INSTANTIATE_TEST_SUITE_P(PlayerController, Use,
                         ::testing::Values(UseCase{"Ally", 1, true, 2, 1}, UseCase{"AllyOutOfReach", 1, true, 4, 0},
                                           UseCase{"AllyNotOrderable", 1, false, 2, 0},
                                           UseCase{"Enemy", 2, true, 2, 0}),
                         [](const ::testing::TestParamInfo<UseCase>& i) { return std::string(i.param.name); });

TEST_F(Rig, TheMoveOrderGoesToTheAimedPointOnTheGround) {
    // Placed 5 units to the side, so the soldier is not on the aimed line and the ray reaches the
    // floor.
    Soldier ally = makeSoldier("Ally", 1, vec3(5, 0, 0));
    ally.agent->followPlayer = true;
    rig.look->pitch = -45;  // down at the floor 1.8 ahead
    // Lets the new pitch reach the camera before the order is aimed.
    frames(2);
    press(Action::MoveOrder);
    ASSERT_EQ(ally.agent->orders.size(), 1u);
    // At 45 degrees down the distance ahead equals the eye's height: 1.8 / tan 45° = 1.8.
    EXPECT_NEAR(ally.agent->orders[0].position.z, 1.8f, 0.05f);
    EXPECT_NEAR(ally.agent->orders[0].position.y, 0, 1e-3f);
}

// Notes what the kit has done when the game's death step runs.
class NotingController : public PlayerController {
public:
    bool inputStoppedFirst = false;
    bool fadeStartedFirst = false;

protected:
    // Runs inside the controller's death handling, so it sees the state at that very moment. Input
    // must already be off, while a fade that has not started still reads 0.
    void onDied() override {
        inputStoppedFirst = input && !input->inputEnabled;
        fadeStartedFirst = fadeAmount > 0;
    }
};

TEST_F(KitTest, ThePlayersDeathStopsInputThenRunsTheGameStepThenFadesInScaledTime) {
    NotingController* noting = nullptr;
    addController = [&](Entity& e) -> PlayerController& { return *(noting = &e.addComponent<NotingController>()); };
    makeFloor();
    PlayerRig rig = makePlayer();
    rig.controller->fadeTime = 2;
    frames(2);
    Damage shot;
    // The first shot leaves 40 hit points and the second takes them to -20, which is not clamped
    // to 0. One shot must not kill.
    shot.amount = 60;
    rig.controller->applyDamage(shot);
    EXPECT_FALSE(rig.controller->dead);
    rig.controller->applyDamage(shot);
    EXPECT_TRUE(rig.controller->dead);
    EXPECT_TRUE(noting->inputStoppedFirst);
    EXPECT_FALSE(noting->fadeStartedFirst);
    rig.keys->set(Action::Jump, true);
    // The key is down on the device, but the mapper reports nothing while input is disabled.
    EXPECT_FALSE(rig.input->held(Action::Jump));
    EXPECT_FALSE(rig.motor->moveEnabled);

    seconds(1);
    // One second of a two-second fade gives 0.5.
    EXPECT_NEAR(rig.controller->fadeAmount, 0.5f, 0.02f);
    world->clock().setTimeScale(0);
    float held = rig.controller->fadeAmount;
    seconds(5);
    EXPECT_FLOAT_EQ(rig.controller->fadeAmount, held);
    rig.controller->applyDamage(shot);  // the dead take no more
    // Still -20: a third shot that counted would have brought it to -80.
    EXPECT_FLOAT_EQ(rig.controller->hitPoints, -20);
}

TEST_F(Rig, AimingNarrowsTheViewAndLookInputTurnsThePivotWithinItsPitchLimits) {
    rig.keys->set(Action::Zoom, true);
    seconds(0.5f);
    EXPECT_TRUE(rig.controller->zoomed);
    EXPECT_FLOAT_EQ(Camera::main(*world)->fieldOfView, rig.sights->zoomFov);

    rig.keys->setAxis(Axis::LookX, 5);
    rig.keys->setAxis(Axis::LookY, -100);
    frames(1);
    // An axis value of 5 turns the heading by 10 degrees in one frame. Both axes stay set, so the
    // next frame adds another 10.
    EXPECT_FLOAT_EQ(rig.look->heading, 10);
    EXPECT_FLOAT_EQ(rig.look->pitch, rig.look->minPitch);  // mouse down looks down, as far as it goes
    EXPECT_NEAR(rig.pivot->transform().eulerAngles().y, 10, 1e-3f);

    rig.look->thirdPerson = true;  // the camera places the pivot now
    frames(1);
    EXPECT_FLOAT_EQ(rig.look->heading, 20);
    // In third person the heading keeps adding up to 20, but the pivot stays at 10 because the
    // look component no longer writes its rotation.
    EXPECT_NEAR(rig.pivot->transform().eulerAngles().y, 10, 1e-3f);
}

}  // namespace
}  // namespace sk::testing

#pragma once
// The player as the kit's scenes build it, for the tests of the kit and of the game's
// camera: the body (capsule, scripted input, motor, controller, iron sights, a lean point),
// the camera rig (mouse look and the camera-and-weapon animator), the main camera with the
// camera link the caller chooses, and the weapons entity under it (inventory, gun sway, a
// rifle and, if asked, a pistol). The body stands with its feet at `feet`, facing +z.

#include <functional>
#include <memory>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace sk {
class ActiveWeapon;
class CameraRigLink;
class CameraWeaponAnimator;
class GunSway;
class InputMapper;
class IronSights;
class MouseLook;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
class WeaponInventory;
}  // namespace sk

namespace sk::testing {

struct PlayerRig {
    Entity* player = nullptr;
    PlayerMotor* motor = nullptr;
    PlayerController* controller = nullptr;
    IronSights* sights = nullptr;
    InputMapper* input = nullptr;
    std::shared_ptr<ScriptedInput> keys;
    Entity* pivot = nullptr;
    MouseLook* look = nullptr;
    CameraWeaponAnimator* anims = nullptr;
    Entity* camera = nullptr;
    CameraRigLink* link = nullptr;
    Entity* weapons = nullptr;
    WeaponInventory* inventory = nullptr;
    GunSway* sway = nullptr;
    ActiveWeapon* rifle = nullptr;
    ActiveWeapon* pistol = nullptr;  // null unless asked for
};

struct PlayerRigParts {
    // Adds the camera's link to the main camera entity (required).
    std::function<CameraRigLink&(Entity& camera)> cameraLink;
    // Put a subclass in place of the controller or the inventory; empty: the kit's own.
    std::function<PlayerController&(Entity& player)> controller;
    std::function<WeaponInventory&(Entity& weapons)> inventory;
    bool pistol = false;
    int playerLayer = 0;
};

PlayerRig buildPlayerRig(World& world, vec3 feet, const PlayerRigParts& parts);

} // namespace sk::testing

#pragma once
// The player rig of fixtures, built one of two ways:
//
// - loadShippedPlayer: the player as the game ships it, prefabs/player.json (capsule,
//   input, motor, the game's controller, iron sights, body model, recentre, voice) and
//   prefabs/camera_rig.json (mouse look, the camera-and-weapon animator, the main camera
//   with the game's CameraControl, the game's inventory over the six shop weapons), linked
//   as the gameplay scene links them. The autopilot's and the map's fixture play with it.
// - buildPlayerRig: the kit's rig in code, the shape of prefabs/kit/player_rig.json, for
//   the kit's, the camera's and the weapon view's tests, which put their own camera link,
//   controller and inventory in it and depend on its plain settings.

#include <functional>
#include <memory>

#include "platform/core/math.h"
#include "platform/core/status.h"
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

// The body stands with its feet at `feet`, facing +z; a rifle and, if asked, a pistol.
PlayerRig buildPlayerRig(World& world, vec3 feet, const PlayerRigParts& parts);

// The world reads prefabs from the shipped content/ and knows its clips, as the game does.
Status useShippedContent(World& world);
// Both prefabs under `parent` (the scene's root when null), the body where the prefab puts
// it, its input scripted through `keys`. `rifle` is the inventory's first weapon. The world
// must know the game's types (app::registerGameTypes) and read the shipped content.
Result<PlayerRig> loadShippedPlayer(World& world, Transform* parent = nullptr);

} // namespace sk::testing

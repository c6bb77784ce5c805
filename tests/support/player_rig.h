#pragma once
// The player rig of fixtures, loaded from one of two shipped prefabs:
//
// - loadShippedPlayer: the player as the game ships it, prefabs/player.json (capsule,
//   input, motor, the game's controller, iron sights, body model, recentre, voice) and
//   prefabs/camera_rig.json (mouse look, the camera-and-weapon animator, the main camera
//   with the game's CameraControl, the game's inventory over the six shop weapons), linked
//   as the gameplay scene links them. The autopilot's, the map's, the camera's, the
//   soldiers' and the weapon view's fixtures play with it.
// - loadKitPlayerRig: the kit's rig as the kit ships it, prefabs/kit/player_rig.json (the
//   same parts with the kit's own controller and inventory, a rifle and a pistol), for the
//   kit's tests, which give the main camera a link of their own (the game's stands there)
//   and, to see the kit's hooks called, may name a test subclass in place of a kit type.

#include <functional>
#include <map>
#include <memory>
#include <string>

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
    ActiveWeapon* pistol = nullptr;  // the kit rig's; null in the shipped player's
};

struct KitRigParts {
    // Adds the camera's link to the main camera entity (required).
    std::function<CameraRigLink&(Entity& camera)> cameraLink;
    // Kit type name -> the name of a registered subclass of it, loaded in its place.
    std::map<std::string, std::string> types;
};

// The kit's rig with the body's feet at `feet`, facing +z; the world must know the kit's
// types (and the test's subclasses) and read prefabs from the shipped content.
Result<PlayerRig> loadKitPlayerRig(World& world, vec3 feet, const KitRigParts& parts);

// For the two loaders: the parts on the rig's player, pivot and weapons entities (set
// before), the missing ones named in what it returns ("" when none is missing). The
// camera link is the shipped player's own, or the test's, so it is left to the caller.
std::string findRigParts(PlayerRig& rig);

// The world reads prefabs from the shipped content/ and knows its clips, as the game does.
Status useShippedContent(World& world);
// Both prefabs under `parent` (the scene's root when null), the body where the prefab puts
// it, its input scripted through `keys`. `rifle` is the weapon of the inventory's first slot,
// the one it takes in hand (with the store empty, the shipped loadout owns it). The world
// must know the game's types (app::registerGameTypes) and read the shipped content.
Result<PlayerRig> loadShippedPlayer(World& world, Transform* parent = nullptr);

} // namespace sk::testing

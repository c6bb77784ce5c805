#pragma once
// The player as the game ships it, for fixtures: prefabs/player.json (the body: capsule,
// input, motor, the game's controller, iron sights, body model, recentre, voice) and
// prefabs/camera_rig.json (mouse look, the camera-and-weapon animator, the main camera with
// the game's CameraControl, and the weapons: the game's inventory over the six shop
// weapons), linked as the gameplay scene links them. The world must know the game's types
// (app::registerGameTypes) and read the shipped content (useShippedContent).

#include "platform/core/math.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk {
class CameraRigLink;
class InputMapper;
class PlayerController;
class PlayerMotor;
class WeaponInventory;
}  // namespace sk

namespace sk::testing {

struct ShippedPlayer {
    Entity* player = nullptr;  // "Player_FPS"
    PlayerMotor* motor = nullptr;
    PlayerController* controller = nullptr;
    InputMapper* input = nullptr;
    Entity* cameraRig = nullptr;  // "Camera Rig"
    Entity* camera = nullptr;     // "Main Camera"
    CameraRigLink* link = nullptr;
    Entity* weapons = nullptr;
    WeaponInventory* inventory = nullptr;
};

// The world reads prefabs from the shipped content/ and knows its clips, as the game does.
Status useShippedContent(World& world);

// Both prefabs under `parent` (the scene's root when null), the player at its prefab place.
Result<ShippedPlayer> loadShippedPlayer(World& world, Transform* parent = nullptr);

}  // namespace sk::testing

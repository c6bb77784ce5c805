#pragma once
// A small battlefield in code: a floor, the "NPC Manager" with its registry, a player rig
// (body with motor, controller, iron sights and scripted input; camera rig with mouse look,
// animator and the camera link; weapons entity with inventory, gun sway and two weapons)
// and soldiers (stand-in agent, nav agent, attack unit, damage receiver, head and body
// relays).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/camera_rig_link.h"
#include "platform/kit/npc_agent.h"
#include "tests/support/world_fixture.h"

namespace sk {
class ActiveWeapon;
class AudioSource;
class CameraWeaponAnimator;
class DamageReceiver;
class GunSway;
class InputMapper;
class IronSights;
class LocationDamage;
class MouseLook;
class NpcAttack;
class NpcRegistry;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
class WeaponInventory;
}  // namespace sk

namespace sk::testing {

// What the game's soldier would be, as far as the kit can tell.
class TestAgent : public NpcAgent {
public:
    struct Order {
        vec3 position;
        bool run;
    };
    std::vector<Order> orders;
    int commands = 0;
    int spawnRuns = 0;
    bool spawnedAtFirstEnable = false;
    bool enabledOnce = false;

    void GoToPosition(vec3 position, bool runToPos) override {
        orders.push_back({position, runToPos});
        orderedMove = runToPos;
    }
    void CommandNPC() override { ++commands; }
    Routine SpawnNPC() override;
    void onEnable() override {
        if (!enabledOnce) spawnedAtFirstEnable = spawned;
        enabledOnce = true;
    }
};

// The game's camera stands in as a bare link.
class TestCamera : public CameraRigLink {};

struct Soldier {
    Entity* entity = nullptr;
    TestAgent* agent = nullptr;
    DamageReceiver* receiver = nullptr;
    NpcAttack* attack = nullptr;
    LocationDamage* head = nullptr;
    LocationDamage* body = nullptr;
    AudioSource* voice = nullptr;
};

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
    TestCamera* link = nullptr;
    Entity* weapons = nullptr;
    WeaponInventory* inventory = nullptr;
    GunSway* sway = nullptr;
    ActiveWeapon* rifle = nullptr;
    ActiveWeapon* pistol = nullptr;
};

class KitTest : public WorldTest {
protected:
    KitTest() = default;

    Entity& makeFloor(vec3 centre = vec3(0, -0.5f, 0), vec3 size = vec3(200, 1, 200));
    NpcRegistry& makeRegistry();
    // A soldier whose position is its feet; its eye is `eyeHeight` up, its body capsule
    // and relays around it.
    Soldier makeSoldier(const std::string& name, int faction, vec3 feet);
    // The player standing with its feet at `feet`, facing +z.
    PlayerRig makePlayer(vec3 feet = vec3(0));

    NpcRegistry* registry = nullptr;
    // Lets a test put a subclass in place of the rig's weapon inventory or controller.
    std::function<WeaponInventory&(Entity&)> addInventory;
    std::function<PlayerController&(Entity&)> addController;
};

}  // namespace sk::testing

#pragma once
// A small battlefield: a floor, the "NPC Manager" with its registry, the kit's shipped
// player rig (tests/support/player_rig.h) with a bare camera link, and soldiers of the
// kit's shipped parts (nav agent, attack unit, damage receiver, body and head relays,
// voice) with a stand-in agent where the game puts its own.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/camera_rig_link.h"
#include "platform/kit/npc_agent.h"
#include "tests/support/player_rig.h"
#include "tests/support/world_fixture.h"

namespace sk {
class AudioSource;
class DamageReceiver;
class LocationDamage;
class NpcAttack;
class NpcRegistry;
class PlayerController;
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

class KitTest : public WorldTest {
protected:
    KitTest();
    // The world knows the kit's types and reads the shipped content; a test that makes a
    // fresh world readies it again.
    void readyWorld();

    Entity& makeFloor(vec3 centre = vec3(0, -0.5f, 0), vec3 size = vec3(200, 1, 200));
    NpcRegistry& makeRegistry();
    // A soldier whose position is its feet; its eye is 1.6 up, and it sees every layer.
    Soldier makeSoldier(const std::string& name, int faction, vec3 feet);
    // The player standing with its feet at `feet`, facing +z, with the rig's rifle and
    // pistol (the pistol in hand) and a bare camera link.
    PlayerRig makePlayer(vec3 feet = vec3(0));

    NpcRegistry* registry = nullptr;
    // Kit type name -> a test subclass registered in world->types(), loaded in its place
    // in the rig (to see the kit's hooks called).
    std::map<std::string, std::string> rigTypes;
};

}  // namespace sk::testing

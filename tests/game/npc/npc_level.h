#pragma once
// A small level for soldiers, built in code the way a scene load builds it: a 60 x 60
// floor under a nav mesh surface, the "NPC Manager" with its registry, the player rig of
// the kit with CameraControl on the main camera (player capsule centre 1 above the floor,
// facing +z, a rifle in hand), and soldiers made on demand. Walls and waypoints per test.
// The world runs with a fixed seed, so every random draw repeats.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/npc/ai.h"
#include "tests/support/world_fixture.h"

namespace game {
class CameraControl;
}  // namespace game

namespace sk {
class ActiveWeapon;
class Animator;
class DamageReceiver;
class NavAgent;
class NpcRegistry;
class PlayerController;
class PlayerMotor;
class ScriptedInput;
class WaypointGroup;
class WeaponInventory;
enum class Action;
}  // namespace sk

namespace game {
class NPCAttack;
}

namespace npctest {

struct Soldier {
    sk::Entity* entity = nullptr;
    game::AI* ai = nullptr;
    sk::NavAgent* nav = nullptr;
    game::NPCAttack* attack = nullptr;
    sk::DamageReceiver* receiver = nullptr;
    sk::Animator* animator = nullptr;

    sk::vec3 position() const;
    int animState() const;
    // The soldier's field by its scene name, as the scenario runner reads it.
    nlohmann::json field(const std::string& name) const;
};

class NpcLevel : public sk::testing::WorldTest {
protected:
    NpcLevel();
    ~NpcLevel() override;

    // Throws the world away and builds the level again: one case of a table per level.
    // `beforePlayer` runs once the floor is down and before the player is made, for things
    // that must exist ahead of it.
    void freshLevel(const std::function<void()>& beforePlayer = {});

    // A soldier with its feet at `feet`, facing `yaw` degrees (0: +z). `setup` runs after
    // every component is attached and before any of them is created, like scene data.
    Soldier soldier(const std::string& name, int faction, sk::vec3 feet, float yaw = 0,
                    const std::function<void(game::AI&)>& setup = {});
    sk::Entity& wall(sk::vec3 centre, sk::vec3 size);
    sk::WaypointGroup& route(const std::vector<sk::vec3>& points);
    sk::ClipRef clip(const std::string& name, float length = 1);

    // The player's feet go to `feet` (the capsule's centre is 1 above them).
    void placePlayer(sk::vec3 feet);
    void hold(sk::Action a, bool down = true);
    // Fires one shot of the player's rifle now (silenced or not).
    void playerShoots(bool silenced = false);
    // A hit on the soldier from the player (fromPlayer) or from another soldier.
    void hurt(Soldier& s, float amount, sk::Transform* attacker, bool fromPlayer);
    // Runs frames until `done` holds or `limit` seconds have passed; true when it held.
    bool runUntil(const std::function<bool()>& done, float limit);
    float now() const;
    std::size_t played(const std::string& clipName) const;

private:
    void build(const std::function<void()>& beforePlayer = {});

protected:
    sk::Entity* level = nullptr;
    sk::NpcRegistry* registry = nullptr;
    sk::Entity* player = nullptr;
    sk::PlayerMotor* motor = nullptr;
    sk::PlayerController* controller = nullptr;
    std::shared_ptr<sk::ScriptedInput> keys;
    game::CameraControl* cam = nullptr;
    sk::WeaponInventory* inventory = nullptr;
    sk::ActiveWeapon* rifle = nullptr;
};

}  // namespace npctest

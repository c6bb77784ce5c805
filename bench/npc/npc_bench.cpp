// Soldier costs: one soldier's loop step (range, collision switch, sight-and-hearing test,
// registry search), and one frame of a level whose soldiers watch, patrol and engage.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/camera/camera_control.h"
#include "game/npc/ai.h"
#include "game/npc/npc_attack.h"
#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/colliders.h"

struct AIAccess {
    static void loopStep(game::AI& ai) {
        ai.refreshRange();
        ai.ignorePlayerBody();
        ai.CanSeeTarget();
        ai.askRegistry();
    }
};

namespace {

using namespace sk;

constexpr int kPerTile = 250;  // a nav crowd holds 256
constexpr float kTile = 44;

struct Level {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<game::AI*> soldiers;
};

void floorTile(World& w, vec3 centre) {
    Entity& tile = w.createEntity("Tile");
    Entity& floor = w.createEntity("Floor", &tile.transform());
    floor.transform().setPosition(centre - vec3(0, 0.5f, 0));
    auto& box = floor.addComponent<BoxCollider>();
    box.size = vec3(kTile - 2, 1, kTile - 2);
    box.navigationStatic = true;
    tile.addComponent<NavMeshSurface>();
}

void playerRig(World& w, vec3 feet) {
    Entity& player = w.createEntity("Player");
    player.setTag("Player");
    player.transform().setPosition(feet + vec3(0, 1, 0));
    auto& capsule = player.addComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    player.addComponent<InputMapper>().setBackend(std::make_shared<ScriptedInput>());
    auto& motor = player.addComponent<PlayerMotor>();
    auto& controller = player.addComponent<PlayerController>();
    player.addComponent<IronSights>();
    motor.leanObj = &w.createEntity("Lean Point", &player.transform()).transform();
    Entity& pivot = w.createEntity("Camera Rig");
    pivot.addComponent<MouseLook>();
    pivot.addComponent<CameraWeaponAnimator>();
    Entity& camera = w.createEntity("Main Camera", &pivot.transform());
    camera.setTag("MainCamera");
    camera.addComponent<Camera>();
    camera.addComponent<Animator>();
    camera.addComponent<CameraControl>().playerObj = &player;
    Entity& weapons = w.createEntity("Weapons", &camera.transform());
    controller.weaponObj = &weapons;
    weapons.addComponent<GunSway>();
    weapons.addComponent<WeaponInventory>();
    w.createEntity("Rifle", &weapons.transform()).addComponent<ActiveWeapon>().owned = true;
}

// A third stand watch, a third patrol a short route, a third stand close to a soldier of
// the other side and engage it. Factions 2 and 3 alternate, so fights break out everywhere.
std::unique_ptr<Level> makeLevel(int count) {
    auto level = std::make_unique<Level>();
    World& w = *level->world;
    w.clock().markSceneLoaded();
    int tiles = (count + kPerTile - 1) / kPerTile;
    for (int t = 0; t < tiles; ++t) floorTile(w, vec3(t * kTile, 0, 0));
    w.createEntity(kNpcManagerName).addComponent<NpcRegistry>();
    playerRig(w, vec3(0, 0, -kTile / 2 + 2));

    for (int i = 0; i < count; ++i) {
        int tile = i / kPerTile, k = i % kPerTile;
        vec3 feet(tile * kTile - 19 + (k % 16) * 2.5f, 0, -19 + (k / 16) * 2.5f);
        w.beginBuild(w.activeSceneId());
        Entity& e = w.createEntity("Soldier" + std::to_string(i));
        e.transform().setPositionAndRotation(feet, eulerToQuat({0, float(i * 37 % 360), 0}));
        e.addComponent<NavAgent>();
        e.addComponent<game::NPCAttack>().damage = 0;
        e.addComponent<DamageReceiver>();
        w.createEntity("Body", &e.transform()).addComponent<BoxCollider>().size = vec3(0.6f, 1.8f, 0.4f);
        auto& ai = e.addComponent<game::AI>();
        ai.factionNum = 2 + i % 2;
        ai.attackRange = i % 3 == 2 ? 30 : 6;
        if (i % 3 == 1) {
            Entity& r = w.createEntity("Route");
            auto& route = r.addComponent<WaypointGroup>();
            for (vec3 off : {vec3(-1.2f, 0, 0), vec3(1.2f, 0, 0)}) {
                Entity& wp = w.createEntity("Wp", &r.transform());
                wp.transform().setPosition(feet + off);
                route.wayPoints.emplace_back(&wp.transform());
            }
            ai.waypointGroup = &route;
            ai.pickNextDestDist = 0.5f;
        }
        w.commit(w.endBuild());
        level->soldiers.push_back(&ai);
    }
    for (int f = 0; f < 180; ++f) w.step(1.0f / 60);  // bake, start-up and the quiet second
    return level;
}

void BM_SoldierLoopStep(benchmark::State& state) {
    auto level = makeLevel(static_cast<int>(state.range(0)));
    game::AI& one = *level->soldiers.back();
    for (auto _ : state) {
        AIAccess::loopStep(one);
        benchmark::DoNotOptimize(one.targetVisible);
    }
}
BENCHMARK(BM_SoldierLoopStep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LevelFrame(benchmark::State& state) {
    auto level = makeLevel(static_cast<int>(state.range(0)));
    for (auto _ : state) level->world->step(1.0f / 60);
    state.counters["soldiers"] = double(state.range(0));
}
BENCHMARK(BM_LevelFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

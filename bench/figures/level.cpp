/*
 * Builds a populated world and hands it back already running. makeLevel registers the game types
 * and loads the shipped content, then lays enough floor for the head count, adds the NPC registry
 * and the player, and places the soldiers in a grid. It then steps the world at 60 frames a
 * second. A failed load throws, so a caller never gets a half-built level.
 */
#include "bench/figures/level.h"

#include <stdexcept>
#include <string>

#include "app/game_setup.h"
#include "game/npc/ai.h"
#include "game/npc/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/waypoint_group.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/colliders.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"

namespace bench {

using namespace sk;

namespace {

constexpr int kPerTile = 250;  // a nav crowd holds 256
constexpr float kTile = 44;

void floorTile(World& w, vec3 centre) {
    Entity& tile = w.createEntity("Tile");
    Entity& floor = w.createEntity("Floor", &tile.transform());
    floor.transform().setPosition(centre - vec3(0, 0.5f, 0));
    auto& box = floor.addComponent<BoxCollider>();
    // Two units short of the tile pitch, which leaves a gap between neighbouring floors. The box
    // is 1 high and centred 0.5 down, so its top lies at the height of centre.
    box.size = vec3(kTile - 2, 1, kTile - 2);
    box.navigationStatic = true;
    tile.addComponent<NavMeshSurface>();
}

void player(World& w, vec3 feet) {
    Entity& rig = w.createEntity("Player Rig");
    rig.transform().setPosition(feet);
    Result<testing::PlayerRig> made = testing::loadShippedPlayer(w, &rig.transform());
    if (!made) throw std::runtime_error(made.status().message());
}

WaypointGroup& route(World& w, vec3 feet) {
    Entity& r = w.createEntity("Route");
    auto& group = r.addComponent<WaypointGroup>();
    for (vec3 off : {vec3(-1.2f, 0, 0), vec3(1.2f, 0, 0)}) {
        Entity& wp = w.createEntity("Wp", &r.transform());
        wp.transform().setPosition(feet + off);
        group.wayPoints.emplace_back(&wp.transform());
    }
    return group;
}

void soldiers(Level& level, int count) {
    World& w = *level.world;
    for (int i = 0; i < count; ++i) {
        int tile = i / kPerTile, k = i % kPerTile;
        // Sixteen to a row, 2.5 apart. Soldier 300 has tile 1 and k 50, so column 2, row 3: x = 44
        // - 19 + 5 = 30, z = -19 + 7.5 = -11.5.
        vec3 feet(static_cast<float>(tile) * kTile - 19 + static_cast<float>(k % 16) * 2.5f, 0,
                  -19 + static_cast<float>(k / 16) * 2.5f);
        WaypointGroup* patrol = i % 3 == 1 ? &route(w, feet) : nullptr;
        game::AI* ai = nullptr;
        // 37 and 360 share no factor, so headings repeat only after 360 soldiers.
        Result<Entity*> made = testing::loadShippedSoldier(
            w, nullptr, feet, static_cast<float>(i * 37 % 360), [&](Entity& e) {
                e.setName("Soldier" + std::to_string(i));
                e.getComponent<game::NPCAttack>()->damage = 0;
                ai = e.getComponent<game::AI>();
                ai->factionNum = 2 + i % 2;
                ai->attackRange = i % 3 == 2 ? 30 : 6;
                if (patrol) {
                    ai->waypointGroup = patrol;
                    ai->pickNextDestDist = 0.5f;
                }
            });
        if (!made) throw std::runtime_error(made.status().message());
        // Set by the callback above, so it is read only once the load has succeeded.
        level.soldiers.push_back(ai);
    }
}

}  // namespace

std::unique_ptr<Level> makeLevel(int count, int settleFrames) {
    auto level = std::make_unique<Level>();
    World& w = *level->world;
    w.clock().markSceneLoaded();
    app::registerGameTypes(w.types());
    if (Status st = testing::useShippedContent(w); !st) throw std::runtime_error(st.message());
    // Rounds up: 250 soldiers need one tile, 251 need two.
    int tiles = (count + kPerTile - 1) / kPerTile;
    for (int t = 0; t < tiles; ++t) floorTile(w, vec3(static_cast<float>(t) * kTile, 0, 0));
    w.createEntity(kNpcManagerName).addComponent<NpcRegistry>();
    // z = -20, one unit inside the floor's edge and one short of the first row.
    player(w, vec3(0, 0, -kTile / 2 + 2));
    soldiers(*level, count);
    for (int f = 0; f < settleFrames; ++f) w.step(1.0f / 60);
    return level;
}

}  // namespace bench

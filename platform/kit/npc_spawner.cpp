#include "platform/kit/npc_spawner.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/constants.hpp>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/waypoint_group.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_system.h"

namespace sk {

void NpcSpawner::onEnable() { startRoutine(SpawnLoop()); }

Routine NpcSpawner::SpawnLoop() {
    co_await wait(firstSpawnDelay);
    while (totalToSpawn <= 0 || spawnedCount < totalToSpawn) {
        if (activeCount() < maxActive && !spawnOne()) co_return;  // a broken prefab stays broken
        co_await wait(spawnInterval);
    }
}

int NpcSpawner::activeCount() const {
    return static_cast<int>(std::count_if(spawnedNpcs.begin(), spawnedNpcs.end(), [](const Ref<NpcAgent>& a) { return bool(a); }));
}

void NpcSpawner::unregisterSpawn(const NpcAgent& agent) {
    std::erase_if(spawnedNpcs, [&](const Ref<NpcAgent>& a) { return !a || a.get() == &agent; });
}

namespace {

// The k-th place of a spawn or lane pattern: the centre, a ring of six at `spacing`, a ring
// of twelve at twice that; past those the pattern starts again.
constexpr int kPatternPlaces = 19;
vec3 patternPlace(int k, float spacing) {
    k %= kPatternPlaces;
    if (k == 0) return vec3(0);
    const bool inner = k <= 6;
    const int n = inner ? 6 : 12;
    const int i = inner ? k - 1 : k - 7;
    const float radius = inner ? spacing : 2 * spacing;
    const float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(n);
    return vec3(std::cos(angle) * radius, 0, std::sin(angle) * radius);
}

// How far a place may lie from the mesh and still be stood on.
constexpr float kOnMesh = 0.3f;

}  // namespace

vec3 NpcSpawner::spawnPoint() const {
    const vec3 base = transform().position();
    NavSystem* nav = world().findService<NavSystem>();
    // Without a mesh under the spawner there is nothing to check places against.
    const bool meshHere = nav && nav->samplePosition(base, NavAgent::kPlaceTolerance.x);
    std::vector<vec3> soldiers;
    if (const NpcRegistry* registry = NpcRegistry::find(world()))
        for (const Ref<NpcAgent>& a : registry->Npcs)
            if (a && a->entity().activeInHierarchy()) soldiers.push_back(a->transform().position());
    for (const Ref<NpcAgent>& a : spawnedNpcs)  // registered only from their first frame on
        if (a && a->entity().activeInHierarchy()) soldiers.push_back(a->transform().position());
    for (int k = 0; k < kPatternPlaces; ++k) {
        vec3 at = base + patternPlace(k, spacing);
        if (meshHere) {
            std::optional<vec3> ground = nav->samplePosition(at, kOnMesh);
            if (!ground) continue;
            at = *ground;
        }
        const bool free = std::all_of(soldiers.begin(), soldiers.end(),
                                      [&](vec3 s) { return distance(s, at) >= spacing; });
        if (free) return at;
    }
    return base;  // crowded all round: the nav agents part them
}

vec3 NpcSpawner::freeLane() const {
    WaypointGroup* route = waypointGroup.get();
    if (!route) return vec3(0);
    NavSystem* nav = world().findService<NavSystem>();
    auto onMesh = [&](vec3 offset) {
        if (!nav) return true;
        for (int i = 0; i < route->count(); ++i)
            if (Transform* wp = route->at(i); wp && nav->samplePosition(wp->position(), kOnMesh) &&
                                              !nav->samplePosition(wp->position() + offset, kOnMesh))
                return false;
        return true;
    };
    for (int k = 0; k < kPatternPlaces; ++k) {
        const vec3 lane = patternPlace(k, spacing);
        const bool taken = std::any_of(spawnedNpcs.begin(), spawnedNpcs.end(), [&](const Ref<NpcAgent>& a) {
            return a && distance(a->routeOffset, lane) < spacing / 2;
        });
        if (!taken && onMesh(lane)) return lane;
    }
    return vec3(0);
}

NpcAgent* NpcSpawner::spawnOne() {
    PrefabFactory make = npcPrefab;
    if (!make && !npcPrefabPath.empty()) make = prefabFile(npcPrefabPath);
    if (!make) {
        world().log().error("NPC spawner " + entity().path() + ": no soldier prefab");
        return nullptr;
    }
    // The soldier is staged until its spawn settings are in, so its first enable already
    // sees `spawned` and leaves the start-up to us.
    world().beginBuild(world().activeSceneId());
    Entity* made = make(world(), spawnPoint(), transform().rotation());
    std::unique_ptr<World::Build> build = world().endBuild();
    NpcAgent* agent = made ? made->getComponentInChildren<NpcAgent>(true) : nullptr;
    if (!agent) {
        world().abandon(std::move(build));
        world().log().error("NPC spawner " + entity().path() + ": the prefab gave no soldier agent");
        return nullptr;
    }
    agent->spawned = true;
    agent->NPCSpawnerComponent = this;
    if (huntPlayer) agent->huntPlayer = true;
    agent->waypointGroup = waypointGroup;
    agent->firstWaypoint = firstWaypoint;
    agent->walkOnPatrol = false;
    agent->standWatch = false;
    agent->routeOffset = freeLane();
    world().commit(std::move(build));

    spawnedNpcs.emplace_back(agent);
    ++spawnedCount;
    agent->startRoutine(agent->SpawnNPC());
    if (agent->huntPlayer)
        if (NpcRegistry* registry = NpcRegistry::of(*agent))
            if (Transform* player = registry->playerTransform()) agent->GoToPosition(player->position(), true);
    return agent;
}

}  // namespace sk

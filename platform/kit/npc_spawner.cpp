#include "platform/kit/npc_spawner.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/waypoint_group.h"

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
    Entity* made = make(world(), transform().position(), transform().rotation());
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
    world().commit(std::move(build));

    spawnedNpcs.emplace_back(agent);
    ++spawnedCount;
    agent->startRoutine(agent->SpawnNPC());
    agent->GoToPosition(orderPoint(*agent), true);
    return agent;
}

vec3 NpcSpawner::orderPoint(NpcAgent& agent) {
    if (agent.huntPlayer) {
        NpcRegistry* registry = NpcRegistry::of(agent);
        if (Transform* player = registry ? registry->playerTransform() : nullptr) return player->position();
    }
    // The soldier's route starts at its 1-based firstWaypoint, but the run-in heads for the
    // entry at list index firstWaypoint, the one after it.
    if (WaypointGroup* route = waypointGroup.get())
        if (Transform* wp = route->at(firstWaypoint)) return wp->position();
    return transform().position();
}

}  // namespace sk

#pragma once
// Spawns soldiers from a prefab, one every spawnInterval while fewer than maxActive of
// its soldiers live, until totalToSpawn have come (0: no end). Each new soldier gets its
// spawn settings before it is first enabled and runs its start-up; a hunter is sent
// running at the player, a soldier with a route runs to its first waypoint by its own
// start-up and walks the route from its arrival on (a standing move order would pin it
// to one spot for good).
//
// Two soldiers never start on one spot: each starts at the free place nearest the
// spawner, `spacing` apart from every living soldier, on the nav mesh; and each walks its
// route on a lane of its own (NpcAgent::routeOffset), so they do not stop on one spot
// either.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/kit/damage_receiver.h"

namespace sk {

class NpcAgent;
class WaypointGroup;

class NpcSpawner : public Component {
public:
    std::string npcPrefabPath;  // the soldier template, a prefab file
    PrefabFactory npcPrefab;    // set from code, it wins over the prefab file
    int maxActive = 3;
    int totalToSpawn = 0;
    float spawnInterval = 3;
    float firstSpawnDelay = 0.5f;
    bool huntPlayer = false;
    Ref<WaypointGroup> waypointGroup;
    int firstWaypoint = 1;
    float spacing = 1.2f;  // metres: twice a soldier's radius, and a margin

    std::vector<Ref<NpcAgent>> spawnedNpcs;  // the living soldiers it made
    int spawnedCount = 0;

    // Builds one soldier now; null when the prefab gives no soldier.
    NpcAgent* spawnOne();
    void unregisterSpawn(const NpcAgent& agent);
    int activeCount() const;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("npcPrefabPath", &T::npcPrefabPath)
            .field("maxActive", &T::maxActive)
            .field("totalToSpawn", &T::totalToSpawn)
            .field("spawnInterval", &T::spawnInterval)
            .field("firstSpawnDelay", &T::firstSpawnDelay)
            .field("huntPlayer", &T::huntPlayer)
            .field("waypointGroup", &T::waypointGroup)
            .field("firstWaypoint", &T::firstWaypoint)
            .field("spacing", &T::spacing);
    }

    void onEnable() override;

private:
    Routine SpawnLoop();
    vec3 spawnPoint() const;
    vec3 freeLane() const;
};

}  // namespace sk

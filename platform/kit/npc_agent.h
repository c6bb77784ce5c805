#pragma once
// What the kit needs of a soldier agent. The game's soldier derives from this and so
// inherits the fields under the names its own data uses; the registry, the damage
// receiver, the attack unit, the spawner and the player controller read and write them
// here and call the few operations below. Defaults are the soldier's own.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/media/audio_clip.h"
#include "platform/physics/layer_mask.h"

namespace sk {

class AudioSource;
class NavAgent;
class NpcRegistry;
class NpcSpawner;
class WaypointGroup;

class NpcAgent : public Component {
public:
    // Set by the spawner before the soldier's first enable.
    bool spawned = false;
    Ref<NpcSpawner> NPCSpawnerComponent;
    bool huntPlayer = false;
    Ref<WaypointGroup> waypointGroup;
    int firstWaypoint = 1;  // 1-based
    bool walkOnPatrol = true;
    bool standWatch = false;
    // Where this soldier stands beside each point of its route, so the soldiers a spawner
    // sends down one route never stop on one spot; zero for the rest.
    vec3 routeOffset{0};

    // Faction and relations.
    int factionNum = 1;
    bool ignoreFriendlyFire = false;
    bool playerAttacked = false;
    float attackedTime = -16;
    bool damaged = false;

    // Orders.
    bool followPlayer = false;
    bool followOnUse = false;
    bool leadPlayer = false;
    bool orderedMove = false;

    // Target choice.
    Ref<Transform> target;
    Ref<NpcAgent> TargetAIComponent;
    float targetEyeHeight = 0;
    float eyeHeight = 0.4f;
    vec3 lastVisibleTargetPosition{0};
    bool heardPlayer = false;
    float sneakRangeMod = 0.4f;
    LayerMask searchMask;
    float attackRangeAmt = 30;

    // Voice: the registry's move order answers with these.
    ClipRef moveToFx1;
    ClipRef moveToFx2;
    Ref<AudioSource> vocalFx;

    // Links the soldier makes at start-up.
    Ref<NpcRegistry> NPCRegistryComponent;
    Ref<NavAgent> agent;

    // Operations the kit calls.
    virtual void GoToPosition(vec3 position, bool runToPos) = 0;
    virtual void CommandNPC() = 0;
    // Start-up routine; the spawner runs it on the soldier (startRoutine(SpawnNPC())).
    virtual Routine SpawnNPC() = 0;

    // The soldier's eye point: its position raised by eyeHeight along world up.
    vec3 eyePoint() const { return transform().position() + kUp * eyeHeight; }
};

}  // namespace sk

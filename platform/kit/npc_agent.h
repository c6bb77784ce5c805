#pragma once
// The soldier contract: what the kit needs of a soldier agent. The game's soldier derives
// from it, so these fields keep the names the soldier's own data uses (PascalCase ones
// included); the kit cannot see the game, and this is the one place that says which of
// the soldier's fields it holds and why:
//
//   spawn       spawned .. routeOffset      the spawner sets them before the first enable;
//                                           the damage receiver tells the spawner of a death
//   faction     factionNum .. damaged       the damage receiver's friendly-fire and
//                                           retarget rules; the registry's target search
//   orders      followPlayer .. orderedMove the registry's move orders, the player's use key
//   target      target .. attackRangeAmt    the registry's search and hearing, the attack
//                                           unit's aim, the player motor's "am I hunted"
//                                           (and the map picture's ranges)
//   voice       moveToFx1 .. vocalFx        the registry's move order answers with them
//   links       NPCRegistryComponent, agent the soldier's own parts, which the kit calls
//
// Everything else of the soldier is the game's alone. Defaults are the soldier's own.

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
    // Spawn: set by the spawner before the soldier's first enable.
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

    // Voice.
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

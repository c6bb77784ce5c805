#pragma once
// The NPC registry, on the entity named "NPC Manager": the soldiers of the scene, in the
// order they registered, the closest-target search they run between steps, and the
// player's move order for allies.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/kit/npc_spatial_index.h"

namespace sk {

class NpcAgent;
class PlayerMotor;

inline constexpr const char* kNpcManagerName = "NPC Manager";

// May a soldier of `attacker` faction pick a soldier of `victim` faction from the registry?
bool factionMayTarget(int attacker, int victim);
// May a soldier of this faction pick the player from the registry?
bool factionTargetsPlayer(int faction);

class NpcRegistry : public Component {
public:
    // Registration order. Change it through registerAgent and unregisterAgent; the search
    // notices other edits only when they change its length.
    std::vector<Ref<NpcAgent>> Npcs;
    Ref<PlayerMotor> playerMotor;     // found in the world when unset

    void registerAgent(NpcAgent& agent);
    void unregisterAgent(const NpcAgent& agent);
    bool contains(const NpcAgent& agent) const;

    // Writes the closest target for the caller into the caller: the player or the nearest
    // soldier its faction may attack within range (the first registered of equally near
    // ones). Changes nothing when there is none. Soldiers far off are not looked at.
    void findClosestTarget(const Entity& caller, NpcAgent& agent, vec3 position, float range, int faction);

    // Sends every ally that follows or already moves on an order (but not one that leads
    // the player) running to the point; the first with a reply clip answers, in 2D.
    void moveOrder(vec3 point);

    // The player's body, transform and lean point, or null when the scene has no player.
    PlayerMotor* player();
    Transform* playerTransform();
    Transform* leanPoint();
    float playerBodyHeight();  // a quarter of the player's capsule height

    // The registry of the world (on "NPC Manager"), if there is one.
    static NpcRegistry* find(const World& world);
    // The agent's own link, else the world's registry.
    static NpcRegistry* of(const NpcAgent& agent);

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("playerMotor", &T::playerMotor);
    }

private:
    NpcSpatialIndex index_;
};

}  // namespace sk

#pragma once
// A character's hit points and death. Each hit a living soldier takes may turn it toward
// its attacker; at 0 hit points it dies: it leaves the registry (and its spawner), its nav
// agent and routines stop, and the soldier stops counting as an enemy (switched off, or
// swapped for a corpse that never carries the counted tag).
//
// The game extends two moments: onHitPointsReduced runs inside applyDamage right after
// the hit points drop (before the kit's death), and die() is virtual.

#include <functional>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/kit/damage.h"

namespace sk {

class NpcAgent;

// Builds an entity for the kit (a soldier, a corpse) at a pose. Null when it cannot.
using PrefabFactory = std::function<Entity*(World& world, vec3 position, quat rotation)>;
// The factory for a prefab file (a content path); its errors are logged by the loader.
PrefabFactory prefabFile(std::string path);

class DamageReceiver : public Component {
public:
    float hitPoints = 100;
    float initialHitPoints = 0;  // taken from hitPoints before the first frame (or first hit)
    Ref<NpcAgent> AIComponent;   // the soldier's agent; found on the entity when unset
    std::string deadReplacementPrefab;  // a corpse prefab to leave behind
    PrefabFactory deadReplacement;      // set from code, it wins over the prefab file
    float retargetBelow = 0.65f;    // fraction of initial hit points under which hits retarget
    // The tag of a soldier the game still counts as an enemy to beat; a corpse that carries
    // it is untagged. The kit has no such tag of its own: the game's soldier data sets it.
    std::string countedTag;

    bool dead() const { return hitPoints <= 0; }

    virtual void applyDamage(const Damage& damage);
    virtual void die();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("hitPoints", &T::hitPoints);
        t.field("AIComponent", &T::AIComponent);
        t.field("deadReplacementPrefab", &T::deadReplacementPrefab);
        t.field("retargetBelow", &T::retargetBelow);
        t.field("countedTag", &T::countedTag);
    }

    void start() override;

protected:
    // Kit steps of applyDamage, for a subclass that reorders them.
    void takeHit(const Damage& damage);  // retargeting, then the hit points drop
    void retarget(NpcAgent& agent, const Damage& damage);
    // The game's step between the drop and the death.
    virtual void onHitPointsReduced(const Damage& /*damage*/) {}
    void leaveBattle();      // registry, spawner, nav agent, routines
    void removeFromCount();  // switched off, or a corpse in its place
};

}  // namespace sk

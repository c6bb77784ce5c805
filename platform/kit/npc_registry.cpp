/*
 * Keeps the list of soldiers and answers who a soldier should aim at. Registering or unregistering
 * marks the spatial index stale, and the next search rebuilds it. A target search asks that index
 * for the nearest soldier the faction may attack, weighs the player against the result and writes
 * the winner into the calling agent. Move orders go through the same list, filtered to faction 1.
 */
#include "platform/kit/npc_registry.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_motor.h"
#include "platform/media/audio_source.h"

namespace sk {

// The relation is not symmetric: faction 3 may attack every number but its own, so it can pick a
// soldier of faction 0, while faction 0 falls to the default and picks no soldier.
bool factionMayTarget(int attacker, int victim) {
    switch (attacker) {
        case 1: return victim == 2 || victim == 3;
        case 2: return victim == 1 || victim == 3;
        case 3: return victim != 3;
        default: return false;
    }
}

bool factionTargetsPlayer(int faction) { return faction != 1; }

void NpcRegistry::registerAgent(NpcAgent& agent) {
    if (contains(agent)) return;
    Npcs.emplace_back(&agent);
    index_.invalidate();
}

void NpcRegistry::unregisterAgent(const NpcAgent& agent) {
    std::erase_if(Npcs, [&](const Ref<NpcAgent>& a) { return a.get() == &agent || !a; });
    // Index entries are keyed by position in the list, and erasing shifts the later ones. A
    // removal followed by a registration restores the old length, so the index's size check alone
    // could miss the change.
    index_.invalidate();
}

bool NpcRegistry::contains(const NpcAgent& agent) const {
    return std::any_of(Npcs.begin(), Npcs.end(), [&](const Ref<NpcAgent>& a) { return a.get() == &agent; });
}

PlayerMotor* NpcRegistry::player() {
    // The lookup repeats on each call until a player is found, then the stored reference is
    // reused.
    if (!playerMotor) playerMotor = world().findObjectOfType<PlayerMotor>();
    return playerMotor.get();
}

Transform* NpcRegistry::playerTransform() {
    PlayerMotor* p = player();
    return p ? &p->transform() : nullptr;
}

Transform* NpcRegistry::leanPoint() {
    PlayerMotor* p = player();
    return p ? p->leanObj.get() : nullptr;
}

float NpcRegistry::playerBodyHeight() {
    PlayerMotor* p = player();
    return p ? p->capsuleHeight() * 0.25f : 0.0f;
}

void NpcRegistry::findClosestTarget(const Entity& caller, NpcAgent& agent, vec3 position, float range, int faction) {
    // A sneaking player is noticed only closer in, unless the soldier already heard them.
    PlayerMotor* motor = player();
    // With range 40 and sneakRangeMod 0.5, a crouched player is noticed within 20 and a prone one
    // within 15; soldiers are still searched at the full 40.
    float playerRange = range;
    if (motor && !agent.heardPlayer) {
        if (motor->prone) playerRange = range * agent.sneakRangeMod * 0.75f;
        else if (motor->crouched) playerRange = range * agent.sneakRangeMod;
    }

    const NpcFound found = index_.closest(Npcs, NpcSearch{&caller, &agent, position, range, faction});
    NpcAgent* best = found.agent;
    const float bestDist = found.distance;

    if (motor) {
        float playerDist = distance(position, motor->transform().position());
        // With no soldier found, bestDist is infinite and only playerRange limits the player. At
        // equal distances the soldier wins.
        bool playerWins = factionTargetsPlayer(faction) && playerDist < playerRange && playerDist < bestDist;
        // A hunter takes the player whatever the distance, faction or nearer soldiers.
        if (playerWins || agent.huntPlayer) {
            agent.target = &motor->transform();
            agent.targetEyeHeight = motor->capsuleHeight() * 0.25f;
            agent.TargetAIComponent.reset();
            return;
        }
    }
    if (best) {
        agent.TargetAIComponent = best;
        agent.targetEyeHeight = best->eyeHeight;
        agent.target = &best->transform();
        agent.lastVisibleTargetPosition = best->eyePoint();
    }
}

void NpcRegistry::moveOrder(vec3 point) {
    bool answered = false;
    // Copy: an ally's GoToPosition may touch the list.
    std::vector<Ref<NpcAgent>> agents = Npcs;
    for (const Ref<NpcAgent>& ref : agents) {
        NpcAgent* a = ref.get();
        if (!a || a->factionNum != 1 || a->leadPlayer || !(a->followPlayer || a->orderedMove)) continue;
        a->GoToPosition(point, true);
        a->followPlayer = false;
        if (answered || !(a->moveToFx1 || a->moveToFx2)) continue;
        answered = true;
        ClipRef reply = world().random().value() > 0.5f ? a->moveToFx1 : a->moveToFx2;
        if (AudioSource* voice = a->vocalFx.get(); voice && reply) {
            voice->setClip(reply);
            voice->setPitch(world().random().range(0.94f, 1.0f));
            voice->setSpatialBlend(0);
            voice->play();
        }
    }
}

NpcRegistry* NpcRegistry::find(const World& world) {
    Entity* mgr = world.find(kNpcManagerName);
    return mgr ? mgr->getComponent<NpcRegistry>() : nullptr;
}

NpcRegistry* NpcRegistry::of(const NpcAgent& agent) {
    if (NpcRegistry* r = agent.NPCRegistryComponent.get()) return r;
    return find(agent.world());
}

}  // namespace sk

/*
 * Takes hits off a character's points and removes it from the battle when they run out.
 * applyDamage may first turn the agent on its attacker, then lowers the points, runs the
 * subclass's step and calls die at 0 or below. die detaches the agent from registry, spawner,
 * navigation and routines before the body is replaced by a corpse or switched off.
 */
#include "platform/kit/damage_receiver.h"

#include "platform/core/log.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/kit/nav_link.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spawner.h"

namespace sk {

PrefabFactory prefabFile(std::string path) {
    // The path is captured by copy, so the factory can outlive this call. A failed load becomes
    // null, which removeFromCount handles as no corpse.
    return [path](World& world, vec3 position, quat rotation) -> Entity* {
        Result<Entity*> made = instantiatePrefab(world, path, nullptr, position, rotation);
        return made ? made.value() : nullptr;
    };
}

void DamageReceiver::start() {
    if (initialHitPoints <= 0) initialHitPoints = hitPoints;
    if (!AIComponent) AIComponent = getComponent<NpcAgent>();
}

void DamageReceiver::applyDamage(const Damage& damage) {
    if (dead()) return;  // the dead take no more hits, so death runs once
    takeHit(damage);
    onHitPointsReduced(damage);
    // Tested after onHitPointsReduced, so a subclass that restores points there can still prevent
    // the death.
    if (dead()) die();
}

void DamageReceiver::takeHit(const Damage& damage) {
    // Repeats start's set-up for a hit that comes before it. This must precede the subtraction, or
    // the initial value would be taken from the reduced points.
    if (initialHitPoints <= 0) initialHitPoints = hitPoints;
    if (!AIComponent) AIComponent = getComponent<NpcAgent>();
    if (NpcAgent* agent = AIComponent.get()) retarget(*agent, damage);
    hitPoints -= damage.amount;
}

void DamageReceiver::retarget(NpcAgent& agent, const Damage& damage) {
    agent.attackedTime = world().clock().time();
    // A soldier already fighting back, or a hunter, keeps its target; so does one still
    // in good shape (the hit points before this hit decide).
    if (agent.damaged || agent.huntPlayer) return;
    // With 100 initial points and 0.65 the limit is 65: a soldier at 70 hit for 25 drops to 45 but
    // keeps its target, and only the next hit can turn it.
    if (!(hitPoints < retargetBelow * initialHitPoints)) return;
    if (!damage.attacker || damage.explosion) return;

    if (damage.fromPlayer) {
        // Leaves damaged unset, so a later hit from another faction can still turn the agent.
        if (agent.ignoreFriendlyFire) return;
        NpcRegistry* registry = NpcRegistry::of(agent);
        Transform* player = registry ? registry->playerTransform() : nullptr;
        // The registry's player is preferred to the attacker recorded in the hit; without a
        // registry the eye height falls back to 0.
        agent.target = player ? player : damage.attacker.get();
        agent.targetEyeHeight = registry ? registry->playerBodyHeight() : 0.0f;
        agent.TargetAIComponent.reset();
        agent.playerAttacked = true;
        agent.damaged = true;
        return;
    }
    NpcAgent* other = damage.attacker->entity().getComponentInParent<NpcAgent>();
    // Hits from itself or its own faction do not change the target.
    if (!other || other == &agent || other->factionNum == agent.factionNum) return;
    agent.target = &other->transform();
    agent.TargetAIComponent = other;
    agent.targetEyeHeight = other->eyeHeight;
    agent.damaged = true;
}

void DamageReceiver::die() {
    // Must come first: removeFromCount may destroy the entity that holds the agent.
    leaveBattle();
    removeFromCount();
}

void DamageReceiver::leaveBattle() {
    NpcAgent* agent = AIComponent.get();
    if (!agent) return;
    if (NpcRegistry* registry = NpcRegistry::of(*agent)) registry->unregisterAgent(*agent);
    if (agent->spawned)
        if (NpcSpawner* spawner = agent->NPCSpawnerComponent.get()) spawner->unregisterSpawn(*agent);
    stopNavAgent(*agent);
    agent->stopAllRoutines();
    // A burst in flight belongs to the weapon, not the agent: the dead fire no more.
    for (auto& c : agent->entity().components())
        if (auto* unit = dynamic_cast<NpcAttack*>(c.get())) unit->stopAllRoutines();
}

void DamageReceiver::removeFromCount() {
    // The receiver can sit on a different entity from its agent; the agent's entity is then the
    // one removed.
    Entity& body = AIComponent ? AIComponent->entity() : entity();
    PrefabFactory corpseMaker = deadReplacement;
    if (!corpseMaker && !deadReplacementPrefab.empty()) corpseMaker = prefabFile(deadReplacementPrefab);
    if (corpseMaker) {
        Transform& t = body.transform();
        if (Entity* corpse = corpseMaker(world(), t.position(), t.rotation())) {
            if (!countedTag.empty() && corpse->compareTag(countedTag)) {
                // A tagged corpse would keep the mission waiting for an enemy that is gone.
                world().log().warning("Damage receiver " + entity().path() + ": corpse " + corpse->path() +
                                      " was tagged \"" + countedTag + "\"; untagged it");
                corpse->setTag("Untagged");
            }
            // The body is destroyed only once a corpse exists; a factory that returns null falls
            // through to the switch-off below.
            world().destroy(body);
            return;
        }
        world().log().warning("Damage receiver " + entity().path() + ": no corpse could be built; switching the body off");
    }
    // Also reached when no corpse is configured, in which case nothing is logged.
    body.setActive(false);
}

}  // namespace sk

/*
 * Passes a hit on one body part to the character's damage receiver, scaled by the part's
 * multiplier, then checks whether that hit was a killing headshot by the player. The check
 * compares the receiver before and after forwarding, so the order in applyDamage matters.
 */
#include "platform/kit/location_damage.h"

#include "platform/core/world.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/kit_audio.h"
#include "platform/kit/npc_agent.h"

namespace sk {

void LocationDamage::start() { link(); }

void LocationDamage::link() {
    if (!damageReceiver) damageReceiver = entity().getComponentInParent<DamageReceiver>();
    if (!AIComponent) AIComponent = entity().getComponentInParent<NpcAgent>();
}

void LocationDamage::applyDamage(const Damage& damage) {
    link();
    // Read before forwarding, because the hit itself may kill; hits on a body already dead must
    // not count.
    bool wasAlive = damageReceiver && !damageReceiver->dead();
    forward(damage);
    if (damage.fromPlayer && headshotQualifies(damage, wasAlive)) registerHeadshot();
}

void LocationDamage::forward(const Damage& damage) {
    if (!damageReceiver) return;
    // Scales a copy, leaving the caller's damage as it was for the headshot check.
    Damage scaled = damage;
    scaled.amount *= damageMultiplier;
    damageReceiver->applyDamage(scaled);
}

bool LocationDamage::headshotQualifies(const Damage& damage, bool wasAlive) const {
    return headshotSound && !headshotRegistered && wasAlive && damageReceiver && damageReceiver->dead() &&
           distance(position(), damage.attackerPosition) < headshotRange && !damage.explosion;
}

void LocationDamage::registerHeadshot() {
    playClipAt(world(), headshotSound, position());
    headshotRegistered = true;
    onHeadshot();
}

}  // namespace sk

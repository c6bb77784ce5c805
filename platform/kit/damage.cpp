/*
 * Routes a hit to the first taker in a fixed order: a location relay on the struck entity, a
 * damage receiver, then a player controller. For the first two, whether the receiver still stands
 * is read before the damage is applied, so noteHit can tell a killing shot from one into a dead
 * body.
 */
#include "platform/kit/damage.h"

#include "platform/core/entity.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/hit_feed.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/player_controller.h"

namespace sk {

namespace {

// The player's shot on a character counts for the hit markers only while it still stands.
void noteHit(Entity& struck, DamageReceiver* receiver, bool head, bool wasStanding, const Damage& damage) {
    if (!damage.fromPlayer || !receiver || !wasStanding) return;
    HitFeed& feed = struck.world().service<HitFeed>();
    ++feed.hits;
    if (head) ++feed.headHits;
    // Runs after the damage: a receiver that stood before and is dead now was killed by this hit,
    // which then counts under both hits and kills.
    if (receiver->dead()) ++feed.kills;
}

}  // namespace

bool deliverDamage(Entity& struck, const Damage& damage) {
    if (auto* part = struck.getComponent<LocationDamage>()) {
        DamageReceiver* receiver = part->damageReceiver ? part->damageReceiver.get()
                                                        : struck.getComponentInParent<DamageReceiver>();
        const bool standing = receiver && !receiver->dead();
        part->applyDamage(damage);
        // A part counts as a head when it has a headshot sound.
        noteHit(struck, receiver, static_cast<bool>(part->headshotSound), standing, damage);
        return true;
    }
    if (auto* receiver = struck.getComponentInParent<DamageReceiver>()) {
        const bool standing = !receiver->dead();
        receiver->applyDamage(damage);
        noteHit(struck, receiver, false, standing, damage);
        return true;
    }
    if (auto* player = struck.getComponentInParent<PlayerController>()) {
        player->applyDamage(damage);
        return true;
    }
    return false;
}

}  // namespace sk

#include "platform/kit/damage.h"

#include "platform/core/entity.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/player_controller.h"

namespace sk {

bool deliverDamage(Entity& struck, const Damage& damage) {
    if (auto* part = struck.getComponent<LocationDamage>()) {
        part->applyDamage(damage);
        return true;
    }
    if (auto* receiver = struck.getComponentInParent<DamageReceiver>()) {
        receiver->applyDamage(damage);
        return true;
    }
    if (auto* player = struck.getComponentInParent<PlayerController>()) {
        player->applyDamage(damage);
        return true;
    }
    return false;
}

}  // namespace sk

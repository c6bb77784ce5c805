#pragma once
// The game's extensions of the shooter kit: kill score, headshots, the player's death,
// pickups, health bars and pending pickups, the loadout and the published weapon. Scene
// data names these types in place of the kit's own.

#include "game/flow/game_event.h"
#include "game/progress/statics.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"

namespace sk {
class Image;
}

namespace game {

// One per character: pays its kill points when it dies, whoever killed it.
class CharacterDamage : public sk::DamageReceiver {
public:
    int scorepoint = 0;
    GameEvent onDie;
    sk::Ref<sk::Image> Healthimage_enemy;

    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::DamageReceiver::describe(t);
        t.field("scorepoint", &T::scorepoint).field("onDie", &T::onDie).field("Healthimage_enemy", &T::Healthimage_enemy);
    }

protected:
    void onHitPointsReduced(const sk::Damage& damage) override;
};

// One per body part: a head part that registers a headshot counts it for the mission.
class BodyPartDamage : public sk::LocationDamage {
public:
    sk::Ref<sk::Entity> HeadShot;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::LocationDamage::describe(t);
        t.field("HeadShot", &T::HeadShot);
    }

protected:
    void onHeadshot() override;
};

class GamePlayerController : public sk::PlayerController {
public:
    sk::Ref<sk::Image> Healthimage;
    int cash_bonus = 0;
    bool Health_Check = false;

    void update() override;
    void onTriggerEnter(sk::Collider& other) override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::PlayerController::describe(t);
        t.field("Healthimage", &T::Healthimage).field("cash_bonus", &T::cash_bonus).field("Health_Check", &T::Health_Check);
    }

protected:
    void onDied() override;
};

class GameWeaponInventory : public sk::WeaponInventory {
public:
    void onCreate() override;

protected:
    void beforeSelectWeapon() override;
};

class GameActiveWeapon : public sk::ActiveWeapon {
public:
    bool ammo_add = false;

    // The first weapon to start while none is published: the mission's crosshair switch
    // and the ammunition pickup act on it, not necessarily on the weapon in hand.
    inline static sk::Ref<GameActiveWeapon> current;

    void start() override;
    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        sk::ActiveWeapon::describe(t);
        t.field("ammo_add", &T::ammo_add);
    }
};

inline const StaticsEntries kActiveWeaponStatics{{"ActiveWeapon.current", GameActiveWeapon::current}};

}  // namespace game

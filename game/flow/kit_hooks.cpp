/*
 * Turns the shooter kit's combat and pickup events into mission score, counters and the fail flag.
 * Health and ammunition pickups work in two steps: the trigger handler sets a flag, and an
 * update() of the player or of the published weapon consumes it. Cash is paid at once. The loadout
 * comes from the menu's static weapon index and from the store.
 */
#include "game/flow/kit_hooks.h"

#include <algorithm>

#include "game/flow/current_weapon.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/progress.h"
#include "game/flow/ui_manager.h"
#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"
#include "platform/media/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/ui/image.h"

namespace game {

// Damage that leaves the character alive stops at the first line; the event, the silenced voice
// and the score belong to death.
void CharacterDamage::onHitPointsReduced(const sk::Damage&) {
    if (!dead()) return;
    onDie.invoke(world(), entity());
    if (AIComponent && AIComponent->vocalFx) AIComponent->vocalFx->stop();
    uiManager::score += scorepoint;
}

void CharacterDamage::update() {
    // The bar is full at 200 hit points, so 100 fills half of it.
    if (Healthimage_enemy) Healthimage_enemy->setFillAmount(hitPoints / 200.0f);
}

void BodyPartDamage::onHeadshot() {
    world().log().info("Head");
    GameManager::HeadSho += 1;
    if (HeadShot) HeadShot->setActive(true);
}

void GamePlayerController::onDied() { GameManager::isFail = true; }

void GamePlayerController::onTriggerEnter(sk::Collider& other) {
    sk::Entity& pickup = other.entity();
    if (pickup.compareTag("Cash")) {
        uiManager::score += cash_bonus;
        addCash(world(), cash_bonus, "cash pickup");
        pickup.setActive(false);
    }
    if (pickup.compareTag("Health")) {
        Health_Check = true;
        pickup.setActive(false);
    }
    if (pickup.compareTag("AmmoCheck")) {
        if (GameActiveWeapon* weapon = GameActiveWeapon::current.get())
            weapon->ammo_add = true;
        else
            world().log().warning("Player " + entity().path() + ": ammunition pickup " + pickup.path() +
                                  " touched with no weapon published");
    }
}

void GamePlayerController::update() {
    sk::PlayerController::update();
    if (!Healthimage) return;
    if (!Health_Check) {
        Healthimage->setFillAmount(hitPoints / 100.0f);
    } else {
        // Healing and drawing fall in different updates: at 50 hit points this one adds 10, and
        // the next sets the bar to 0.6.
        Health_Check = false;
        hitPoints += 10;  // no cap at the maximum: a pickup may overheal
    }
}

// An index of 1 or less starts with weapon 1; an index of 3 starts with weapon 3.
void GameWeaponInventory::onCreate() { firstWeapon = Menu::Playergunindex > 1 ? Menu::Playergunindex : 1; }

void GameWeaponInventory::beforeSelectWeapon() {
    int total = world().prefs().getInt(keys::TotalWeaponsInInventry, 1);
    // The store is outside data: a value past the slots (two billion, from a damaged
    // file) gives the slots that exist instead of walking off the end.
    if (total >= slotCount())
        world().log().warning("Weapon inventory " + entity().path() + ": \"TotalWeaponsInInventry\" is " +
                              std::to_string(total) + " but there are " + std::to_string(slotCount()) +
                              " weapon slots; giving those");
    // The stored number is the highest slot index, not a count: 2 gives slots 0, 1 and 2. With 6
    // slots a stored 9 is cut to 5, and a negative value gives none.
    int last = std::min(total, slotCount() - 1);
    for (int i = 0; i <= last; ++i) setOwned(i);
}

void GameActiveWeapon::start() {
    sk::ActiveWeapon::start();
    if (!current) current = this;
}

void GameActiveWeapon::update() {
    sk::ActiveWeapon::update();
    // The flag is cleared together with the addition, so it pays its 10 rounds once.
    if (ammo_add) {
        ammo_add = false;
        ammo += 10;
    }
}

void setAimingCrosshair(sk::World& world, bool on) {
    if (GameActiveWeapon* weapon = GameActiveWeapon::current.get()) {
        weapon->showAimingCrosshair = on;
        return;
    }
    world.log().warning(std::string("no active weapon is published; aiming crosshair ") + (on ? "on" : "off") +
                        " skipped");
}

}  // namespace game

/*
 * The weapon shop's part of Menu. GunSelect() opens it on the stored position, CarSelFun()
 * browses, and Selection1() selects or buys the weapon in view. All of them work on GunIndex, and
 * ownership is looked up in the store under a key built from the weapon entity's name. Every list
 * access goes through listEntry(), so a short list logs an error and loses just that part of the
 * display.
 */
#include <algorithm>

#include "game/flow/list_entry.h"
#include "game/flow/menu.h"
#include "game/flow/progress.h"
#include "game/flow/scene_links.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"

namespace game {

namespace {
void setInteractable(const sk::Ref<sk::Button>& b, bool on) {
    if (b) b->interactable = on;
}
}  // namespace

std::string Menu::weaponKey(int p) const {
    // Two different gaps are covered: a null pointer means the list has no such position, and a
    // null reference means the position exists but holds no entity.
    const sk::Ref<sk::Entity>* e = listEntry(*this, GunSel, p, "GunSel");
    return e && *e ? keys::weaponUnlock((*e)->name()) : std::string();
}

bool Menu::owned(int p) const {
    std::string key = weaponKey(p);
    return !key.empty() && world().prefs().getInt(key) == 1;
}

// Used after a purchase. A stored value other than 0 or 1 leaves both buttons as they were.
void Menu::showOwnership(int p) {
    std::string key = weaponKey(p);
    if (key.empty()) return;
    int state = world().prefs().getInt(key);
    if (state != 0 && state != 1) return;
    setInteractable(GunSelButton, state == 1);
    setInteractable(GunBuyButton, state == 0);
}

// Adds this position's entities to the view without hiding others, so callers first switch off
// what was showing.
void Menu::showPosition(int p) {
    if (auto* e = listEntry(*this, GunSel, p, "GunSel")) setActive(*e, true);
    if (auto* e = listEntry(*this, GunFeatures, p, "GunFeatures")) setActive(*e, true);
    if (auto* cost = listEntry(*this, price, p, "price"); cost && price1) price1->text = "$" + std::to_string(*cost);
    std::string key = weaponKey(p);
    if (key.empty()) return;
    bool isOwned = world().prefs().getInt(key) == 1;
    setInteractable(GunSelButton, isOwned);
    setInteractable(GunBuyButton, !isOwned);
}

void Menu::GunSelect() {
    GunIndex = world().prefs().getInt(keys::Weapon_No);
    if (GunIndex < 0 || GunIndex >= kShopPositions) {
        // The store is outside data; a position the shop does not have opens the first.
        world().log().error("Menu: \"Weapon_No\" is " + std::to_string(GunIndex) +
                            ", not a shop position from 0 to 5; the shop opens on position 0");
        GunIndex = 0;
    }
    // One weapon at a time: what an earlier visit browsed to would stand beside this one,
    // and "Select" would take a weapon other than the one in view.
    for (const auto& e : GunSel) setActive(e, false);
    for (const auto& e : GunFeatures) setActive(e, false);
    showPosition(GunIndex);
}

void Menu::CarSelFun(const std::string& btn_Nam) {
    // The click sounds for any key, but an unknown one returns before the arrows are disabled.
    click();
    if (btn_Nam != "Right" && btn_Nam != "Left") return;
    setInteractable(LeftBt, false);
    setInteractable(RightBt, false);
    startRoutine(WaitToInteract());
    // The old position is hidden while GunIndex still points at it; after the step its index would
    // be gone.
    if (auto* e = listEntry(*this, GunSel, GunIndex, "GunSel")) setActive(*e, false);
    if (auto* e = listEntry(*this, GunFeatures, GunIndex, "GunFeatures")) setActive(*e, false);
    // "Right" counts down and "Left" counts up, both wrapping: Right from 0 goes to 5, and Left
    // from 5 goes to 0.
    if (btn_Nam == "Right") GunIndex = GunIndex - 1 < 0 ? kShopPositions - 1 : GunIndex - 1;
    else GunIndex = GunIndex + 1 >= kShopPositions ? 0 : GunIndex + 1;
    showPosition(GunIndex);
}

sk::Routine Menu::WaitToInteract() {
    co_await sk::wait(1.0f);
    setInteractable(LeftBt, true);
    setInteractable(RightBt, true);
    co_await sk::nextFrame();
}

void Menu::Selection1(const std::string& btn_SelName) {
    click();
    if (btn_SelName == "Select") {
        if (!owned(GunIndex)) return;
        // The loadout reads this as the highest slot to give, so selecting position 3 gives slots
        // 0 to 3.
        world().prefs().setInt(keys::TotalWeaponsInInventry, GunIndex);
        setActive(GunSelection, false);
        setActive(Modes, true);
    } else if (btn_SelName == "Buy") {
        std::string key = weaponKey(GunIndex);
        const int* cost = listEntry(*this, price, GunIndex, "price");
        auto& prefs = world().prefs();
        // All refusals come before the first write. The unlock state has to be 0, so an owned
        // weapon is not paid for twice; at a price of 250, 249 cash is refused and 250 is enough.
        if (key.empty() || !cost || prefs.getInt(key) != 0 || prefs.getInt(keys::Cash) < *cost) return;
        prefs.setInt(key, 1);
        // Widened before negation, because negating the smallest int would overflow.
        addCash(world(), -std::int64_t{*cost}, "purchase");
        // Saved after both changes, so the unlock and the payment are written together.
        prefs.save();
        cashavail = prefs.getInt(keys::Cash);
        if (ctext) ctext->text = cashLabel(cashavail);
        showOwnership(GunIndex);
        if (price1) price1->text = "$" + std::to_string(*cost);
    }
}

void Menu::gunselectionFunction(sk::Entity& obj) {
    std::optional<int> n = numberFromName(obj.name());
    if (!n) {
        world().log().error("Menu: weapon entity " + obj.path() + " is not named with a weapon number");
        return;
    }
    // One number serves three readers: a pick of 3 reopens the shop at position 3, makes weapon 3
    // the first in hand and gives slots 0 to 3.
    world().prefs().setInt(keys::Weapon_No, *n);
    setActive(GunSelection, false);
    setActive(Modes, true);
    Playergunindex = *n;
    world().prefs().setInt(keys::TotalWeaponsInInventry, *n);
}

}  // namespace game

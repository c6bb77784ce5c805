/*
 * Keeps one weapon of the slots active and times the changes between them. start fills the slots,
 * finds the input and equips the opening weapon; after that, update turns presses into
 * selectWeapon, cycle and throwOffhand calls. Changes of weapon all end in equip, which toggles
 * the weapon entities and restarts the Switching routine. While that routine's flag is up, update
 * reads no input, so no key starts a switch or a throw.
 */
#include "platform/kit/weapon_inventory.h"

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/input_mapper.h"

namespace sk {

void WeaponInventory::collectSlots() {
    if (!weaponOrder.empty()) return;
    for (Transform* child : transform().children())
        if (auto* w = child->entity().getComponent<ActiveWeapon>()) weaponOrder.emplace_back(w);
}

void WeaponInventory::start() {
    collectSlots();
    if (!input) input = world().findObjectOfType<InputMapper>();
    beforeSelectWeapon();
    // Goes straight to equip, so slot 0 comes into hand even when it isn't owned, which
    // selectWeapon would refuse.
    equip(owned(firstWeapon) ? firstWeapon : 0);
}

ActiveWeapon* WeaponInventory::slot(int i) const {
    if (i < 0 || i >= slotCount()) return nullptr;
    return weaponOrder[static_cast<std::size_t>(i)].get();
}

bool WeaponInventory::owned(int i) const {
    ActiveWeapon* w = slot(i);
    return w && w->owned;
}

void WeaponInventory::setOwned(int i, bool isOwned) {
    ActiveWeapon* w = slot(i);
    if (!w) {
        world().log().warning("Weapon inventory " + entity().path() + ": no weapon in slot " + std::to_string(i));
        return;
    }
    w->owned = isOwned;
}

ActiveWeapon* WeaponInventory::current() const { return slot(currentWeapon); }

bool WeaponInventory::selectWeapon(int i) {
    if (i == currentWeapon || !owned(i)) return false;
    equip(i);
    return true;
}

void WeaponInventory::equip(int i) {
    for (int s = 0; s < slotCount(); ++s)
        if (ActiveWeapon* w = slot(s); w && s != i) w->entity().setActive(false);
    if (ActiveWeapon* w = slot(i)) w->entity().setActive(true);
    currentWeapon = i;
    lastSwitchTime = world().clock().time();
    // The new weapon's draw starts the camera's angle animation from rest.
    if (CameraRigLink* cam = CameraRigLink::find(world())) cam->CameraAnglesAnim = vec3(0);
    // The earlier routine must stop first, or its pending reset would end the new wait early: with
    // a 0.4 s switch time, a second switch at 0.3 s would unlock at 0.4 s instead of 0.7 s.
    switching_.stop();
    switching_ = startRoutine(Switching());
}

Routine WeaponInventory::Switching() {
    switching = true;
    co_await wait(switchTime);
    switching = false;
}

void WeaponInventory::throwOffhand() {
    if (offhandThrowActive || switching) return;
    startRoutine(Throwing());
}

Routine WeaponInventory::Throwing() {
    offhandThrowActive = true;
    co_await wait(throwTime);
    offhandThrowActive = false;
}

void WeaponInventory::cycle(int step) {
    int n = slotCount();
    for (int k = 1; k < n; ++k) {
        // The remainder of a negative number is negative in C++, hence the second wrap: from slot
        // 0 of 4 with step -1, -1 % 4 is -1, and (-1 + 4) % 4 gives slot 3.
        int s = ((currentWeapon + step * k) % n + n) % n;
        if (selectWeapon(s)) return;
    }
}

void WeaponInventory::update() {
    if (!input || switching) return;
    // While the camera orbits, the wheel zooms it instead of changing weapons.
    CameraRigLink* cam = CameraRigLink::find(world());
    if (cam && cam->rotating) return;
    constexpr Action numbered[] = {Action::Weapon1, Action::Weapon2, Action::Weapon3,
                                   Action::Weapon4, Action::Weapon5, Action::Weapon6};
    for (int i = 0; i < 6; ++i)
        if (input->pressed(numbered[i])) selectWeapon(i);
    if (input->pressed(Action::NextWeapon)) cycle(1);
    if (input->pressed(Action::PreviousWeapon)) cycle(-1);
    if (input->pressed(Action::Grenade)) throwOffhand();
}

}  // namespace sk

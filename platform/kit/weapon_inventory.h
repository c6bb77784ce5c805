#pragma once
// The player's weapons: ordered slots (each weapon carries its owned flag), the first
// weapon slot, the weapon in hand, switching (with a switch time) and the off-hand throw.
// At its first frame it selects the first weapon slot if it is owned, else slot 0.
//
// The game extends creation (onCreate, which the kit leaves free) and the moment before
// the first selection (beforeSelectWeapon, after the slots are known).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace sk {

class ActiveWeapon;
class InputMapper;

class WeaponInventory : public Component {
public:
    std::vector<Ref<ActiveWeapon>> weaponOrder;  // the slots; the children's weapons when empty
    int firstWeapon = 0;
    float switchTime = 0.4f;
    float throwTime = 0.8f;
    Ref<InputMapper> input;  // found in the world when unset

    // State.
    int currentWeapon = -1;
    float lastSwitchTime = -16;  // game clock of the last switch
    bool switching = false;
    bool offhandThrowActive = false;

    int slotCount() const { return static_cast<int>(weaponOrder.size()); }
    bool owned(int slot) const;
    void setOwned(int slot, bool owned = true);
    ActiveWeapon* current() const;
    ActiveWeapon* slot(int slot) const;
    // Puts an owned weapon in hand; false when the slot is empty, not owned or in hand.
    bool selectWeapon(int slot);
    void throwOffhand();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("weaponOrder", &T::weaponOrder)
            .field("firstWeapon", &T::firstWeapon)
            .field("switchTime", &T::switchTime)
            .field("throwTime", &T::throwTime);
    }

    void start() override;
    void update() override;

protected:
    virtual void beforeSelectWeapon() {}
    void equip(int slot);

private:
    Routine Switching();
    Routine Throwing();
    void collectSlots();
    void cycle(int step);

    RoutineHandle switching_;
};

}  // namespace sk

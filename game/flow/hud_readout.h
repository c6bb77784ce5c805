#pragma once
// The mission HUD's readouts beside the mission controller's: the weapon in hand by name,
// its magazine and its reserve, and the player's hit points as a number beside the bar.
// A magazine running low, and hit points running out, turn their numbers to warning
// colours; otherwise each label keeps the colour the scene gave it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class PlayerController;
class Text;
class WeaponInventory;
}  // namespace sk

namespace game {

class HudReadout : public sk::Component {
public:
    sk::Ref<sk::WeaponInventory> inventory;
    sk::Ref<sk::PlayerController> player;
    sk::Ref<sk::Text> weaponName;
    sk::Ref<sk::Text> magazine;
    sk::Ref<sk::Text> reserve;
    sk::Ref<sk::Text> health;

    inline static const sk::vec4 kLow{1.0f, 0.6f, 0.15f, 1};  // a quarter of the magazine or less
    inline static const sk::vec4 kOut{1.0f, 0.25f, 0.2f, 1};  // empty; hit points under 30

    void start() override;
    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("inventory", &T::inventory)
            .field("player", &T::player)
            .field("weaponName", &T::weaponName)
            .field("magazine", &T::magazine)
            .field("reserve", &T::reserve)
            .field("health", &T::health);
    }

private:
    sk::vec4 magazineColour_{1}, healthColour_{1};
};

}  // namespace game

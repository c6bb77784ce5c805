#pragma once
// The main menu: panels, level selection and the weapon shop, and the statics the
// mission reads (the chosen level, the cash shown, the loadout's first slot).

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class PrefsStore;
class Text;
}  // namespace sk

namespace game {

class Menu : public sk::Component {
public:
    sk::Ref<sk::Text> ctext;

    inline static sk::Ref<Menu> inst;
    inline static int levelnum = 0;
    inline static int cashavail = 0;
    inline static int Playergunindex = 0;

    // The cash label: 250 cash reads "250$".
    static std::string cashLabel(int cash) { return std::to_string(cash) + "$"; }
    // Menu.cashavail := "Cash", and the published menu's label shows it.
    static void refreshCash(sk::PrefsStore& prefs);

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("ctext", &T::ctext);
    }
};

}  // namespace game

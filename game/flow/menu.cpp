#include "game/flow/menu.h"

#include "platform/core/prefs.h"
#include "platform/ui/text.h"

namespace game {

void Menu::refreshCash(sk::PrefsStore& prefs) {
    cashavail = prefs.getInt("Cash");
    if (Menu* m = inst.get(); m && m->ctext) m->ctext->text = cashLabel(cashavail);
}

}  // namespace game

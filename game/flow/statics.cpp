/*
 * Puts the game-flow statics back to their starting values, so that a new world in the same
 * process inherits no score, flags or object references.
 */
#include "game/flow/statics.h"

#include "game/flow/game_manager.h"
#include "game/flow/kit_hooks.h"
#include "game/flow/menu.h"
#include "game/flow/ui_manager.h"

namespace game {

void resetFlowStatics() {
    GameManager::enemiesleft = 0;
    GameManager::HeadSho = 0;
    GameManager::isFail = false;
    GameManager::m_startTimer = false;
    uiManager::score = 0;
    Menu::inst.reset();
    Menu::levelnum = 0;
    Menu::cashavail = 0;
    Menu::Playergunindex = 0;
    GameActiveWeapon::current.reset();
}

}  // namespace game

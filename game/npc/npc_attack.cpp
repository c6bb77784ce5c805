/*
 * Fills the published slot on enable; nothing here empties it on disable.
 */
#include "game/npc/npc_attack.h"

namespace game {

void NPCAttack::onEnable() {
    if (!kk) kk = this;
}

}  // namespace game

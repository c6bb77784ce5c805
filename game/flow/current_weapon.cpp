/*
 * Logs a warning that names the requested on or off state, touching no weapon.
 */
#include "game/flow/current_weapon.h"

#include "platform/core/world.h"

namespace game {

void setAimingCrosshair(sk::World& world, bool on) {
    world.log().warning(std::string("no active weapon is published; aiming crosshair ") + (on ? "on" : "off") + " skipped");
}

}  // namespace game

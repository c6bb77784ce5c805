#pragma once
// The mission's reach into the published active weapon: its aiming crosshair.

namespace sk {
class World;
}

namespace game {

// Sets the aiming-crosshair flag of the weapon published as the current instance. With
// none published (a scene without a player rig) it logs a warning and does nothing.
void setAimingCrosshair(sk::World& world, bool on);

}  // namespace game

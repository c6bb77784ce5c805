#pragma once
// A small menu scene built in code, with everything the menu drives: its panels, 40 level
// buttons named "1" to "40" (four panels of ten, each with its lock display), the shop's
// six weapons with feature sheets, prices and buttons, and the cash and price labels.
// Every button is bound as the real scene binds it, so tests press them by binding.

#include <string>
#include <vector>

#include "game/flow/menu.h"
#include "platform/core/world.h"

namespace flowtest {

inline const std::vector<std::string> kShopWeapons = {"Pistol", "Rifle", "Shotgun", "Sniper", "Minigun", "Rocket"};
inline const std::vector<int> kShopPrices = {0, 0, 500, 800, 1200, 2000};

// Registers the game's types (the shipped player and soldiers name them all) and the flow's
// button methods with the world (bindings need them).
void registerFlow(sk::World& world);
// Adds the menu scene to the build list; returns its index.
int addMenuScene(sk::World& world);
game::Menu& menu(sk::World& world);
// Plays of the menu's click sound so far.
std::size_t clicks(sk::World& world);

}  // namespace flowtest

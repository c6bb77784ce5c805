/*
 * Copies the held weapon's and the player's state into text labels on every update. start() has to
 * run first, because it saves the scene colours that update() goes back to once a warning ends. A
 * missing label is skipped, and with no weapon in hand the weapon labels go blank.
 */
#include "game/flow/hud_readout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "platform/kit/active_weapon.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/ui/text.h"

namespace game {

namespace {

std::string upper(std::string s) {
    // toupper is undefined for negative values, hence the unsigned char parameter.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

void HudReadout::start() {
    if (magazine) magazineColour_ = magazine->color;
    if (health) healthColour_ = health->color;
}

void HudReadout::update() {
    const sk::ActiveWeapon* weapon = inventory ? inventory->current() : nullptr;
    if (weaponName) weaponName->text = weapon ? upper(weapon->entity().name()) : "";
    if (magazine) {
        magazine->text = weapon ? std::to_string(weapon->bulletsLeft) : "";
        const bool empty = weapon && weapon->bulletsLeft <= 0;
        // With a clip of 30, 7 left is low (28 <= 30) and 8 is not. Zero passes too, so the colour
        // choice tests empty first.
        const bool low = weapon && weapon->bulletsLeft * 4 <= weapon->bulletsPerClip;
        magazine->color = empty ? kOut : low ? kLow : magazineColour_;
    }
    if (reserve) reserve->text = weapon ? "/ " + std::to_string(std::max(weapon->ammo, 0)) : "";
    if (health && player) {
        // a sliver of a point left still reads as alive
        const int points = static_cast<int>(std::ceil(std::max(player->hitPoints, 0.0f)));
        health->text = std::to_string(points);
        health->color = points < 30 ? kOut : healthColour_;
    }
}

}  // namespace game

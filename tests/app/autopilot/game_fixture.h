#pragma once
// The whole road, small: build index 0 a splash with the ad manager, 1 the second splash,
// 2 the menu of the flow tests, 3 "Obstacle Course Test" whose 40 levels are laid out from
// a layout (a floor under a nav mesh, walls, the shipped soldier prefab where the layout
// puts soldiers, pickups, a countdown) with the shipped player (tests/support/player_rig.h)
// and the three panels, whose buttons are bound as the game binds them.

#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace autotest {

struct Box {
    sk::vec3 centre;
    sk::vec3 size;
};

struct Pickup {
    std::string tag;  // "Cash", "Health", "AmmoCheck"
    sk::vec3 at;
};

struct LevelLayout {
    sk::vec3 start{0, 0, 0};
    float startYaw = 0;
    std::vector<sk::vec3> enemies{{0, 0, 15}};  // feet
    // feet of soldiers out of the mission's count, as reinforcements are, that run at the player
    std::vector<sk::vec3> hunters;
    std::vector<Box> walls;
    std::vector<Pickup> pickups;
    int minutes = 2;
    int seconds = 0;
    float floor = 60;        // side of the square floor
    float enemyDamage = 4;   // per soldier shot
    float enemyHitPoints = 100;
    int scorepoint = 50;
};

struct GameLayout {
    std::map<int, LevelLayout> levels;  // by level number; the rest take the default
    LevelLayout fallback;
    const LevelLayout& level(int number) const {
        auto it = levels.find(number);
        return it == levels.end() ? fallback : it->second;
    }
};

// Registers the game's types and button methods and sets the four-scene build list.
void setUpGame(sk::World& world, const GameLayout& layout);

} // namespace autotest

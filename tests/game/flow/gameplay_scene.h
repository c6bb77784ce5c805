#pragma once
// A small "Obstacle Course Test" built in code: 40 levels (each an inactive entity with
// a starting point and its enemies, the shipped soldier prefab), four environments, three
// path sets, the shipped player (switched off until the controller places it), the three
// panels, every label, and a cash label. It has no nav mesh: the soldiers say so and stand.
// Tests change the numbers before the scene is loaded. The levels' root and Player_FPS's
// parent stand away from the origin and turned, so a starting point's world values differ
// from its local ones.

#include <map>
#include <string>
#include <vector>

#include "game/flow/game_manager.h"
#include "platform/core/world.h"

namespace flowtest {

struct GameplaySetup {
    std::map<int, int> enemies;    // level index -> enemies tagged "Finish" (default 1)
    std::map<int, int> minutes;    // level index -> countdown minutes (default 2)
    std::map<int, int> secs;       // level index -> countdown seconds (default 0)
    int killCount = 4;             // KillCount of every level
    int levels = 40;               // entries in Levels, KillCount, min and sec
    bool winPanel = true;          // false: Win_Panel left empty
    bool failedPanel = true;       // false: Failed_Panel left empty

    GameplaySetup& enemiesIn(int levelIndex, int n) { enemies[levelIndex] = n; return *this; }
    GameplaySetup& countdown(int levelIndex, int m, int s) {
        minutes[levelIndex] = m;
        secs[levelIndex] = s;
        return *this;
    }
};

// Adds the scene to the world's build list under its own name and returns its index.
int addGameplayScene(sk::World& world, GameplaySetup setup);
// The live controller of the loaded gameplay scene.
game::GameManager& gameManager(sk::World& world);
// The text of a label entity by name ("tim", "Total1", "CashLabel").
std::string label(sk::World& world, const std::string& name);
// A level's content entity ("Level7" for index 6) and its enemies.
sk::Entity& levelEntity(sk::World& world, int levelIndex);
std::vector<sk::Entity*> enemiesOf(sk::World& world, int levelIndex);
// An empty scene for build indices the test does not care about.
int addEmptyScene(sk::World& world, const std::string& name);

}  // namespace flowtest

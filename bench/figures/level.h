#pragma once
// A full level in code for the frame figures: floor tiles with a nav surface each, the
// "NPC Manager", the player rig with its camera, and N of the game's soldiers. A third
// stand watch, a third patrol a short route, a third stand close to a soldier of the other
// side and engage it; factions 2 and 3 alternate, so fights break out everywhere.

#include <memory>
#include <vector>

#include "platform/core/world.h"

namespace game {
class AI;
}

namespace bench {

struct Level {
    std::unique_ptr<sk::World> world = std::make_unique<sk::World>();
    std::vector<game::AI*> soldiers;
};

// Built and stepped through its bake, start-up and first `settleFrames` frames.
std::unique_ptr<Level> makeLevel(int soldiers, int settleFrames = 180);

// Adds soldiers [first, first + count) to a level made by makeLevel.
void addSoldiers(Level& level, int first, int count);

}  // namespace bench

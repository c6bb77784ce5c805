#pragma once
// A level for the soldier benchmark: floor tiles with a nav surface each, the "NPC
// Manager", the player as the game ships him (prefabs/player.json and camera_rig.json) and
// N soldiers of prefabs/soldier.json. A third stand watch, a third patrol a short route, a
// third stand close to a soldier of the other side and engage it; factions 2 and 3
// alternate, so fights break out everywhere. Their shots do no damage, so nobody leaves.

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

}  // namespace bench

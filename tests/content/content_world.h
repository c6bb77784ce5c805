#pragma once
// A world of the real game over the source tree's content/: every game type and button
// method registered, the build list, the clip list, and a capture sink on the log.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace sk::testing {

struct ContentWorld {
    std::unique_ptr<World> world;
    std::shared_ptr<CaptureSink> logs;

    // Error lines logged so far, one per line, for failure messages.
    std::string errors() const;
};

ContentWorld makeContentWorld();

// Entities at or under `root` (inactive ones included), depth first.
std::vector<Entity*> subtree(Entity& root);
// Whether `e` and every ancestor below `root` are switched on in the file, so the entity
// is active whenever `root` is.
bool activeUnder(const Entity& e, const Entity& root);

}  // namespace sk::testing

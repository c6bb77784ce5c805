#pragma once
// Scenario commands that act as the player: shots that kill, death, pickups, held inputs
// and axes, teleports.

#include <memory>
#include <vector>

#include "app/scenario/runner.h"
#include "platform/kit/input_mapper.h"

namespace sk::app {

class PlayerDriver {
public:
    // Runs kill, die, pickup, input and teleport.
    void run(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures);
    // Keeps the held inputs on the player's controls (a restart makes a new player).
    void beforeFrame(World& world);

private:
    std::shared_ptr<ScriptedInput> input_;
};

} // namespace sk::app

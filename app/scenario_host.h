#pragma once
// The game's side of a scenario: booting, pressing buttons, calling operations, driving
// the player, scripting the simulated networks, and reading fields, labels and statics.

#include <memory>
#include <optional>
#include <string>

#include "app/autopilot/autopilot.h"
#include "app/game_setup.h"
#include "app/scenario/runner.h"
#include "app/scenario_player.h"

namespace sk::app {

class ScenarioHost final : public scenario::Host {
public:
    explicit ScenarioHost(GameOptions options) : options_(std::move(options)) {}

    std::unique_ptr<World> makeWorld(std::uint64_t seed) override;
    Status boot(World& world, const std::string& scene) override;
    bool run(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures) override;
    bool check(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures) override;
    void beforeFrame(World& world) override;

    const Status& setupError() const { return setupError_; }

private:
    GameOptions options_;
    Status setupError_;
    std::unique_ptr<Autopilot> autopilot_;
    PlayerDriver player_;  // kill, die, pickup, input, teleport  // `autopilot on` until `autopilot off`
};

// The first live component registered under that type name, or null.
Component* firstOfType(World& world, std::string_view typeName);
// The entity at a path from the scene roots ("Canvas/Cash"), live entities only.
Entity* entityAtPath(World& world, std::string_view path);

} // namespace sk::app

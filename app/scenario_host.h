#pragma once
// The game's side of a scenario: booting, the names the game knows, pressing buttons,
// calling operations, driving the player, scripting the simulated networks, and reading
// fields, labels and statics.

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

    Result<std::unique_ptr<World>> makeWorld(std::uint64_t seed) override;
    Status checkNames(World& world, const scenario::Scenario& s) override;
    Status boot(World& world, const std::string& scene) override;
    void run(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures) override;
    void beforeFrame(World& world) override;

    // Why the game could not be made (the store in use, the content missing); ok otherwise.
    const Status& setupError() const { return setupError_; }

private:
    // What the `ads` lines have said so far: each line changes one part of the scripts.
    struct AdsScript {
        bool primaryFill = true;
        bool appOpenFill = true;
        bool secondaryFill = true;
        bool secondaryInit = true;
        float primaryLatency = 0;
        float secondaryLatency = 0;
    };
    void applyAds(World& world);
    void setOutcome(World& world, const scenario::Command& c);
    void check(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures);
    void call(World& world, const scenario::Command& c, std::vector<scenario::Failure>& failures);

    GameOptions options_;
    Status setupError_;
    AdsScript ads_;
    std::unique_ptr<Autopilot> autopilot_;  // `autopilot on` until `autopilot off`
    PlayerDriver player_;                   // kill, die, pickup, input, teleport
};

// The first live component registered under that type name (one on an active entity before
// one on an inactive one), or null.
Component* firstOfType(World& world, std::string_view typeName);
// The entity of that name, an active one first, or null.
Entity* entityNamed(World& world, std::string_view name);
// The entity at a path from the scene roots ("Canvas/Cash"), live entities only.
Entity* entityAtPath(World& world, std::string_view path);

} // namespace sk::app

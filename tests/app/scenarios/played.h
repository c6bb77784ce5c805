#pragma once
// A scenario played in this process through the game's host, as `skirmish run` plays it.

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/report.h"
#include "app/scenario_host.h"

namespace sk::test_support {

struct Played {
    explicit Played(app::GameOptions options = {});
    // Reads and plays the text; the reader's or the runner's error, if any.
    Status play(const std::string& text);
    nlohmann::json report() const;

    app::ScenarioHost host;
    scenario::Runner runner{host};
};

}  // namespace sk::test_support

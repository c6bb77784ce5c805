/*
 * Plays fuzz bytes as a scenario in the real game and checks what the run leaves behind. Bytes
 * that do not parse return the reader's status before a game is made. Otherwise boundFrames
 * rewrites the commands in place, which must come before the runner plays them. A failed set-up,
 * save or report check aborts, while a failure of the play itself is just returned.
 */
#include "fuzz/harness/game_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/game_setup.h"
#include "app/report.h"
#include "app/scenario/runner.h"
#include "app/scenario/scenario.h"
#include "app/scenario_host.h"

namespace sk::fuzz {
namespace {

// Every wait becomes the frames it stands for; together they stay within the budget, and
// the lines past it play no frames. The frame rate keeps the bounds the game can play at.
void boundFrames(scenario::Scenario& s) {
    // The budget is shared by the whole scenario. At 60 frames a second, "wait 3" takes 180 of
    // 240; a following "wait 2" asks for 120 and gets the last 60.
    long long fps = 60, left = kGameFrameBudget;
    for (scenario::Command& c : s.commands) {
        if (c.verb == scenario::Verb::Fps) {
            scenario::parseInt(c.args[0], fps);
            fps = std::clamp(fps, 1ll, 240ll);
            c.args[0] = std::to_string(fps);
        }
        long long frames = 0;
        if (c.verb == scenario::Verb::Wait) {
            double seconds = 0;
            scenario::parseFloat(c.args[0], seconds);
            // Capping the seconds first keeps the product within what llround can return.
            frames = static_cast<long long>(std::min(std::llround(std::min(seconds, 1e9) * fps), left));
        } else if (c.verb == scenario::Verb::Frames) {
            scenario::parseInt(c.args[0], frames);
        } else {
            continue;
        }
        // Negative counts become 0.
        frames = std::clamp(frames, 0ll, left);
        left -= frames;
        // Name, verb, arguments and slots change together, so the command matches a written frames
        // line.
        c.name = "frames";
        c.verb = scenario::Verb::Frames;
        c.args = {std::to_string(frames)};
        c.slots = {&scenario::formOf(scenario::Verb::Frames).slots[0]};
    }
}

}  // namespace

Status playGameInput(const std::uint8_t* data, std::size_t size, const std::filesystem::path& content) {
    auto parsed = scenario::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return parsed.status();
    boundFrames(*parsed);

    app::GameOptions options;
    options.contentRoot = content;
    app::ScenarioHost host(options);
    scenario::Runner runner(host);
    Status played = runner.play(*parsed);
    // A Status is true when all went well, so this branch is the failed set-up.
    if (!host.setupError()) {
        std::fprintf(stderr, "the game could not be set up: %s\n", host.setupError().message().c_str());
        std::abort();
    }
    if (World* world = runner.world()) {
        if (Status saved = app::saveProgress(*world); !saved) {
            std::fprintf(stderr, "a store in memory failed to save: %s\n", saved.message().c_str());
            std::abort();
        }
        nlohmann::json report =
            app::makeReport(*world, *runner.logs(), runner.failures(), runner.realTime(), app::gameStatics());
        std::string text = app::jsonText(report);
        // With exceptions off, a parse error comes back as a discarded value.
        if (nlohmann::json::parse(text, nullptr, false).is_discarded()) {
            std::fprintf(stderr, "the report does not read back as JSON\n");
            std::abort();
        }
    }
    app::resetGameStatics();
    return played;
}

} // namespace sk::fuzz

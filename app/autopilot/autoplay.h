#pragma once
// `skirmish autoplay`: a fresh game from build index 0 with the autopilot at the
// controls, one printed line per mission, a progress bar on a terminal, and the report.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/game_setup.h"

namespace sk::app {

struct AutoplayOptions {
    int firstLevel = 1;
    int lastLevel = 1;
    std::uint64_t seed = 1;
    std::optional<std::filesystem::path> prefsPath;
    std::string prefsFileLayer;         // tests: a SQLite file layer under the store
    std::filesystem::path contentRoot;  // empty: found beside the program
    std::string reportPath;
    bool progressBar = false;
    // A locked level (firstLevel == lastLevel) is played with the levels before it marked won
    // in the store; without it a locked level is refused with the way to play it.
    bool unlock = false;
    // Frames of game play before the run counts as stuck (each level gets this long).
    double secondsPerLevel = 1800;
};

// Exit codes: 0 every level won, 1 the autopilot gave up (the reason is printed),
// 2 the game could not be set up, the level is locked (without `unlock`) or the report not
// written, 3 progress was played that the
// store could not save (whatever else happened: the player's progress comes first). The
// store's problems are printed on `err` as they happen.
int runAutoplay(const AutoplayOptions& options, std::FILE* out, std::FILE* err);

} // namespace sk::app

#pragma once
// `skirmish play`: the desktop window over the game's world, with the prefs in the
// player's default store unless --prefs names another.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sk::app {

struct PlayCommand {
    std::string prefsPath;  // empty: the default store
    std::optional<int> level;
    bool autopilot = false;
    bool mute = false;
    std::vector<std::pair<double, std::string>> screenshots;  // seconds, PNG file
    std::optional<double> quitAfter;
    bool stats = false;
};

int play(const PlayCommand& command);

} // namespace sk::app

#pragma once
// `skirmish map`: enters a level's mission directly (as `boot "Obstacle Course Test"`
// with "Level_No" set would), optionally lets the autopilot play it for a while, and
// writes the map picture.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace sk::app {

struct MapOptions {
    int level = 1;
    std::optional<float> at;  // seconds of autopilot play before the picture
    std::uint64_t seed = 1;
    std::filesystem::path out;
    std::filesystem::path contentRoot;  // empty: found beside the program
};

// "15 s", "2.5 s": seconds as the program prints them.
std::string secondsText(double seconds);

// Exit codes: 0 written, 2 the game could not be set up or the file not written.
int runMap(const MapOptions& options, std::FILE* out, std::FILE* err);

} // namespace sk::app

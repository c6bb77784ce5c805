#pragma once
// One played mission as the end panel showed it: the line the program prints and the
// entry of the report's "missions".

#include <string>

#include <nlohmann/json.hpp>

namespace sk::app {

struct MissionResult {
    int level = 0;          // 1..40
    bool won = false;
    float timeLeft = 0;     // countdown seconds left when the panel came up
    int kills = 0;
    int headshots = 0;
    int missionCash = 0;    // the mission's score, before the headshot bonus
    int totalCash = 0;      // "Cash" after the mission paid in
    double playTime = 0;    // scaled seconds from the gameplay scene's load to the panel
};

// "level 1: won, time left 1:23, kills 5, headshots 2, mission cash 250, total cash 450"
std::string missionLine(const MissionResult& m);
nlohmann::json toJson(const MissionResult& m);

} // namespace sk::app

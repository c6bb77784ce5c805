/*
 * Turns one finished mission into a printable line and a JSON object, both spelling the outcome
 * "won" or "failed".
 */
#include "app/autopilot/mission_result.h"

#include <cmath>
#include <cstdio>

namespace sk::app {

std::string missionLine(const MissionResult& m) {
    // Rounded down and never below zero: 83.9 becomes 83 and prints as 1:23.
    int left = static_cast<int>(std::floor(std::max(0.0f, m.timeLeft)));
    char buf[200];
    std::snprintf(buf, sizeof buf, "level %d: %s, time left %d:%02d, kills %d, headshots %d, mission cash %d, total cash %d",
                  m.level, m.won ? "won" : "failed", left / 60, left % 60, m.kills, m.headshots, m.missionCash,
                  m.totalCash);
    return buf;
}

// timeLeft goes out raw here, with its fraction and sign.
nlohmann::json toJson(const MissionResult& m) {
    return {{"level", m.level},         {"result", m.won ? "won" : "failed"}, {"timeLeft", m.timeLeft},
            {"kills", m.kills},         {"headshots", m.headshots},           {"missionCash", m.missionCash},
            {"totalCash", m.totalCash}, {"playTime", m.playTime}};
}

} // namespace sk::app

#pragma once
// The run report: one JSON object with the outcome and what the game held at the end.

#include <nlohmann/json.hpp>

#include "app/autopilot/mission_result.h"
#include "app/scenario/runner.h"
#include "app/statics.h"
#include "platform/core/world.h"

namespace sk::app {

nlohmann::json makeReport(World& world, const CaptureSink& log, const std::vector<scenario::Failure>& failures,
                          double realTime, const StaticsTable& statics);

// The autopilot's missions, in the order they were played, as the report's "missions".
void addMissions(nlohmann::json& report, const std::vector<MissionResult>& missions);

} // namespace sk::app

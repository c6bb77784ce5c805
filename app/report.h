#pragma once
// The run report: one JSON object with the outcome and what the game held at the end.

#include <cstdio>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/autopilot/mission_result.h"
#include "app/scenario/runner.h"
#include "game/progress/statics.h"
#include "platform/core/world.h"

namespace sk::app {

nlohmann::json makeReport(World& world, const CaptureSink& log, const std::vector<scenario::Failure>& failures,
                          double realTime, const game::Statics& statics);

// The autopilot's missions, in the order they were played, as the report's "missions".
void addMissions(nlohmann::json& report, const std::vector<MissionResult>& missions);

// Any JSON the program writes, as text. Texts come from outside (scenario lines, the store,
// log lines quoting them) and need not be UTF-8: a byte that is not becomes U+FFFD.
std::string jsonText(const nlohmann::json& value, int indent = 2);

// The report's file, opened (and emptied) before the run plays, so a report that cannot be
// written stops the program before the run instead of after it.
class ReportFile {
public:
    static Result<ReportFile> open(const std::filesystem::path& path);

    // Writes the report and closes the file; an error if the bytes did not all reach it.
    Status write(const nlohmann::json& report);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    ReportFile(std::filesystem::path path, std::FILE* file) : path_(std::move(path)), file_(file) {}

    std::filesystem::path path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

} // namespace sk::app

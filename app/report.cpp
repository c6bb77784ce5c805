#include "app/report.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"

namespace sk::app {

nlohmann::json makeReport(World& world, const CaptureSink& log, const std::vector<scenario::Failure>& failures,
                          double realTime, const StaticsTable& statics) {
    using nlohmann::json;
    json r;
    r["ok"] = failures.empty();
    json f = json::array();
    for (const auto& x : failures)
        f.push_back({{"line", x.line}, {"command", x.command}, {"expected", x.expected}, {"actual", x.actual}});
    r["failures"] = f;
    r["scene"] = world.scenes().activeName();
    r["gameTime"] = world.clock().timeExact();
    r["realTime"] = realTime;
    json prefs = json::object();
    for (const auto& entry : world.prefs().entries())
        std::visit([&](const auto& v) { prefs[entry.first] = v; }, entry.second);
    r["prefs"] = prefs;
    r["statics"] = statics.all();
    json lines = json::array();
    for (const LogLine& l : log.lines()) lines.push_back({{"time", l.time}, {"level", logLevelName(l.level)}, {"text", l.text}});
    r["log"] = lines;
    json ads = json::array();
    if (auto* networks = world.findService<ads::AdNetworks>())
        for (const auto& e : networks->timeline().entries())
            ads.push_back({{"time", e.time},
                           {"network", ads::toString(e.network)},
                           {"kind", ads::toString(e.kind)},
                           {"placement", e.placement},
                           {"event", ads::toString(e.event)}});
    r["ads"] = ads;
    return r;
}

void addMissions(nlohmann::json& report, const std::vector<MissionResult>& missions) {
    nlohmann::json list = nlohmann::json::array();
    for (const MissionResult& m : missions) list.push_back(toJson(m));
    report["missions"] = list;
}

std::string jsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<ReportFile> ReportFile::open(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Status::error("cannot write the report to " + path.string() + ": it is a folder");
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return Status::error("cannot write the report to " + path.string() + ": " + std::strerror(errno));
    return ReportFile(path, file);
}

Status ReportFile::write(const nlohmann::json& report) {
    std::string text = jsonText(report) + "\n";
    std::FILE* file = file_.release();
    if (!file) return Status::error("the report to " + path_.string() + " was written already");
    int error = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) error = errno ? errno : EIO;
    if (std::fflush(file) != 0 && !error) error = errno;
    if (std::fclose(file) != 0 && !error) error = errno;
    if (error) return Status::error("cannot write the report to " + path_.string() + ": " + std::strerror(error));
    return {};
}

} // namespace sk::app

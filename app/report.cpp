#include "app/report.h"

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
    for (const auto& [key, value] : world.prefs().entries())
        std::visit([&](const auto& v) { prefs[key] = v; }, value);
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

} // namespace sk::app

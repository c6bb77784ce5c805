/*
 * Collects the state of the world, its services and the captured log into one JSON object, and
 * writes it to a file that was opened earlier. makeReport fills the sections from small helpers
 * that only read the game; what is absent shows as null or an empty array, so its keys stay
 * present. addMissions may then add one more section, which has to happen before
 * ReportFile::write, as that works once per opened file.
 */
#include "app/report.h"

#include <cerrno>
#include <cstring>
#include <variant>

#include "game/npc/ai.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/device/android_bridge.h"
#include "platform/device/application.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"

namespace sk::app {

namespace {

using nlohmann::json;

json position(const Transform& t) {
    const vec3 p = t.position();
    return json::array({p.x, p.y, p.z});
}

// What a soldier is doing, in the order its behaviours take precedence.
std::string soldierState(const game::AI& ai) {
    // The first match wins: a soldier in the middle of an attack is "attacking" whatever its
    // target or orders.
    if (!ai.attackFinished) return "attacking";
    // A target alone is not enough. One that is neither visible nor pursued falls through, so a
    // soldier with followPlayer set and no ordered move then reports "following".
    if (ai.target && (ai.targetVisible || ai.pursueTarget)) return "engaging";
    if (ai.orderedMove) return "moving-to-order";
    if (ai.followPlayer) return "following";
    if (ai.huntPlayer) return "hunting";
    if (ai.standWatch) return "watching";
    // The patrol flag without a waypoint group ends as "idle".
    if (ai.walkOnPatrol && ai.waypointGroup) return "patrolling";
    return "idle";
}

// Soldiers known to be dead are left out. One without a damage component cannot be judged, so it
// stays in the list with null hitPoints.
json soldiers(World& world) {
    json out = json::array();
    for (game::AI* ai : world.findObjectsOfType<game::AI>()) {
        const DamageReceiver* body = ai->CharacterDamageComponent.get();
        if (body && body->dead()) continue;
        json animation = nullptr;
        if (const Animator* anim = ai->AnimatorComponent.get()) {
            const std::string state = anim->currentStateInfo().name;
            // An animator without a named state reports null there, while a soldier without an
            // animator has null for the whole animation entry.
            animation = {{"state", state.empty() ? json(nullptr) : json(state)}, {"AnimState", anim->getInteger("AnimState")}};
        }
        out.push_back({{"name", ai->entity().name()},
                       {"path", ai->entity().path()},
                       {"faction", ai->factionNum},
                       {"position", position(ai->transform())},
                       {"state", soldierState(*ai)},
                       {"animation", animation},
                       {"hitPoints", body ? json(body->hitPoints) : json(nullptr)},
                       {"target", ai->target ? json(ai->target->entity().name()) : json(nullptr)}});
    }
    return out;
}

// Null when the world has no player. The weapon is null on its own when there is no inventory or
// nothing is current in it, and the rest is still reported.
json playerReport(World& world) {
    PlayerController* p = world.findObjectOfType<PlayerController>();
    if (!p) return nullptr;
    json weapon = nullptr;
    WeaponInventory* inventory = world.findObjectOfType<WeaponInventory>();
    if (ActiveWeapon* w = inventory ? inventory->current() : nullptr)
        weapon = {{"name", w->entity().name()}, {"magazine", w->bulletsLeft}, {"reserve", w->ammo}};
    return {{"position", position(p->transform())},
            {"hitPoints", p->hitPoints},
            {"dead", p->dead},
            {"weapon", weapon}};
}

// A world without the ad service gives an empty array, the same as one in which no ad event
// happened.
json adTimeline(World& world) {
    json out = json::array();
    auto* networks = world.findService<ads::AdNetworks>();
    if (!networks) return out;
    // Turns an empty fact into null; placement and detail do not pass through it and are written
    // as they stand.
    auto orNull = [](const std::string& s) { return s.empty() ? json(nullptr) : json(s); };
    for (const auto& e : networks->timeline().entries())
        out.push_back({{"time", e.time},
                       {"network", ads::toString(e.network)},
                       {"kind", ads::toString(e.kind)},
                       {"placement", e.placement},
                       {"event", ads::toString(e.event)},
                       {"adUnit", orNull(e.facts.adUnit)},
                       {"keyword", orNull(e.facts.keyword)},
                       {"error", orNull(e.facts.error)},
                       {"reason", orNull(e.facts.reason)},
                       {"detail", e.detail}});
    return out;
}

// The store's own events, from its lines in the log: each kind by the words the store
// writes it with.
json storeEvents(const CaptureSink& log) {
    // Tried from top to bottom, and the first phrase found decides. The phrases must match the
    // store's log wording: if a message is reworded there, its lines turn into "other" here.
    static const std::pair<const char*, const char*> kinds[] = {
        {"moved it aside", "moved-aside"},
        {"not a 32-bit integer", "value-skipped"},
        {"kept the earlier row", "row-kept"},
        {"progress is not being saved", "commit-failed"},
        {"progress is saved again", "saved-again"},
        {"reading values failed", "read-failed"},
        {"no WAL", "journal-mode"},
    };
    json out = json::array();
    for (const LogLine& l : log.lines()) {
        // Only lines that begin with the store's prefix count, so another part's line that happens
        // to hold one of the phrases is not taken for a store event.
        if (!l.text.starts_with(kPrefsLogPrefix)) continue;
        std::string event = "other";
        for (const auto& [words, kind] : kinds)
            if (l.text.find(words) != std::string::npos) {
                event = kind;
                break;
            }
        out.push_back({{"time", l.time}, {"event", event}, {"level", logLevelName(l.level)}, {"text", l.text}});
    }
    return out;
}

}  // namespace

// "ok" depends on the failures list alone; errors in the log do not change it. The log is used
// twice, whole under "log" and sorted into kinds under "store".
nlohmann::json makeReport(World& world, const CaptureSink& log, const std::vector<scenario::Failure>& failures,
                          double realTime, const game::Statics& statics) {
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
    // The visit hands json the value in its stored type, so a number stays a number and a text
    // stays a text.
    for (const auto& entry : world.prefs().entries())
        std::visit([&](const auto& v) { prefs[entry.first] = v; }, entry.second);
    r["prefs"] = prefs;
    r["statics"] = statics.all();
    json lines = json::array();
    for (const LogLine& l : log.lines()) lines.push_back({{"time", l.time}, {"level", logLevelName(l.level)}, {"text", l.text}});
    r["log"] = lines;
    r["ads"] = adTimeline(world);
    r["soldiers"] = soldiers(world);
    r["player"] = playerReport(world);
    // Both lists stay empty unless the service exists and has a recorder.
    json urls = json::array(), android = json::array();
    if (auto* app = world.findService<Application>())
        if (auto* recorder = app->recorder()) urls = recorder->opened();
    if (auto* bridge = world.findService<Android>())
        if (auto* recorder = bridge->recorder()) android = recorder->calls();
    r["urlsOpened"] = urls;
    r["androidCalls"] = android;
    r["store"] = storeEvents(log);
    return r;
}

// Replaces an earlier "missions" entry. An empty list still writes the key, so a report without
// the key never went through here.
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
    // With ec, a path that does not exist yet is simply not a folder, and fopen goes on to create
    // it.
    if (std::filesystem::is_directory(path, ec))
        return Status::error("cannot write the report to " + path.string() + ": it is a folder");
    // Mode "w" empties an existing file at once, so a run that breaks off before write leaves an
    // empty report, not an old one.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return Status::error("cannot write the report to " + path.string() + ": " + std::strerror(errno));
    return ReportFile(path, file);
}

Status ReportFile::write(const nlohmann::json& report) {
    std::string text = jsonText(report) + "\n";
    // Ownership is given up here because fclose below ends the file; otherwise the destructor
    // would close it again. A second call finds null and gets the error.
    std::FILE* file = file_.release();
    if (!file) return Status::error("the report to " + path_.string() + " was written already");
    // Holds the first failure only. The later steps still run, so the file is closed in any case
    // and the message names the earliest cause.
    int error = 0;
    // EIO stands in when a short write leaves errno at zero, since zero would read as success
    // below.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) error = errno ? errno : EIO;
    if (std::fflush(file) != 0 && !error) error = errno;
    // Some file systems report a failed write only on closing, so this result counts too.
    if (std::fclose(file) != 0 && !error) error = errno;
    if (error) return Status::error("cannot write the report to " + path_.string() + ": " + std::strerror(error));
    return {};
}

} // namespace sk::app

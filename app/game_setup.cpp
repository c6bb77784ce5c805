/*
 * Builds a World ready to play and starts it in a scene. makeGameWorld opens the prefs store,
 * creates the world around it, registers types and methods, then reads the clip list and the build
 * list from the content folder. bootGame comes after that, since it finds scenes through the build
 * list, and saveProgress closes a run by committing the store. Failures come back as a Status or
 * Result with a text fit to print, and the first one ends the setup.
 */
#include "app/game_setup.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "game/ads/ad_manager.h"
#include "game/ads/register.h"
#include "game/camera/register.h"
#include "game/flow/register.h"
#include "game/npc/register.h"
#include "platform/calendar/register_calendar.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/device/register_device.h"
#include "platform/kit/register_kit.h"
#include "platform/media/audio_clip.h"
#include "platform/media/register_media.h"
#include "platform/nav/nav_types.h"
#include "platform/physics/register_physics.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/volume_setting.h"

namespace sk::app {

namespace fs = std::filesystem;

fs::path findContentRoot() {
    // A variable that is set but empty counts as not set. Its path is returned without a check, so
    // a wrong one shows up later, when the build list cannot be read.
    if (const char* env = std::getenv("SKIRMISH_CONTENT"); env && *env) return env;
    std::error_code ec;
    // This link exists on Linux; where it cannot be read, the search is skipped and the relative
    // "content" is used, which depends on the working folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Walks upward from the program's folder, so the nearest match wins. At each level the
        // build tree's layout is tried before the installed one.
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::exists(dir / "content" / "build_list.json")) return dir / "content";
            if (fs::exists(dir / "share" / "skirmish" / "content" / "build_list.json"))
                return dir / "share" / "skirmish" / "content";
            // The parent of the root is the root itself, so without this stop the walk would not
            // end.
            if (dir == dir.root_path()) break;
        }
    }
    return "content";
}

void registerGameTypes(TypeRegistry& types) {
    registerCoreTypes(types);
    registerPhysicsTypes(types);
    registerNavTypes(types);
    registerMediaTypes(types);
    registerUiTypes(types);
    registerDeviceTypes(types);
    registerKitTypes(types);
    registerCalendarTypes(types);
    game::registerFlowTypes(types);
    game::registerCameraTypes(types);
    game::registerAdsTypes(types);
    game::registerNpcTypes(types);
}

void registerGameMethods(World& world) {
    MethodRegistry& methods = world.service<MethodRegistry>();
    game::registerFlowMethods(methods);
    game::registerAdsMethods(methods);
    registerUiMethods(methods);
}

namespace {

Result<std::string> readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return Status::error("cannot read " + p.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// content/build_list.json: { "scenes": [ { "name": "...", "file": "scenes/....json" } ] }
Status loadBuildList(World& world, const fs::path& root) {
    fs::path file = root / "build_list.json";
    auto text = readText(file);
    if (!text) return text.status();
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // turns into an error.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("scenes") || !j["scenes"].is_array())
        return Status::error(file.string() + ": expected { \"scenes\": [ { \"name\", \"file\" } ] }");
    std::vector<SceneDef> scenes;
    // The list is collected in full before it is handed over, so one bad entry leaves the world's
    // build list as it was. The index in the error counts from 0.
    for (std::size_t i = 0; i < j["scenes"].size(); ++i) {
        const auto& s = j["scenes"][i];
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("file") ||
            !s["file"].is_string())
            return Status::error(file.string() + ": scene " + std::to_string(i) + " needs a name and a file");
        scenes.push_back(sceneFromFile(s["name"].get<std::string>(), s["file"].get<std::string>()));
    }
    world.scenes().setBuildList(std::move(scenes));
    return Status();
}

// Prints the store's lines as they are written.
class StoreProblemSink final : public LogSink {
public:
    // The stream is borrowed and not closed here; it must stay open as long as the log may write
    // to this sink.
    explicit StoreProblemSink(std::FILE* out) : out_(out) {}
    void write(const LogLine& line) override {
        if (!line.text.starts_with(kPrefsLogPrefix)) return;
        std::fprintf(out_, "skirmish: %s: %s\n", logLevelName(line.level), line.text.c_str());
        // Flushed line by line, so a problem shows at once even when the output is a file or a
        // pipe.
        std::fflush(out_);
    }

private:
    std::FILE* out_;
};

}  // namespace

Result<std::unique_ptr<World>> makeGameWorld(const GameOptions& options) {
    WorldOptions wo;
    wo.seed = options.seed;
    wo.consoleLog = options.consoleLog;
    // The store is opened before the world exists; what it says on opening goes into the
    // world's log with the rest of the boot.
    Log bootLog;
    auto early = std::make_shared<CaptureSink>();
    bootLog.addSink(early);
    if (options.prefsPath) {
        auto backend = openSqlitePrefsOnVfs(*options.prefsPath, bootLog, options.prefsFileLayer);
        if (!backend) return Status::error(backend.error());
        wo.prefs = std::move(*backend);
    }
    auto world = std::make_unique<World>(std::move(wo));
    // The world's log holds the lines of its boot for the sinks attached later (a report's),
    // so the store's come to them too.
    if (options.storeProblems && !options.consoleLog)
        world->log().addSink(std::make_shared<StoreProblemSink>(options.storeProblems));
    // The replay comes after the sink above is attached, so problems met while opening the store
    // are printed too.
    for (const LogLine& l : early->lines()) world->log().write(l.level, l.text);
    registerGameTypes(world->types());
    registerGameMethods(*world);
    fs::path root = options.contentRoot.empty() ? findContentRoot() : options.contentRoot;
    world->service<Content>().setRoot(root);
    // scenes name their clips; the clip list comes first
    if (fs::exists(root / "clips.json"))
        if (Status s = world->service<AudioLibrary>().loadFile(root / "clips.json"); !s) return s;
    // The clip list may be missing, but without a readable build list there is no world.
    if (Status s = loadBuildList(*world, root); !s) return s;
    return world;
}

Status saveProgress(World& world) {
    PrefsStore& prefs = world.prefs();
    // save gives no result here, so success is judged by whether writes are still pending
    // afterwards.
    prefs.save();
    if (!prefs.hasPendingWrites()) return {};
    return Status::error("progress could not be saved to " + prefs.backend().describe() + ": " + prefs.commitError());
}

Status bootGame(World& world, std::string_view scene) {
    // The name is checked before anything loads, so a mistyped scene fails without booting the
    // first one.
    if (!scene.empty() && world.scenes().indexOf(scene) < 0)
        return Status::error("no scene named '" + std::string(scene) + "'");
    if (Status s = world.scenes().loadNow(0); !s) return s;
    if (scene.empty() || world.scenes().activeName() == scene) return Status();
    // Entering a later scene directly: build index 0 leaves what it keeps across loads (the
    // ad manager and the consent flow on it), and the first screens of the new scene find
    // the banners there, as after the splash screens.
    constexpr int kLongestWaitFrames = 60;
    // Waits at most 60 steps of 1/60 s, one second of game time. It ends at once when there is no
    // ad manager, and running out of steps is no error: the named scene loads anyway.
    for (int i = 0; i < kLongestWaitFrames; ++i) {
        sk::Ref<game::ADManager> ads = game::ADManager::Instance(world);
        if (!ads || ads->primaryReady()) break;
        world.step(1.0f / 60.0f);
    }
    return world.scenes().loadNow(scene);
}

} // namespace sk::app

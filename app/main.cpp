// skirmish: the game's one program. Subcommands play scenarios headless, show scenes, and
// (in later builds) run the autopilot, draw map pictures and open the desktop window.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/autopilot/autoplay.h"
#include "app/game_setup.h"
#include "app/play_host.h"
#include "app/map/map_command.h"
#include "app/report.h"
#include "app/scenario_host.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"

namespace {

constexpr const char* kVersion = "skirmish 0.1.0";

int runScenario(const std::string& file, const std::string& reportPath, const std::string& prefs, std::uint64_t seed,
                bool seedGiven) {
    std::ifstream in(file);
    if (!in) {
        std::fprintf(stderr, "skirmish run: cannot read %s\n", file.c_str());
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = sk::scenario::parse(text.str());
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), parsed.error().c_str());
        return 2;
    }
    sk::app::GameOptions options;
    if (!prefs.empty()) options.prefsPath = prefs;
    if (seedGiven) {
        // --seed stands in front of the scenario's own seed line
        sk::scenario::Command c;
        c.name = "seed";
        c.args = {std::to_string(seed)};
        parsed->commands.insert(parsed->commands.begin(), c);
    }
    sk::app::ScenarioHost host(options);
    sk::scenario::Runner runner(host);
    sk::Status played = runner.play(*parsed);
    if (!host.setupError()) {
        std::fprintf(stderr, "skirmish run: %s\n", host.setupError().message().c_str());
        return 2;
    }
    if (!played) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), played.message().c_str());
        return 2;
    }
    for (const auto& f : runner.failures())
        std::printf("%s:%d: %s\n    expected: %s\n    found:    %s\n", file.c_str(), f.line, f.command.c_str(),
                    f.expected.c_str(), f.actual.c_str());
    if (!reportPath.empty() && runner.world()) {
        std::ofstream out(reportPath);
        out << sk::app::makeReport(*runner.world(), *runner.logs(), runner.failures(), runner.realTime(),
                                   sk::app::gameStatics())
                   .dump(2)
            << "\n";
    }
    std::printf("%s: %s (%zu failed)\n", file.c_str(), runner.failures().empty() ? "ok" : "FAILED",
                runner.failures().size());
    return runner.failures().empty() ? 0 : 1;
}

int inspect(const std::string& scene) {
    sk::app::GameOptions options;
    auto world = sk::app::makeGameWorld(options);
    if (!world) {
        std::fprintf(stderr, "skirmish inspect: %s\n", world.error().c_str());
        return 2;
    }
    sk::World& w = **world;
    sk::Status loaded = w.scenes().indexOf(scene) >= 0 ? w.scenes().loadNow(scene)
                                                       : sk::Status::error("no scene named '" + scene + "'");
    if (!loaded) {
        std::fprintf(stderr, "skirmish inspect: %s\n", loaded.message().c_str());
        return 2;
    }
    nlohmann::json tree = nlohmann::json::array();
    for (sk::Entity* root : w.rootEntities()) tree.push_back(sk::dumpEntityTree(w, *root));
    std::cout << tree.dump(2) << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"skirmish: a landscape 3D mission shooter"};
    app.set_version_flag("--version", kVersion);
    app.require_subcommand(0, 1);

    auto* run = app.add_subcommand("run", "play a scenario headless and check its expectations");
    std::string scenarioFile, reportPath, prefsPath;
    std::uint64_t seed = 1;
    run->add_option("SCENARIO", scenarioFile, "scenario file")->required();
    run->add_option("--report", reportPath, "write a JSON report of the run to FILE");
    run->add_option("--prefs", prefsPath, "prefs store file (default: a fresh in-memory store)");
    auto* seedOpt = run->add_option("--seed", seed, "random seed");

    auto* insp = app.add_subcommand("inspect", "print the entity tree of a scene with its components and fields");
    std::string sceneName;
    insp->add_option("SCENE", sceneName, "scene name from the build list")->required();

    auto* autoplay = app.add_subcommand("autoplay", "let the autopilot play from build index 0, as a person would");
    int autoLevel = 1;
    bool autoAll = false;
    std::string autoReport, autoPrefs;
    std::uint64_t autoSeed = 1;
    auto* levelOpt = autoplay->add_option("--level", autoLevel, "the level to play (1-40)")->check(CLI::Range(1, 40));
    autoplay->add_flag("--all", autoAll, "play levels 1 to 40 in order, each to a win")->excludes(levelOpt);
    autoplay->add_option("--seed", autoSeed, "random seed");
    autoplay->add_option("--prefs", autoPrefs, "prefs store file (default: a fresh in-memory store)");
    autoplay->add_option("--report", autoReport, "write a JSON report of the run to FILE");

    auto* map = app.add_subcommand("map", "draw a top-down picture of a level");
    int mapLevel = 1;
    float mapAt = 0;
    std::uint64_t mapSeed = 1;
    std::string mapOut;
    map->add_option("--level", mapLevel, "the level to draw (1-40)")->required()->check(CLI::Range(1, 40));
    auto* atOpt = map->add_option("--at", mapAt, "let the autopilot play this many seconds first")
                      ->check(CLI::NonNegativeNumber);
    map->add_option("--seed", mapSeed, "random seed");
    map->add_option("--out", mapOut, "the PNG file to write")->required();

    auto* playCmd = app.add_subcommand("play", "play the game in a desktop window");
    sk::app::PlayCommand playArgs;
    int playLevel = 0;
    std::vector<std::string> shot;
    playCmd->add_option("--prefs", playArgs.prefsPath, "prefs store file (default: the player's store)");
    auto* playLevelOpt = playCmd->add_option("--level", playLevel, "start straight in this level's mission")
                             ->check(CLI::Range(1, 40));
    playCmd->add_flag("--autopilot", playArgs.autopilot, "let the autopilot play");
    playCmd->add_flag("--mute", playArgs.mute, "play without sound: no audio device is opened");
    playCmd->add_option("--screenshot-at", shot, "SECONDS FILE.png: save the frame at that time")->expected(2);
    auto* quitOpt = playCmd->add_option("--quit-after", playArgs.quitAfter, "end the run after SECONDS");
    (void)quitOpt;

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    if (*playCmd) {
        if (playLevelOpt->count()) playArgs.level = playLevel;
        if (!shot.empty()) {
            double at = 0;
            if (!sk::scenario::parseFloat(shot[0], at) || at < 0) {
                std::fprintf(stderr, "skirmish play: --screenshot-at wants SECONDS FILE.png, not '%s'\n", shot[0].c_str());
                return 2;
            }
            playArgs.screenshotAt = at;
            playArgs.screenshotPath = shot[1];
        }
        return sk::app::play(playArgs);
    }
    if (*run) return runScenario(scenarioFile, reportPath, prefsPath, seed, seedOpt->count() > 0);
    if (*insp) return inspect(sceneName);
    if (*autoplay) {
        sk::app::AutoplayOptions o;
        o.firstLevel = autoAll ? 1 : autoLevel;
        o.lastLevel = autoAll ? 40 : autoLevel;
        o.seed = autoSeed;
        if (!autoPrefs.empty()) o.prefsPath = autoPrefs;
        o.reportPath = autoReport;
        o.progressBar = isatty(fileno(stdout)) != 0;
        return sk::app::runAutoplay(o, stdout, stderr);
    }
    if (*map) {
        sk::app::MapOptions o;
        o.level = mapLevel;
        if (atOpt->count() > 0) o.at = mapAt;
        o.seed = mapSeed;
        o.out = mapOut;
        return sk::app::runMap(o, stdout, stderr);
    }

    // no subcommand: boot an empty world, step one frame, say who we are
    sk::World world;
    world.step(1.0f / 60.0f);
    std::printf("%s\n", kVersion);
    return 0;
}

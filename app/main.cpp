// skirmish: the game's one program. Subcommands play scenarios headless, show scenes, run
// the autopilot, draw map pictures and open the desktop window.

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "app/autopilot/autoplay.h"
#include "app/game_setup.h"
#include "app/inspect.h"
#include "app/play_host.h"
#include "app/map/map_command.h"
#include "app/nav_bake.h"
#include "app/report.h"
#include "app/scenario_host.h"

namespace {

constexpr const char* kVersion = "skirmish 0.1.0";

// A scenario file that cannot be one: a folder, an empty file, a file that cannot be read.
std::optional<std::string> unreadableScenario(const std::string& file, std::string& text) {
    std::error_code ec;
    // A folder is tested first because opening one as a stream can succeed on Linux and fail only
    // when read. A missing file makes this test false and is reported by the open below.
    if (std::filesystem::is_directory(file, ec)) return file + " is a folder, not a scenario file";
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read " + file + ": " + std::strerror(errno);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    if (in.bad()) return "cannot read " + file;
    if (text.empty()) return file + " is empty: a scenario needs at least a boot line";
    return std::nullopt;
}

// Plays one scenario and turns the outcome into an exit code: 0 when the expectations held, 1 when
// some failed, 2 when the run could not be carried out or its report not written, and 3 when
// progress was not saved. An empty reportPath means no report.
int runScenario(const std::string& file, const std::string& reportPath, const std::optional<std::string>& prefs,
                std::optional<std::uint64_t> seed, std::optional<double> timeout) {
    // The report file is opened before anything is played, so a path that cannot be written ends
    // the command at once and not after a long run.
    std::optional<sk::app::ReportFile> report;
    if (!reportPath.empty()) {
        auto opened = sk::app::ReportFile::open(reportPath);
        if (!opened) {
            std::fprintf(stderr, "skirmish run: %s\n", opened.error().c_str());
            return 2;
        }
        report.emplace(std::move(*opened));
    }
    std::string text;
    if (auto problem = unreadableScenario(file, text)) {
        std::fprintf(stderr, "skirmish run: %s\n", problem->c_str());
        return 2;
    }
    auto parsed = sk::scenario::parse(text);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), parsed.error().c_str());
        return 2;
    }
    sk::app::GameOptions options;
    if (prefs) options.prefsPath = *prefs;
    // Store problems go to stderr, apart from the results on stdout.
    options.storeProblems = stderr;
    if (seed) {
        // --seed stands in front of the scenario's own seed line, read as that line is
        auto line = sk::scenario::parse("seed " + std::to_string(*seed));
        // The line is used without testing the parse: main limits the seed to kScenarioSeed, the
        // highest value such a line takes.
        parsed->commands.insert(parsed->commands.begin(), line->commands.front());
    }
    sk::app::ScenarioHost host(options);
    sk::scenario::Runner runner(host);
    if (timeout) runner.setTimeout(*timeout);
    sk::Status played = runner.play(*parsed);
    // A Status is true when all went well, so this branch is the failed setup. It comes before the
    // test of played, so that a broken setup is not blamed on the scenario file.
    if (!host.setupError()) {
        std::fprintf(stderr, "skirmish run: %s\n", host.setupError().message().c_str());
        return 2;
    }
    // This is a scenario that could not be played through. Expectations that did not hold are no
    // error here; they are collected in runner.failures().
    if (!played) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), played.message().c_str());
        return 2;
    }
    // Saving comes before the report, so the report can tell of lost progress. Without a world
    // there is nothing to save, and that counts as saved.
    sk::Status saved = runner.world() ? sk::app::saveProgress(*runner.world()) : sk::Status();
    if (!saved) std::fprintf(stderr, "skirmish run: %s\n", saved.message().c_str());
    for (const auto& f : runner.failures())
        std::printf("%s:%d: %s\n    expected: %s\n    found:    %s\n", file.c_str(), f.line, f.command.c_str(),
                    f.expected.c_str(), f.actual.c_str());
    bool reportWritten = true;
    if (report && runner.world()) {
        nlohmann::json r = sk::app::makeReport(*runner.world(), *runner.logs(), runner.failures(), runner.realTime(),
                                               sk::app::gameStatics());
        r["seed"] = runner.seed();
        // Lost progress makes the report not ok even when every expectation held.
        if (!saved) {
            r["ok"] = false;
            r["problem"] = saved.message();
        }
        if (sk::Status written = report->write(r); !written) {
            std::fprintf(stderr, "skirmish run: %s\n", written.message().c_str());
            reportWritten = false;
        }
    }
    std::printf("%s: %s (%zu failed)%s\n", file.c_str(), runner.failures().empty() && saved ? "ok" : "FAILED",
                runner.failures().size(), saved ? "" : ", progress not saved");
    // The order ranks the outcomes: lost progress hides a report that was not written, and that
    // hides failed expectations. With two failures and an unsaved store the code is 3.
    if (!saved) return sk::app::kExitProgressLost;
    if (!reportWritten) return 2;
    return runner.failures().empty() ? 0 : 1;
}

// ---- what the command line says --------------------------------------------------------------

// A problem with what was typed: printed as "skirmish COMMAND: problem", exit 2.
struct BadArgument {
    // Holds the text without the command's name; the handler in main puts that in front.
    std::string problem;
};

// Seeds are whole numbers from 0 to `max`: a sign or a value past the range would wrap.
std::uint64_t seedFrom(const std::string& text, std::uint64_t max) {
    std::uint64_t value = 0;
    // from_chars takes no sign or leading blank for an unsigned value, so "-1" fails at once.
    // "12x" stops at the x and is caught by comparing end with the end of the text, and a number
    // too big for 64 bits sets ec.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max)
        throw BadArgument{"--seed must be a whole number from 0 to " + std::to_string(max) + ", not '" + text + "'"};
    return value;
}

// The option's name serves the error text alone, so the same check can stand behind --timeout,
// --quit-after and --at.
double secondsFrom(const std::string& option, const std::string& text) {
    double value = 0;
    if (!sk::scenario::parseFloat(text, value) || value < 0)
        throw BadArgument{option + " must be a number of seconds, 0 or more, not '" + text + "'"};
    return value;
}

// An option given with an empty value means nothing the program can use; left out, it has
// its default.
std::optional<std::string> fileFrom(const CLI::Option* option, const std::string& value,
                                    const char* whenLeftOut = nullptr) {
    // The count tells an option left out from one given as empty: the first returns nothing and
    // the caller keeps its default, the second throws.
    if (option->count() == 0) return std::nullopt;
    if (value.empty())
        throw BadArgument{option->get_name() + " needs a file name" +
                          (whenLeftOut ? std::string(" (leave it out for ") + whenLeftOut + ")" : "")};
    return value;
}

// The whole unsigned 64-bit range, for commands that hand the seed over as a number. The scenario
// limit below is about half of that, 9223372036854775807, because its seed passes through a
// scenario line.
constexpr std::uint64_t kAnySeed = std::numeric_limits<std::uint64_t>::max();
// A scenario's own seed line takes whole numbers up to this.
constexpr std::uint64_t kScenarioSeed = std::numeric_limits<std::int64_t>::max();

}  // namespace

// Declares the commands and their options, parses the command line, then runs the one command that
// was named. Options are bound to local variables by reference, so those must live until parsing
// is done. Values that CLI11 does not check itself are checked in the second try block, before the
// command starts.
int main(int argc, char** argv) {
    CLI::App app{"skirmish: a landscape 3D mission shooter"};
    app.set_version_flag("--version", kVersion);
    // At most one command; none at all is allowed and ends in the help text at the bottom.
    app.require_subcommand(0, 1);

    auto* run = app.add_subcommand("run", "play a scenario headless and check its expectations");
    // The seed is kept as text, as the seconds are, so that seedFrom and secondsFrom decide what
    // is valid and word the error.
    std::string scenarioFile, reportPath, prefsPath, seed;
    run->add_option("SCENARIO", scenarioFile, "scenario file")->required();
    auto* reportOpt = run->add_option("--report", reportPath, "write a JSON report of the run to FILE");
    auto* prefsOpt = run->add_option("--prefs", prefsPath, "prefs store file (default: a fresh in-memory store)");
    auto* seedOpt = run->add_option("--seed", seed, "random seed");
    std::string runTimeout;
    auto* timeoutOpt =
        run->add_option("--timeout", runTimeout, "end the run as failed (exit 1) after SECONDS of real time");

    auto* insp = app.add_subcommand("inspect", "print the entity tree of a scene with its components and fields");
    sk::app::InspectOptions inspectArgs;
    insp->add_option("SCENE", inspectArgs.scene, "scene name from the build list (letter case does not matter)")
        ->required();
    insp->add_flag("--json", inspectArgs.json, "every field of every component, as JSON");

    auto* autoplay = app.add_subcommand("autoplay", "let the autopilot play from build index 0, as a person would");
    int autoLevel = 1;
    bool autoAll = false;
    std::string autoReport, autoPrefs, autoSeed;
    bool autoUnlock = false;
    auto* levelOpt =
        autoplay->add_option("--level", autoLevel, "the level to play (1-40); a locked one needs --unlock")
            ->check(CLI::Range(1, 40));
    // --all cannot be combined with --level, and --unlock below works only together with it; CLI11
    // rejects other mixes while parsing.
    autoplay->add_flag("--all", autoAll, "play levels 1 to 40 in order, each to a win")->excludes(levelOpt);
    autoplay->add_flag("--unlock", autoUnlock,
                       "play a locked --level with the levels before it marked won (kept in --prefs)")
        ->needs(levelOpt);
    auto* autoSeedOpt = autoplay->add_option("--seed", autoSeed, "random seed");
    auto* autoPrefsOpt =
        autoplay->add_option("--prefs", autoPrefs, "prefs store file (default: a fresh in-memory store)");
    auto* autoReportOpt = autoplay->add_option("--report", autoReport, "write a JSON report of the run to FILE");

    auto* map = app.add_subcommand("map", "draw a top-down picture of a level");
    int mapLevel = 1;
    std::string mapAt, mapSeed, mapOut;
    map->add_option("--level", mapLevel, "the level to draw (1-40)")->required()->check(CLI::Range(1, 40));
    auto* atOpt = map->add_option("--at", mapAt, "let the autopilot play this many seconds first");
    auto* mapSeedOpt = map->add_option("--seed", mapSeed, "random seed");
    auto* outOpt = map->add_option("--out", mapOut, "the PNG file to write")->required();

    auto* bakeNav = app.add_subcommand("bake-nav", "bake every environment's nav mesh into content/navmesh");

#ifndef SKIRMISH_NO_WINDOW  // the browser build's node program: no window to play in
    auto* playCmd = app.add_subcommand("play", "play the game in a desktop window");
    sk::app::PlayCommand playArgs;
    // 0 is no level, as the option takes 1 to 40. It is passed on only when --level was given.
    int playLevel = 0;
    // Collects the values of every --screenshot-at in one flat list: two uses give four entries,
    // seconds and file in turn.
    std::vector<std::string> shot;
    std::string quitAfter;
    auto* playPrefsOpt =
        playCmd->add_option("--prefs", playArgs.prefsPath, "prefs store file (default: the player's store)");
    auto* playLevelOpt = playCmd->add_option("--level", playLevel, "start straight in this level's mission")
                             ->check(CLI::Range(1, 40));
    playCmd->add_flag("--autopilot", playArgs.autopilot, "let the autopilot play");
    playCmd->add_flag("--mute", playArgs.mute, "play without sound: no audio device is opened");
    playCmd->add_option("--screenshot-at", shot,
                        "SECONDS FILE.png: save the frame at that time (may be given several times; the run "
                        "ends after the last one unless --quit-after says otherwise)")
        ->expected(2)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    auto* quitOpt = playCmd->add_option("--quit-after", quitAfter, "end the run after SECONDS");
    playCmd->add_flag("--stats", playArgs.stats, "draw the frame time and frames per second");
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        // Success is itself a kind of ParseError in CLI11, so this handler has to stand before the
        // next one, or --help would end as a mistake.
        return app.exit(e);  // --help, --version
    } catch (const CLI::ParseError& e) {
        // The code that exit returns is dropped, so mistakes in what was typed end with 2, as a
        // BadArgument does.
        app.exit(e);  // says what is wrong
        return 2;
    }

    // After parsing, this list holds the commands that were used, not those declared. The pointer
    // is null when none was named.
    const CLI::App* command = app.get_subcommands().empty() ? nullptr : app.get_subcommands().front();
    try {
#ifndef SKIRMISH_NO_WINDOW
        if (*playCmd) {
            // Called for its check alone: the path is already bound to playArgs, but an empty one
            // must throw.
            fileFrom(playPrefsOpt, playArgs.prefsPath, "the player's store");
            if (playLevelOpt->count()) playArgs.level = playLevel;
            // Takes the flat list two entries at a time: "5 a.png 9 b.png" becomes a picture at 5
            // seconds and one at 9. The bound i + 1 keeps the file's index inside the list.
            for (std::size_t i = 0; i + 1 < shot.size(); i += 2) {
                double at = 0;
                if (!sk::scenario::parseFloat(shot[i], at) || at < 0)
                    throw BadArgument{"--screenshot-at wants SECONDS FILE.png, not '" + shot[i] + "'"};
                if (shot[i + 1].empty()) throw BadArgument{"--screenshot-at needs a file name after the seconds"};
                playArgs.screenshots.push_back({at, shot[i + 1]});
            }
            if (quitOpt->count()) playArgs.quitAfter = secondsFrom("--quit-after", quitAfter);
            return sk::app::play(playArgs);
        }
#endif
        if (*run) {
            // The arguments are checked in turn and the first bad one throws, so the scenario is
            // not even opened when an option is wrong.
            auto report = fileFrom(reportOpt, reportPath, "no report");
            auto prefs = fileFrom(prefsOpt, prefsPath, "a fresh store in memory");
            std::optional<std::uint64_t> runSeed;
            if (seedOpt->count()) runSeed = seedFrom(seed, kScenarioSeed);
            std::optional<double> timeout;
            if (timeoutOpt->count()) timeout = secondsFrom("--timeout", runTimeout);
            return runScenario(scenarioFile, report.value_or(""), prefs, runSeed, timeout);
        }
        if (*insp) return sk::app::runInspect(inspectArgs, stdout, stderr);
        if (*bakeNav) return sk::app::runBakeNav(stdout, stderr);
        if (*autoplay) {
            sk::app::AutoplayOptions o;
            // A single level is a range with equal ends: --level 7 gives 7 to 7, --all gives 1 to
            // 40, and neither gives level 1.
            o.firstLevel = autoAll ? 1 : autoLevel;
            o.lastLevel = autoAll ? 40 : autoLevel;
            o.unlock = autoUnlock;
            if (autoSeedOpt->count()) o.seed = seedFrom(autoSeed, kAnySeed);
            if (auto prefs = fileFrom(autoPrefsOpt, autoPrefs, "a fresh store in memory")) o.prefsPath = *prefs;
            o.reportPath = fileFrom(autoReportOpt, autoReport, "no report").value_or("");
            // The progress bar is for a terminal; output sent to a file or a pipe goes without it.
            o.progressBar = isatty(fileno(stdout)) != 0;
            return sk::app::runAutoplay(o, stdout, stderr);
        }
        if (*map) {
            sk::app::MapOptions o;
            o.level = mapLevel;
            if (atOpt->count() > 0) o.at = static_cast<float>(secondsFrom("--at", mapAt));
            if (mapSeedOpt->count()) o.seed = seedFrom(mapSeed, kAnySeed);
            // --out is required, so fileFrom either returns a name or throws on an empty one, and
            // the result can be used directly.
            o.out = *fileFrom(outOpt, mapOut);
            return sk::app::runMap(o, stdout, stderr);
        }
    } catch (const BadArgument& bad) {
        std::fprintf(stderr, "skirmish %s: %s\n", command ? command->get_name().c_str() : "", bad.problem.c_str());
        // The same code as a parse error, so a caller sees one exit code for a bad command line.
        return 2;
    }

    // no command: what the program can do
    std::fputs(app.help().c_str(), stdout);
    // Asking for nothing is not a mistake: the help goes to stdout and the program ends with
    // success.
    return 0;
}

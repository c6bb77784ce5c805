/*
 * Sets up a game world, plays the planned levels in it with the autopilot and turns the outcome
 * into a report and an exit code. Each pass of the loop lets the pilot set the controls, then
 * steps the world by a fixed 1/60 s, so game time does not depend on the machine's speed. Progress
 * is saved before the verdict, and the verdict comes before the report, so a failed save shows up
 * in both.
 */
#include "app/autopilot/autoplay.h"

#include <chrono>

#include "app/autopilot/autopilot.h"
#include "app/report.h"

namespace sk::app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Two wins of four fill 15 of the 30 cells. The carriage return without a newline lets the next
// draw overwrite this one, and the flush pushes out the unfinished line.
void drawProgress(std::FILE* out, int done, int total, int level, double gameSeconds) {
    constexpr int kWidth = 30;
    int filled = total > 0 ? done * kWidth / total : 0;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::fprintf(out, "\r[%s] %d/%d won, playing level %d, %.0f s game time ", bar.c_str(), done, total, level,
                 gameSeconds);
    std::fflush(out);
}

// The menu unlocks the first level of each mode every time it starts; any other level is
// unlocked by a win of the one before it.
bool unlocked(const PrefsStore& prefs, int level) {
    return (level - 1) % 10 == 0 || prefs.getInt("LevelUnlocked" + std::to_string(level)) == 1;
}

Status unlockLevel(PrefsStore& prefs, const AutoplayOptions& options) {
    const int level = options.firstLevel;
    // Only a single level is checked; a range is let through and relies on its wins to open the
    // next level.
    if (options.firstLevel != options.lastLevel || unlocked(prefs, level)) return {};
    if (!options.unlock) {
        const std::string before = level == 2 ? "level 1" : "levels 1 to " + std::to_string(level - 1);
        return Status::error("level " + std::to_string(level) + " is locked on this store: --unlock plays it with " +
                             before + " marked won, --all plays every level from 1");
    }
    // A win of level n opens n + 1, so asking for level 4 sets the keys for 2, 3 and 4.
    for (int won = 1; won < level; ++won) prefs.setInt("LevelUnlocked" + std::to_string(won + 1), 1);
    return {};
}

}  // namespace

int runAutoplay(const AutoplayOptions& options, std::FILE* out, std::FILE* err) {
    std::optional<ReportFile> reportFile;
    // Opened before anything is set up, so a path that cannot be opened ends the run before any
    // play.
    if (!options.reportPath.empty()) {
        auto opened = ReportFile::open(options.reportPath);
        if (!opened) {
            std::fprintf(err, "skirmish autoplay: %s\n", opened.error().c_str());
            return 2;
        }
        reportFile.emplace(std::move(*opened));
    }
    GameOptions game;
    game.prefsPath = options.prefsPath;
    game.prefsFileLayer = options.prefsFileLayer;
    game.seed = options.seed;
    game.contentRoot = options.contentRoot;
    game.storeProblems = err;
    resetGameStatics();
    auto made = makeGameWorld(game);
    if (!made) {
        std::fprintf(err, "skirmish autoplay: %s\n", made.error().c_str());
        return 2;
    }
    World& world = **made;
    if (Status playable = unlockLevel(world.prefs(), options); !playable) {
        std::fprintf(err, "skirmish autoplay: %s\n", playable.message().c_str());
        return 2;
    }
    auto logs = std::make_shared<CaptureSink>();
    world.log().addSink(logs);
    world.random().reseed(options.seed);
    Status booted = bootGame(world);
    if (!booted) {
        std::fprintf(err, "skirmish autoplay: %s\n", booted.message().c_str());
        return 2;
    }

    AutopilotPlan plan;
    plan.firstLevel = options.firstLevel;
    plan.lastLevel = options.lastLevel;
    Autopilot pilot(plan);
    int planned = options.lastLevel - options.firstLevel + 1;
    int won = 0;
    pilot.onMission = [&](const MissionResult& m) {
        if (m.won) ++won;
        if (options.progressBar) std::fprintf(out, "\r\033[K");
        std::fprintf(out, "%s\n", missionLine(m).c_str());
        std::fflush(out);
    };

    auto wallStart = std::chrono::steady_clock::now();
    double realTime = 0;
    // One budget for the whole run: three levels at 1800 s share 5400 s, so a quick level leaves
    // time for a slow one.
    const double limit = options.secondsPerLevel * planned;
    for (std::uint64_t frame = 0; !pilot.finished(); ++frame) {
        if (realTime > limit) break;
        pilot.frame(world);
        world.step(kFrame);
        realTime += kFrame;
        if (options.progressBar && frame % 30 == 0) drawProgress(out, won, planned, pilot.level(), world.clock().timeExact());
    }
    if (options.progressBar) std::fprintf(out, "\r\033[K");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::string problem = pilot.problem();
    // Leaving the loop on the time limit sets no problem in the pilot, so the reason is made here.
    if (problem.empty() && !pilot.finished()) problem = "still playing after " + std::to_string(int(limit)) + " s";
    Status saved = saveProgress(world);
    if (!saved) {
        std::fprintf(err, "skirmish autoplay: %s\n", saved.message().c_str());
        // A save failure is appended, so neither reason hides the other, and it makes ok false
        // even with every level won.
        problem += (problem.empty() ? "" : "; ") + saved.message();
    }
    bool ok = problem.empty() && won == planned;
    std::fprintf(out, "%s: %d of %d levels won in %.1f s of play (%.1f s wall)%s%s\n", ok ? "ok" : "FAILED", won,
                 planned, realTime, wall, problem.empty() ? "" : ": ", problem.c_str());

    bool reportWritten = true;
    if (reportFile) {
        nlohmann::json report = makeReport(world, *logs, {}, realTime, gameStatics());
        report["ok"] = ok;
        report["seed"] = options.seed;
        addMissions(report, pilot.missions());
        if (!problem.empty()) report["problem"] = problem;
        if (Status written = reportFile->write(report); !written) {
            std::fprintf(err, "skirmish autoplay: %s\n", written.message().c_str());
            reportWritten = false;
        }
    }
    // A lost save outranks an unwritten report, and that outranks the win count: every level won
    // with the report unwritten still returns 2.
    if (!saved) return kExitProgressLost;
    if (!reportWritten) return 2;
    return ok ? 0 : 1;
}

} // namespace sk::app

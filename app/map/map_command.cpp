/*
 * Builds a game world, boots the chosen level, steps it for a while and writes the drawn canvas as
 * a PNG. With a time given, the autopilot plays and a shot log watches each frame; without one,
 * the world only settles. Each failure prints to err and returns 2 at once, so the line on out
 * means the file was written.
 */
#include "app/map/map_command.h"

#include "app/autopilot/autopilot.h"
#include "app/autopilot/autoplay.h"
#include "app/game_setup.h"
#include "app/map/map_picture.h"
#include "app/png/png.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"

namespace sk::app {

namespace {

constexpr float kMapFrame = 1.0f / 60.0f;
// Soldiers take 0.1 s to stand on the nav mesh; a still picture waits a little longer.
constexpr float kSettle = 0.25f;

}  // namespace

// %g drops trailing zeros and keeps six significant digits, so a float such as 0.1 prints cleanly
// after widening to double.
std::string secondsText(double seconds) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", seconds);
    return buf;
}

int runMap(const MapOptions& options, std::FILE* out, std::FILE* err) {
    GameOptions game;
    game.seed = options.seed;
    game.contentRoot = options.contentRoot;
    resetGameStatics();
    auto made = makeGameWorld(game);
    if (!made) {
        std::fprintf(err, "skirmish map: %s\n", made.error().c_str());
        return 2;
    }
    World& world = **made;
    world.random().reseed(options.seed);
    // the mission of that level, entered as the menu would leave it
    world.prefs().setInt("Level_No", options.level);
    // Counts from 0 while the preference counts from 1: level 3 is stored as 3 there and as 2
    // here. Both are set before the scene boots.
    game::Menu::levelnum = options.level - 1;
    Status booted = bootGame(world, game::kGameplayScene);
    if (!booted) {
        std::fprintf(err, "skirmish map: %s\n", booted.message().c_str());
        return 2;
    }

    MapExtras extras;
    extras.title = "level " + std::to_string(options.level) + (options.at ? " at " + secondsText(*options.at) : "");
    ShotLog shots;
    if (options.at) {
        AutopilotPlan plan;
        plan.firstLevel = plan.lastLevel = options.level;
        plan.pressAtEnd = false;
        Autopilot pilot(plan);
        // Stops at the requested time or when the pilot finishes, whichever comes first, so the
        // picture may show an earlier moment than asked.
        while (world.clock().timeSinceLevelLoad() < *options.at && !pilot.finished()) {
            pilot.frame(world);
            world.step(kMapFrame);
            // Runs after every step, because the log finds shots by comparing counters between
            // calls and stamps them with the current time.
            shots.observe(world);
        }
        extras.showPlayer = true;
        extras.route = pilot.fighter().route();
        // Keeps the last second of fire only. The cut-off uses clock().time(), the same clock that
        // stamps the shots, not the time since the level loaded.
        extras.shots = shots.since(world.clock().time() - 1.0f);
    } else {
        for (float t = 0; t < kSettle; t += kMapFrame) world.step(kMapFrame);
    }

    auto canvas = drawMap(world, extras);
    if (!canvas) {
        std::fprintf(err, "skirmish map: level %d: %s\n", options.level, canvas.error().c_str());
        return 2;
    }
    if (Status w = writePng(options.out, Picture{canvas->width(), canvas->height(), 4, canvas->pixels()}); !w) {
        std::fprintf(err, "skirmish map: %s\n", w.message().c_str());
        return 2;
    }
    const std::string at = options.at ? " at " + secondsText(*options.at) : "";
    std::fprintf(out, "%s: level %d%s, %d x %d\n", options.out.string().c_str(), options.level, at.c_str(),
                 canvas->width(), canvas->height());
    return 0;
}

} // namespace sk::app

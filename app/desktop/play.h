#pragma once
// `skirmish play`: the game in a desktop window. The program hands over how to make and
// boot its world; this owns the window, GL rendering, keyboard and mouse, and the UI.
//
//     sk::desktop::PlayOptions options;  // from the command line
//     MyGameHost host;                    // registers types, build list, prefs, ad networks
//     return sk::desktop::play(options, host);

#include <memory>
#include <optional>
#include <string>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/scene_view.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk::desktop {

struct ScreenshotRequest {
    double atSeconds = 0;  // of run time: the sum of the frame steps the world was given
    std::string path;      // PNG
};

// Full-screen ads of the simulated networks stay up until the player closes them; in a
// run with quitAfter (nobody at the keyboard) they close themselves after 1.5 s; with the
// autopilot the host's scripts decide.
struct PlayOptions {
    std::optional<int> level;  // start straight in this mission
    bool autopilot = false;    // the host drives the input; the keyboard is not attached
    bool mute = false;         // no audio device is opened
    std::optional<ScreenshotRequest> screenshot;
    std::optional<double> quitAfter;  // seconds of run time
    int width = 1280;
    int height = 720;
    std::string title = "skirmish";
    RenderOptions render;  // shadows, resolution scale
};

// What the program provides: its world and the game's side of each frame.
class GameHost {
public:
    virtual ~GameHost() = default;
    // A world with every type registered, the build list, the prefs store and the
    // simulated ad networks in place. Null with a logged reason ends the run.
    virtual std::unique_ptr<World> makeWorld() = 0;
    // Loads the first scene: build index 0; with a level, stores "Level_No" and starts in
    // "Obstacle Course Test" as the cutscene does, with what index 0 keeps across loads.
    virtual Status boot(World& world, std::optional<int> level) = 0;
    // Before each world step (the autopilot's moment, when it is on).
    virtual void beforeFrame(World&) {}
    // What the window cannot learn from the engine layer: the mode's colours, laser dots.
    virtual SceneLook look(World&) { return {}; }
};

// Runs until the window closes, the game quits or quitAfter is reached. 0 when the run
// went as asked (a requested screenshot was written), 3 when it ends with progress the
// prefs store could not save, 1 otherwise, with the reason on stderr.
int play(const PlayOptions& options, GameHost& host);

}  // namespace sk::desktop

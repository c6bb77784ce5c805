#pragma once
// `skirmish play`: the game in a desktop window. The program hands over how to make and
// boot its world; this owns the window (resizable, F11 for full screen), GL rendering,
// keyboard, mouse and game controllers, and the UI.
//
//     sk::desktop::PlayOptions options;  // from the command line
//     MyGameHost host;                    // registers types, build list, prefs, ad networks
//     return sk::desktop::play(options, host);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/scene_view.h"
#include "platform/core/status.h"
#include "platform/core/world.h"

namespace sk::desktop {

struct ScreenshotRequest {
    double atSeconds = 0;  // of run time: the sum of the frame steps the world was given
    std::string path;      // PNG; a relative path is taken from where the program was started
};

// Full-screen ads of the simulated networks stay up until the player closes them; in a
// run with quitAfter or screenshots (nobody at the keyboard) they close themselves after
// 1.5 s; with the autopilot the host's scripts decide.
struct PlayOptions {
    std::optional<int> level;  // start straight in this mission
    bool autopilot = false;    // the host drives the input; the keyboard is not attached
    bool mute = false;         // no audio device is opened
    // Each taken once its time is reached; without quitAfter the run ends after the last.
    std::vector<ScreenshotRequest> screenshots;
    std::optional<double> quitAfter;  // seconds of run time
    bool stats = false;               // frame time and frames per second on screen
    int width = 1280;
    int height = 720;
    std::string title = "skirmish";
    RenderOptions render;  // shadows, resolution scale: where the game's own choice does not stand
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
    // The player's choices for the picture (the Settings panel's shadows and resolution
    // scale) written over the window's own; asked every frame, so a change shows at once.
    virtual void pictureOptions(World&, RenderOptions&) {}
};

// Runs until the window closes, the game quits, quitAfter is reached or (without it) the
// last screenshot is taken. 0 when the run went as asked (every screenshot was written),
// 3 when it ends with progress the prefs store could not save, 1 otherwise, with the
// reason on stderr: also at once when there is no display to open a window on ("no
// display"), rather than running where nobody can see it.
int play(const PlayOptions& options, GameHost& host);

}  // namespace sk::desktop

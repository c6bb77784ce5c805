// render_bench [--frames N] [--width W] [--height H] [--no-shadows] [--scale S] [--level L]
//
// Plays level 39 (the most soldiers) and flies the main camera along a fixed path through
// it, drawing each frame off-screen at the given size: the world's step, the 3D scene's
// gathering and the GL pass, finished (glFinish) before the clock stops, as a player's
// frame would be. Prints one JSON line: frames per second over the run and the 99th
// percentile frame time. Needs a display (xvfb-run) and GL 3.3.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/scene_view.h"
#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/progress.h"
#include "platform/core/camera.h"
#include "platform/core/scene_file.h"
#include "platform/core/world.h"
#include "platform/kit/npc_agent.h"

namespace {

using namespace sk;
using WallClock = std::chrono::steady_clock;

// The defaults are the standard run; parse overwrites just the fields named on the command line.
struct Args {
    int frames = 600, width = 1280, height = 720, level = 39;
    bool shadows = true;
    float scale = 1;
};

// An option with a value takes the following argument through next(), which also moves i past it:
// at "--frames 300" i steps onto 300, and the loop goes on after it. With nothing following,
// next() gives 0. An unknown argument ends the process with code 2.
Args parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string s = argv[i];
        auto next = [&] { return i + 1 < argc ? std::atof(argv[++i]) : 0.0; };
        if (s == "--frames") a.frames = static_cast<int>(next());
        else if (s == "--width") a.width = static_cast<int>(next());
        else if (s == "--height") a.height = static_cast<int>(next());
        else if (s == "--level") a.level = static_cast<int>(next());
        else if (s == "--scale") a.scale = static_cast<float>(next());
        else if (s == "--no-shadows") a.shadows = false;
        else {
            std::fprintf(stderr, "render_bench: unknown argument %s\n", s.c_str());
            std::exit(2);
        }
    }
    return a;
}

// Gives main its exit code, so that a failed step can report and return in one statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "render_bench: %s\n", why.c_str());
    return 1;
}

// A walk around the level's middle at eye height, looking ahead and a little inward, so
// the frame sweeps over buildings, soldiers and open ground in turn.
void placeCamera(Camera& cam, int frame, int frames) {
    // t goes from 0 to just under 1, so the path is one full turn whatever the number of frames.
    // More frames mean smaller camera steps, not a longer way.
    const float t = static_cast<float>(frame) / static_cast<float>(frames);
    const float a = t * 6.2831853f;
    // The radius swings between 16 and 28 three times a turn. It never reaches 0, which keeps the
    // normalize below well defined.
    const float r = 22 + 6 * std::sin(a * 3);
    vec3 at{r * std::cos(a), 1.7f, r * std::sin(a)};
    // The tangent of the circle. At a = 0 the camera is at (22, 1.7, 0), ahead is +z and inward is
    // -x; the mix of 0.8 and 0.45 turns the view about 29 degrees towards the middle, and the
    // small negative y tips it slightly down.
    vec3 ahead{-std::sin(a), 0, std::cos(a)};
    vec3 inward = -glm::normalize(vec3(at.x, 0, at.z));
    cam.transform().setPosition(at);
    cam.transform().setRotation(lookRotation(glm::normalize(ahead * 0.8f + inward * 0.45f + vec3(0, -0.06f, 0))));
}

}  // namespace

int main(int argc, char** argv) {
    const Args args = parse(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail(std::string("no video: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* window = SDL_CreateWindow("render_bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return fail(std::string("no window: ") + SDL_GetError());
    SDL_GLContext gl = SDL_GL_CreateContext(window);
    if (!gl) return fail(std::string("no OpenGL 3.3 context: ") + SDL_GetError());
    SDL_GL_SetSwapInterval(0);
    int code = 0;
    {
        // the frame is drawn into a target of its own: the window is only the context's
        unsigned fbo = 0, color = 0, depth = 0;
        glGenFramebuffers(1, &fbo);
        glGenRenderbuffers(1, &color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, args.width, args.height);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, args.width, args.height);
        // The attachment calls below act on the bound framebuffer, so it is bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

        app::GameOptions options;
        app::resetGameStatics();
        auto made = app::makeGameWorld(options);
        if (!made) return fail(made.error());
        World& world = **made;
        // The level number reaches the game through its preferences, so it is stored before
        // bootGame loads the gameplay scene.
        world.prefs().setInt(game::keys::Level_No, args.level);
        if (Status s = app::bootGame(world, game::kGameplayScene); !s) return fail(s.message());
        desktop::ModelLibrary models;
        if (Status s = models.load(world.service<Content>().locate("models")); !s) return fail(s.message());
        desktop::GlRenderer renderer;
        // Sends the renderer's output to the off-screen target instead of the hidden 64 x 64
        // window.
        renderer.setDefaultTarget(fbo);
        if (Status s = renderer.init(); !s) return fail(s.message());
        renderer.setModels(models);
        desktop::SceneView scene(models);
        desktop::SceneLook look;
        // The look follows the level the game manager reports; without a manager the mode keeps
        // its default.
        if (auto* gm = world.findObjectOfType<game::GameManager>()) look.mode = game::modeOfLevelIndex(gm->levelnum);
        desktop::RenderOptions render;
        render.shadows = args.shadows;
        render.resolutionScale = args.scale;

        const float dt = 1.0f / 60;
        for (int i = 0; i < 60; ++i) world.step(dt);  // the soldiers spawn and set out
        int soldiers = 0;
        // enabled() adds 1 or 0, so agents that are switched off are left out of the reported
        // number.
        for (NpcAgent* a : world.findObjectsOfType<NpcAgent>()) soldiers += a->enabled();
        Camera* cam = Camera::main(world);
        if (!cam) return fail("the level has no main camera");

        std::vector<double> ms;
        double stepMs = 0, sceneMs = 0, drawMs = 0;
        long long drawCalls = 0;
        auto since = [](WallClock::time_point t) { return std::chrono::duration<double, std::milli>(WallClock::now() - t).count(); };
        // Plays and draws a number of frames, and adds to the totals only when measure is set. The
        // camera path starts over with each call, while the world carries on from where it was.
        auto run = [&](int frames, bool measure) {
            for (int f = 0; f < frames; ++f) {
                auto start = WallClock::now();
                world.step(dt);
                // Placed after the step, so whatever the game did to the camera in this frame is
                // overwritten before the view is taken from it.
                placeCamera(*cam, f, frames);
                const double stepped = since(start);
                scene.update(world, look);
                // Both readings count from the frame's start, so the parts are differences. With
                // stepped at 2 ms, gathered at 3 and the end at 10, the step took 2, the scene 1
                // and the drawing 7.
                const double gathered = since(start);
                desktop::ViewSpec view = desktop::viewOf(*cam);
                renderer.draw(scene.frame(), scene.environment(), &view, args.width, args.height, render);
                // GL calls may return before the work is done. Without this wait the draw time
                // would cover little more than handing the commands over.
                glFinish();
                if (!measure) continue;
                stepMs += stepped;
                sceneMs += gathered - stepped;
                drawMs += since(start) - gathered;
                ms.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
                drawCalls += renderer.stats().drawCalls + renderer.stats().shadowCalls;
            }
        };
        run(30, false);  // shaders compiled, buffers warm
        // User plus system time of the whole process, in seconds. Taken before and after the
        // measured run, the difference leaves out start-up and warm-up.
        auto cpuSeconds = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        const double cpuBefore = cpuSeconds();
        run(args.frames, true);
        // every thread's processor time: the work a frame takes, whatever else the machine does
        const double cpuMs = (cpuSeconds() - cpuBefore) * 1000.0 / static_cast<double>(args.frames);
        double total = 0;
        for (double m : ms) total += m;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // Nearest-rank percentile: for 600 frames ceil(0.99 * 600) = 594, so index 593, with six
        // slower frames above it. For 50 frames it is index 49, the slowest. It needs at least one
        // measured frame.
        const double p99 = sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * sorted.size())) - 1)];
        const char* gl_renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // The frame rate is frames over total time, not a mean of single rates: 600 frames in 6000
        // ms print as 100. The step, scene and draw figures are means per frame.
        std::printf("{\"frames\": %d, \"width\": %d, \"height\": %d, \"shadows\": %s, \"scale\": %.2f, \"soldiers\": %d, "
                    "\"fps\": %.1f, \"p99_ms\": %.2f, \"mean_ms\": %.2f, \"step_ms\": %.2f, \"scene_ms\": %.2f, "
                    "\"draw_ms\": %.2f, \"cpu_ms\": %.2f, \"draw_calls\": %.0f, \"renderer\": \"%s\"}\n",
                    args.frames, args.width, args.height, args.shadows ? "true" : "false", args.scale, soldiers,
                    1000.0 * static_cast<double>(ms.size()) / total, p99, total / static_cast<double>(ms.size()),
                    stepMs / static_cast<double>(ms.size()), sceneMs / static_cast<double>(ms.size()),
                    drawMs / static_cast<double>(ms.size()), cpuMs, static_cast<double>(drawCalls) / static_cast<double>(ms.size()), gl_renderer ? gl_renderer : "?");
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &color);
        glDeleteRenderbuffers(1, &depth);
    }
    // The block above has closed, so the renderer, models and world are destroyed while the
    // context still exists.
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return code;
}

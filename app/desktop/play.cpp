/*
 * Runs the game in an SDL window, from opening the display to the process's exit code. play()
 * builds the window, renderer, font and 2D batch in that order, then a session that is given them.
 * Each turn of its loop feeds the waiting SDL events to the session, lets it run one frame, and
 * sleeps to hold about 60 frames a second. Window owns the SDL resources and is also the surface
 * the session works through, so it has to outlive the session.
 */
#include "app/desktop/play.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "app/desktop/batch2d.h"
#include "app/desktop/controls.h"
#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/key_map.h"
#include "app/desktop/session.h"
#include "platform/device/desktop_application.h"

namespace sk::desktop {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// A slow frame (software rendering, a stall) is stepped as at most this much, so the
// simulation never leaps past what the player could react to.
constexpr float kLongestStep = 1.0f / 20.0f;

// Returns the exit code as well as printing, so that play() can leave with a single return
// statement.
int fail(const std::string& why) {
    std::fprintf(stderr, "skirmish play: %s\n", why.c_str());
    return 1;
}

// A window needs somewhere to show. Without one SDL may still start on a driver that draws
// nowhere, and the game would run unseen; unless such a driver was asked for by name.
Status displayAvailable() {
    // A variable that is set but empty counts as unset, here and below.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return {};
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland)) return {};
    return Status::error("no display: DISPLAY and WAYLAND_DISPLAY are unset (run it under xvfb-run for a window "
                         "nobody sees)");
}

// The window and its GL context, torn down in reverse order.
class Window final : public PlaySurface {
public:
    // open() can fail at any step, so each resource is released only if it was made. Controllers
    // are closed while SDL is still up, and the context goes before the window it was made for.
    ~Window() {
        for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_Quit();  // play owns SDL for the whole run
    }

    Status open(const PlayOptions& o) {
        if (Status st = displayAvailable(); !st) return st;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Status::error(std::string("no display: ") + SDL_GetError());
        video_ = true;
        // SDL gives null when no driver is running, and a std::string cannot be built from null.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked))
            return Status::error("no display: only SDL's " + driver + " video driver started");
        // a controller is welcome but never needed
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            std::fprintf(stderr, "skirmish play: no game controllers: %s\n", SDL_GetError());
        // These attributes must be set before the window is created, since SDL picks the window's
        // pixel format from them.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI |
                                       SDL_WINDOW_RESIZABLE);
        if (!window_) return Status::error(std::string("no window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window_, 320, 180);
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) return Status::error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, gl_);
        SDL_GL_SetSwapInterval(0);  // the loop keeps its own pace, also where vsync is absent
        return {};
    }

    vec2 size() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Drawable pixels per window point: pointer events come in points.
    vec2 pixelsPerPoint() const {
        // On a high-density display a window 1280 points wide may have 2560 pixels, giving 2. A
        // side of 0 gives 1, which avoids a division by zero here and in movePointer.
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        vec2 px = size();
        return {w > 0 ? px.x / static_cast<float>(w) : 1.0f, h > 0 ? px.y / static_cast<float>(h) : 1.0f};
    }
    void present() override { SDL_GL_SwapWindow(window_); }
    void holdPointer(bool held) override { SDL_SetRelativeMouseMode(held ? SDL_TRUE : SDL_FALSE); }
    void showPointer(bool shown) override { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }
    // The reverse of the scaling in pumpEvents: at 2 pixels per point, pixel 300 is point 150,
    // which is the unit SDL warps in.
    void movePointer(vec2 pixels) override {
        const vec2 point = pixels / pixelsPerPoint();
        SDL_WarpMouseInWindow(window_, static_cast<int>(point.x), static_cast<int>(point.y));
    }

    std::unique_ptr<ApplicationBackend> application() override { return std::make_unique<DesktopApplicationBackend>(); }

    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    // SDL names a device by its index when it is added but by its instance id when it is removed.
    // Pads are therefore stored under the instance id, which padRemoved can look up directly.
    void padAdded(int deviceIndex) {
        if (!SDL_IsGameController(deviceIndex)) return;
        if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex))
            pads_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
    }
    void padRemoved(SDL_JoystickID id) {
        if (auto it = pads_.find(id); it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
        }
    }

private:
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    // Controllers opened by padAdded and owned here, by joystick instance id.
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

std::optional<PadAxis> padAxisOf(int sdlAxis) {
    switch (sdlAxis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY: return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX: return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY: return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return PadAxis::RightTrigger;
        default: return std::nullopt;
    }
}

// Start and Back are Esc; with the pointer free (menus, pause) A clicks and B goes back;
// in the mission every button is the action it is bound to.
void padButton(PlaySession& session, int sdlButton, bool down) {
    if (sdlButton == SDL_CONTROLLER_BUTTON_START || sdlButton == SDL_CONTROLLER_BUTTON_BACK) {
        if (down) session.escape();
        return;
    }
    // Passes on both the press and the release under the left mouse button's name, so the session
    // sees an ordinary click.
    if (!session.pointerHeld() && sdlButton == SDL_CONTROLLER_BUTTON_A)
        return session.pointerButton(mouseButtonName(SDL_BUTTON_LEFT), true, down);
    if (!session.pointerHeld() && sdlButton == SDL_CONTROLLER_BUTTON_B) {
        if (down) session.escape();
        return;
    }
    // While an ad is shown, buttons that reach this point are not passed to the controls.
    if (!session.adShown()) session.controls().key(padButtonName(sdlButton), down);
}

// Turns SDL's events into the session's calls. False when the window is closed.
bool pumpEvents(Window& window, PlaySession& session) {
    SDL_Event e;
    // Read once per call, so all the events of one batch are scaled alike.
    const vec2 ppp = window.pixelsPerPoint();
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: return false;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) session.focus(false);
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) session.focus(true);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The system's auto-repeat would otherwise look like new presses of a held key.
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_ESCAPE) {
                    if (e.type == SDL_KEYDOWN) session.escape();
                    break;
                }
                if (e.key.keysym.sym == SDLK_F11) {
                    if (e.type == SDL_KEYDOWN) window.toggleFullscreen();
                    break;
                }
                session.key(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                break;
            case SDL_MOUSEMOTION:
                // The position is scaled to pixels, while the relative motion is passed on as SDL
                // reports it.
                session.pointerMoved(vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * ppp,
                                     vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // The position goes first, so that the button acts where this event happened and
                // not where the last motion left the pointer.
                session.pointerAt(vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * ppp);
                session.pointerButton(mouseButtonName(e.button.button), e.button.button == SDL_BUTTON_LEFT,
                                      e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEWHEEL: session.wheel(static_cast<float>(e.wheel.y)); break;
            case SDL_CONTROLLERDEVICEADDED: window.padAdded(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED:
                window.padRemoved(e.cdevice.which);
                // A stick or button held as the pad went away must not stay held.
                session.controls().releaseAll();
                break;
            case SDL_CONTROLLERAXISMOTION:
                // Axis values run from -32768 to 32767, so full negative comes to just under -1
                // and is clamped; 16384 gives about 0.5. Axes that padAxisOf does not know are
                // ignored.
                if (auto axis = padAxisOf(e.caxis.axis))
                    session.controls().padAxis(*axis,
                                               std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP: padButton(session, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); break;
            default: break;
        }
    }
    return true;
}

}  // namespace

int play(const PlayOptions& given, GameHost& host) {
    if (given.width <= 0 || given.height <= 0) return fail("the window needs a positive size");
    // Paths the player typed mean where they stood when they typed them.
    PlayOptions options = given;
    for (ScreenshotRequest& shot : options.screenshots) {
        std::error_code ec;
        // Normalising works on the text alone: from /tmp, shots/../a.png becomes /tmp/a.png. If no
        // absolute path can be made, the path stays as given.
        std::filesystem::path absolute = std::filesystem::absolute(shot.path, ec);
        if (!ec) shot.path = absolute.lexically_normal().string();
    }
    // Declared first so that it is destroyed last: the session, batch and renderer go while the GL
    // context still exists. The renderer and batch are set up only after open() has made that
    // context current.
    Window window;
    if (Status st = window.open(options); !st) return fail(st.message());
    GlRenderer renderer;
    if (Status st = renderer.init(); !st) return fail(st.message());
    auto font = FontAtlas::fromFile(kUiFontFile);
    if (!font) return fail("the UI's font: " + font.error());
    Batch2D batch;
    if (Status st = batch.init(std::move(*font)); !st) return fail(st.message());
    auto session = PlaySession::make(options, host, window, renderer, batch);
    if (Status st = session->start(); !st) return fail("the game did not boot: " + st.message());

    auto last = Clock::now();
    // dt is what the simulation steps by and wall is the time that really passed. The first frame
    // has no earlier one to measure, so both start at 1/60 s.
    float dt = kFrameSeconds, wall = kFrameSeconds;
    // The events come first, so a frame acts on the newest input. When the window is closed, the
    // loop ends without running another frame.
    while (pumpEvents(window, *session) && session->frame(dt, wall)) {
        // The deadline counts from the start of the last frame, so the sleep fills only what the
        // frame left over: after 6 ms of work, about 10.7 ms. If the deadline has passed, it
        // returns at once.
        auto next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kFrameSeconds));
        std::this_thread::sleep_until(next);
        auto now = Clock::now();
        wall = std::chrono::duration<float>(now - last).count();
        // A frame of 100 ms gives wall 0.1 but dt 0.05, so the game slows down rather than jumps.
        // The lost time is not made up later, because last moves on to now.
        dt = std::min(wall, kLongestStep);
        last = now;
    }
    // A nonzero value becomes the exit code as it is and comes before any error from outcome().
    if (int lost = session->progressSaved()) return lost;
    if (Status st = session->outcome(); !st) return fail(st.message());
    return 0;
}

}  // namespace sk::desktop

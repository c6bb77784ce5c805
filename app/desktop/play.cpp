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

#include "app/desktop/ad_overlay.h"
#include "app/desktop/batch2d.h"
#include "app/desktop/store_notice.h"
#include "app/desktop/controls.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/hud_effects.h"
#include "app/desktop/key_map.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/sound.h"
#include "app/desktop/ui_models.h"
#include "app/desktop/ui_draw.h"
#include "app/desktop/ui_layout.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/device/application.h"
#include "platform/device/desktop_application.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_output.h"
#include "platform/ui/button.h"
#include "platform/ui/button_press.h"
#include "platform/ui/cursor.h"
#include "platform/ui/image.h"

namespace sk::desktop {

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kFrameSeconds = 1.0f / 60.0f;
// A slow frame (software rendering, a stall) is stepped as at most this much, so the
// simulation never leaps past what the player could react to.
constexpr float kLongestStep = 1.0f / 20.0f;
constexpr float kUnattendedAdSeconds = 1.5f;
constexpr float kPointerSpeed = 900;  // pixels per second of the stick-driven pointer, at 720 lines

int fail(const std::string& why) {
    std::fprintf(stderr, "skirmish play: %s\n", why.c_str());
    return 1;
}

// A window needs somewhere to show. Without one SDL may still start on a driver that draws
// nowhere, and the game would run unseen; unless such a driver was asked for by name.
Status displayAvailable() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return {};
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (wayland && *wayland)) return {};
    return Status::error("no display: DISPLAY and WAYLAND_DISPLAY are unset (run it under xvfb-run for a window "
                         "nobody sees)");
}

// The window and its GL context, torn down in reverse order.
class Window {
public:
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
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked))
            return Status::error("no display: only SDL's " + driver + " video driver started");
        // a controller is welcome but never needed
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
            std::fprintf(stderr, "skirmish play: no game controllers: %s\n", SDL_GetError());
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

    SDL_Window* sdl() const { return window_; }
    vec2 size() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Drawable pixels per window point: pointer events come in points.
    vec2 pixelsPerPoint() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        vec2 px = size();
        return {w > 0 ? px.x / static_cast<float>(w) : 1.0f, h > 0 ? px.y / static_cast<float>(h) : 1.0f};
    }
    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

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
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

// Full-screen ads wait for the player to close them; in a timed run nobody is there, so
// they are watched for a moment and close themselves. With the autopilot the host's own
// scripts stand.
void scriptAdShows(World& world, const PlayOptions& o) {
    if (o.autopilot) return;
    ads::ShowScript show;
    if (o.quitAfter || !o.screenshots.empty()) show.viewSeconds = kUnattendedAdSeconds;
    else show.holdUntilClosed = true;
    auto& networks = world.service<ads::AdNetworks>();
    if (auto* primary = networks.simulatedPrimary())
        for (ads::AdKind kind : {ads::AdKind::Interstitial, ads::AdKind::Rewarded, ads::AdKind::AppOpen})
            primary->setShow(kind, show);
    if (auto* secondary = networks.simulatedSecondary()) secondary->setShow(show);
}

bool playerInControl(World& world) {
    const PlayerController* p = world.findObjectOfType<PlayerController>();
    return p && p->enabled() && !p->dead;
}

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

// Frame time and rate, averaged over half a second so the figures can be read.
class FrameStats {
public:
    void add(float frameSeconds, float workSeconds) {
        frames_ += 1;
        time_ += frameSeconds;
        work_ += workSeconds;
        if (time_ < 0.5f) return;
        lines_ = {fmt("%.1f ms a frame  |  %.0f fps", 1000 * time_ / frames_, frames_ / time_),
                  fmt("%.1f ms of work a frame", 1000 * work_ / frames_)};
        frames_ = 0;
        time_ = work_ = 0;
    }
    std::vector<std::string> lines(const RenderOptions& q, vec2 view) const {
        std::vector<std::string> out = lines_.empty() ? std::vector<std::string>{"measuring..."} : lines_;
        out.push_back(fmt("3D %.0f x %.0f  |  shadows ", view.x, view.y) + (q.shadows ? "on" : "off"));
        return out;
    }

private:
    template <class... A>
    static std::string fmt(const char* f, A... a) {
        char text[96];
        std::snprintf(text, sizeof text, f, a...);
        return text;
    }
    int frames_ = 0;
    float time_ = 0, work_ = 0;
    std::vector<std::string> lines_;
};

class Session {
public:
    Session(const PlayOptions& o, GameHost& host, Window& window, GlRenderer& renderer, Batch2D& batch)
        : options_(o), host_(host), window_(window), renderer_(renderer), batch_(batch) {
        pendingShots_ = o.screenshots;
        std::stable_sort(pendingShots_.begin(), pendingShots_.end(),
                         [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.atSeconds < b.atSeconds; });
    }

    Status start() {
        world_ = host_.makeWorld();
        if (!world_) return Status::error("the game could not make its world");
        world_->service<Application>().setBackend(std::make_unique<DesktopApplicationBackend>());
        if (!options_.mute) openSound(*world_);
        scriptAdShows(*world_, options_);
        if (Status st = models_.load(world_->service<Content>().locate("models")); !st) return st;
        renderer_.setModels(models_);
        scene3d_ = std::make_unique<SceneView>(models_);
        return host_.boot(*world_, options_.level);
    }

    // One frame: events, the world's step, the 3D pass, the UI, the screenshots now due.
    bool frame(float dt, float wallSeconds) {
        const auto began = Clock::now();
        if (!handleEvents()) return false;
        applyMouseMode();
        padPointer(dt);
        stepWorld(dt);
        draw();
        if (Status st = takeScreenshotsDue(); !st) {
            error_ = st.message();
            return false;
        }
        SDL_GL_SwapWindow(window_.sdl());
        stats_.add(wallSeconds, std::chrono::duration<float>(Clock::now() - began).count());
        if (world_->service<Application>().quitRequested()) return false;
        if (options_.quitAfter) return runTime_ < *options_.quitAfter;
        return options_.screenshots.empty() || !pendingShots_.empty();
    }

    int progressSaved() { return progressSavedAtEnd(world_->prefs()); }

    Status outcome() const {
        if (!error_.empty()) return Status::error(error_);
        if (!pendingShots_.empty())
            return Status::error("the run ended before " + std::to_string(pendingShots_.front().atSeconds) +
                                 " s, so " + pendingShots_.front().path + " was not taken");
        return {};
    }

private:
    bool handleEvents() {
        SDL_Event e;
        const vec2 ppp = window_.pixelsPerPoint();
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: return false;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus(false);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focus(true);
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    if (e.key.repeat) break;
                    if (e.key.keysym.sym == SDLK_ESCAPE) {
                        if (e.type == SDL_KEYDOWN) escape();
                        break;
                    }
                    if (e.key.keysym.sym == SDLK_F11) {
                        if (e.type == SDL_KEYDOWN) window_.toggleFullscreen();
                        break;
                    }
                    if (!adShown()) controls_.key(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEMOTION:
                    mouse_ = vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)) * ppp;
                    if (grabbed_) controls_.look(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    mouse_ = vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)) * ppp;
                    mouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_MOUSEWHEEL:
                    if (!adShown()) controls_.wheel(static_cast<float>(e.wheel.y));
                    break;
                case SDL_CONTROLLERDEVICEADDED: window_.padAdded(e.cdevice.which); break;
                case SDL_CONTROLLERDEVICEREMOVED:
                    window_.padRemoved(e.cdevice.which);
                    controls_.releaseAll();
                    break;
                case SDL_CONTROLLERAXISMOTION:
                    if (auto axis = padAxisOf(e.caxis.axis))
                        controls_.padAxis(*axis, std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f));
                    break;
                case SDL_CONTROLLERBUTTONDOWN:
                case SDL_CONTROLLERBUTTONUP: padButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN); break;
                default: break;
            }
        }
        return true;
    }

    bool adShown() const { return overlay_.has_value(); }

    void focus(bool focused) {
        if (!focused) controls_.releaseAll();
        auto state = focusReporter_.focusChanged(focused);
        auto* ads = world_->findService<ads::AdNetworks>();
        if (state && ads && ads->simulatedAppState()) ads->simulatedAppState()->set(*state);
    }

    // Escape is the phone's back key: it leaves a full-screen ad, else the topmost panel
    // with a way back, else pauses or resumes the mission, else frees the mouse.
    void escape() {
        if (auto* ads = world_->findService<ads::AdNetworks>(); ads && adShown()) {
            ads->closeFullScreen(ads::UserAction::Closed);
            return;
        }
        if (pressBackKey(*world_) != PressResult::NotFound) return;
        bool paused = world_->clock().timeScale() == 0;
        const char* first = paused ? "Resume" : "Pause";
        const char* second = paused ? "Pause" : "Resume";
        if (pressButton(*world_, "Game_Function", first) == PressResult::Clicked) return;
        if (pressButton(*world_, "Game_Function", second) == PressResult::Clicked) return;
        mouseFreed_ = !mouseFreed_;
    }

    // Start and Back are Esc; with the pointer free (menus, pause) A clicks and B goes back;
    // in the mission every button is the action it is bound to.
    void padButton(int sdlButton, bool down) {
        if (sdlButton == SDL_CONTROLLER_BUTTON_START || sdlButton == SDL_CONTROLLER_BUTTON_BACK) {
            if (down) escape();
            return;
        }
        if (!grabbed_ && sdlButton == SDL_CONTROLLER_BUTTON_A) return mouseButton(SDL_BUTTON_LEFT, down);
        if (!grabbed_ && sdlButton == SDL_CONTROLLER_BUTTON_B) {
            if (down) escape();
            return;
        }
        if (!adShown()) controls_.key(padButtonName(sdlButton), down);
    }

    // With the pointer free the left stick moves it, so the menus work from the sofa too.
    void padPointer(float dt) {
        const vec2 stick = controls_.pointerStick();
        if (grabbed_ || stick == vec2(0)) return;
        const vec2 size = window_.size();
        if (mouse_.x < 0) mouse_ = size * 0.5f;
        mouse_ = glm::clamp(mouse_ + stick * (kPointerSpeed * uiScale(size) * dt), vec2(0), size - vec2(1));
        const vec2 point = mouse_ / window_.pixelsPerPoint();
        SDL_WarpMouseInWindow(window_.sdl(), static_cast<int>(point.x), static_cast<int>(point.y));
    }

    void mouseButton(int sdlButton, bool down) {
        std::string name = mouseButtonName(sdlButton);
        if (adShown()) {
            if (down || sdlButton != SDL_BUTTON_LEFT) return;
            if (const AdOverlayButton* b = adButtonAt(*overlay_, mouse_))
                if (auto* ads = world_->findService<ads::AdNetworks>()) ads->closeFullScreen(b->action);
            return;
        }
        if (grabbed_) {
            controls_.key(name, down);
            return;
        }
        // the free pointer works the UI; a click beside it goes to the game
        if (sdlButton == SDL_BUTTON_LEFT) {
            Button* under = buttonAt(items_, mouse_);
            if (down && under) {
                pressing_ = Ref<Button>(under);
                return;
            }
            if (!down && pressing_) {
                if (pressing_.get() == under) pressing_->click();
                pressing_.reset();
                return;
            }
            if (down && mouseFreed_ && playerInControl(*world_)) mouseFreed_ = false;
        }
        controls_.key(name, down);
    }

    // The mouse is the view's while the player is in a running mission (or the game locks
    // it), and the pointer's on every screen, a pause, a panel or an ad.
    void applyMouseMode() {
        const Cursor& cursor = world_->service<Cursor>();
        bool want = !options_.autopilot && !adShown() && !mouseFreed_ &&
                    (cursor.lockState() == CursorLockMode::Locked ||
                     (playerInControl(*world_) && world_->clock().timeScale() > 0));
        if (want != grabbed_) {
            grabbed_ = want;
            SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
            if (want) pressing_.reset();
            world_->log().info(want ? "pointer held by the view" : "pointer free");
        }
        SDL_ShowCursor(!grabbed_ && cursor.visible() ? SDL_ENABLE : SDL_DISABLE);
    }

    void stepWorld(float dt) {
        World& w = *world_;
        if (!options_.autopilot) controls_.attach(w);
        host_.beforeFrame(w);
        controls_.beforeStep(w, dt);
        w.step(dt);
        if (auto* sound = w.findService<AudioPlayback>()) sound->sync();
        controls_.afterStep();
        runTime_ += dt;
        // Said once per scene, so a player (or a script driving the window) knows where the game is.
        if (w.scenes().activeName() != sceneShown_) {
            sceneShown_ = w.scenes().activeName();
            w.log().info("scene " + sceneShown_);
        }

        look_ = host_.look(w);
        scene3d_->update(w, look_);
        hudSample_ = sampleHud(w);
        hud_.update(hudSample_, static_cast<float>(runTime_));
        vec2 size = window_.size();
        items_ = layoutUi(w, size);
        auto* ads = w.findService<ads::AdNetworks>();
        visibleAds_ = ads ? ads->visibleNow() : ads::VisibleAds{};
        const bool wasShown = adShown();
        if (visibleAds_.fullScreen) overlay_ = adOverlayLayout(*visibleAds_.fullScreen, size);
        else overlay_.reset();
        // also said, so a script driving the window knows an ad stands in the way
        if (adShown() != wasShown) w.log().info(adShown() ? "full-screen ad on screen: " + overlay_->title : "full-screen ad gone");
        if (overlay_) controls_.releaseAll();
    }

    // The crosshair shows while the player can shoot: its arms stand as far out as the
    // weapon's rounds may stray (tight down the sights, wider for a moment after a shot),
    // it takes the colour of who is under it, and a reload fills a ring round it.
    CrosshairLook crosshairLook() {
        World& w = *world_;
        CrosshairLook look;
        const WeaponInventory* inv = w.findObjectOfType<WeaponInventory>();
        ActiveWeapon* weapon = inv ? inv->current() : nullptr;
        const PlayerController* p = w.findObjectOfType<PlayerController>();
        const Camera* cam = Camera::main(w);
        if (!weapon || !p || !cam || !playerInControl(w) || w.clock().timeScale() == 0 || !weapon->showAimingCrosshair) {
            reloadStarted_.reset();
            return look;
        }
        look.shown = !(p->zoomed && weapon->scopedAim);  // the scope brings its own mark
        look.aiming = p->zoomed;
        const float height = window_.size().y;
        const float halfFov = glm::radians(std::clamp(cam->fieldOfView, 10.0f, 150.0f) / 2);
        const float spread = glm::radians(p->zoomed ? weapon->aimSpread : weapon->spread);
        const float now = w.clock().time();
        const float bloom = 1 + 0.6f * std::clamp(1 - (now - weapon->lastShotTime) / 0.25f, 0.0f, 1.0f);
        look.gap = std::tan(spread) / std::tan(halfFov) * height / 2 * bloom;

        const Transform& view = cam->transform();
        if (auto hit = traceShot(w, view.position(), view.forward(), weapon->range, weapon->bulletMask, p->transform())) {
            Entity& struck = hit->transform->entity();
            const NpcAgent* agent = struck.getComponentInParent<NpcAgent>();
            const DamageReceiver* body = struck.getComponentInParent<DamageReceiver>();
            if (agent && !(body && body->dead()))
                look.target = agent->factionNum == 1 ? CrosshairLook::Target::Ally : CrosshairLook::Target::Enemy;
        }
        if (weapon->reloading) {
            if (!reloadStarted_ || reloadWeapon_ != weapon) reloadStarted_ = now;
            reloadWeapon_ = weapon;
            look.reload = std::clamp((now - *reloadStarted_) / std::max(weapon->reloadTime, 0.01f), 0.0f, 1.0f);
        } else {
            reloadStarted_.reset();
        }
        return look;
    }

    void draw() {
        World& w = *world_;
        const vec2 size = window_.size();
        RenderOptions picture = options_.render;
        host_.pictureOptions(w, picture);
        const Camera* cam = Camera::main(w);
        ViewSpec view;
        if (cam) view = viewOf(*cam);
        renderer_.draw(scene3d_->frame(), scene3d_->environment(), cam ? &view : nullptr, static_cast<int>(size.x),
                       static_cast<int>(size.y), picture);

        UiFrame ui;
        ui.window = size;
        ui.items = withoutModelImages(items_, models_);
        ui.hovered = grabbed_ || adShown() ? nullptr : buttonAt(items_, mouse_);
        ui.pressed = pressing_ ? pressing_.get() : nullptr;
        ui.time = static_cast<float>(runTime_);
        ui.backdrop = cam == nullptr;
        ui.crosshair = crosshairLook();
        ui.ownCrosshair = std::none_of(items_.begin(), items_.end(), [](const UiItem& item) {
            return item.image && item.image->sprite == "crosshair";
        });
        ui.fx = hud_.look(hudSample_, static_cast<float>(runTime_));
        if (!playerInControl(w) || w.clock().timeScale() == 0) {
            // over a pause or an end panel only the death fade stays
            ui.fx.marker.reset();
            ui.fx.hurts.clear();
            ui.fx.lowHealth = 0;
        }
        ui.ads = visibleAds_;
        ui.overlay = overlay_;
        ui.mouse = mouse_;
        if (options_.stats) {
            const float scale = std::clamp(picture.resolutionScale, 0.25f, 1.0f);  // as the renderer takes it
            ui.stats = stats_.lines(picture, glm::round(size * scale));
        }
        batch_.begin(size);
        drawUi(batch_, ui);
        drawStoreNotice(batch_, w.prefs(), size);
        batch_.end();
        if (!overlay_)
            renderer_.drawUiModels(uiModels(items_, models_, w.clock().realTime()), static_cast<int>(size.x),
                                   static_cast<int>(size.y));
    }

    Status takeScreenshotsDue() {
        while (!pendingShots_.empty() && runTime_ >= pendingShots_.front().atSeconds) {
            const ScreenshotRequest shot = pendingShots_.front();
            pendingShots_.erase(pendingShots_.begin());
            vec2 size = window_.size();
            Picture pic = renderer_.readFrame(static_cast<int>(size.x), static_cast<int>(size.y));
            if (Status st = writePng(shot.path, pic); !st) return st;
            world_->log().info("screenshot " + shot.path + " at " + std::to_string(runTime_) + " s");
            const Camera* cam = Camera::main(*world_);
            const int soldiers = cam ? scene3d_->soldiersInView(*world_, viewOf(*cam), size.x / size.y) : 0;
            const HeldWeapon* held = scene3d_->weapon().held();
            world_->log().info("in view: " + std::to_string(soldiers) + " soldiers, " +
                               std::to_string(uiModels(items_, models_, 0).size()) + " models in the UI, " +
                               (held ? held->model->name : std::string("no weapon")) + " in hand");
        }
        return {};
    }

    const PlayOptions& options_;
    GameHost& host_;
    Window& window_;
    GlRenderer& renderer_;
    Batch2D& batch_;
    std::unique_ptr<World> world_;

    DesktopControls controls_;
    FocusReporter focusReporter_;
    ModelLibrary models_;
    std::unique_ptr<SceneView> scene3d_;
    HudEffects hud_;
    HudSample hudSample_;
    FrameStats stats_;
    SceneLook look_;
    std::vector<UiItem> items_;
    ads::VisibleAds visibleAds_;
    std::optional<AdOverlay> overlay_;
    Ref<Button> pressing_;
    std::optional<float> reloadStarted_;
    const ActiveWeapon* reloadWeapon_ = nullptr;
    vec2 mouse_{-1};
    bool grabbed_ = false;
    bool mouseFreed_ = false;
    double runTime_ = 0;
    std::string sceneShown_;
    std::vector<ScreenshotRequest> pendingShots_;
    std::string error_;
};

}  // namespace

int play(const PlayOptions& given, GameHost& host) {
    if (given.width <= 0 || given.height <= 0) return fail("the window needs a positive size");
    // Paths the player typed mean where they stood when they typed them.
    PlayOptions options = given;
    for (ScreenshotRequest& shot : options.screenshots) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(shot.path, ec);
        if (!ec) shot.path = absolute.lexically_normal().string();
    }
    Window window;
    if (Status st = window.open(options); !st) return fail(st.message());
    GlRenderer renderer;
    if (Status st = renderer.init(); !st) return fail(st.message());
    auto font = FontAtlas::fromFile(kUiFontFile);
    if (!font) return fail("the UI's font: " + font.error());
    Batch2D batch;
    if (Status st = batch.init(std::move(*font)); !st) return fail(st.message());
    Session session(options, host, window, renderer, batch);
    if (Status st = session.start(); !st) return fail("the game did not boot: " + st.message());

    auto last = Clock::now();
    float dt = kFrameSeconds, wall = kFrameSeconds;
    while (session.frame(dt, wall)) {
        auto next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kFrameSeconds));
        std::this_thread::sleep_until(next);
        auto now = Clock::now();
        wall = std::chrono::duration<float>(now - last).count();
        dt = std::min(wall, kLongestStep);
        last = now;
    }
    if (int lost = session.progressSaved()) return lost;
    if (Status st = session.outcome(); !st) return fail(st.message());
    return 0;
}

}  // namespace sk::desktop

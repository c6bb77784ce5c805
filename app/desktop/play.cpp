#include "app/desktop/play.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/store_notice.h"
#include "app/desktop/controls.h"
#include "app/desktop/gl_renderer.h"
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
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/device/application.h"
#include "platform/device/desktop_application.h"
#include "platform/kit/active_weapon.h"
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
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";  // fonts-dejavu-core

int fail(const std::string& why) {
    std::fprintf(stderr, "skirmish play: %s\n", why.c_str());
    return 1;
}

// The window, its GL context and ImGui, torn down in reverse order.
class Window {
public:
    ~Window() {
        if (imguiGl_) ImGui_ImplOpenGL3_Shutdown();
        if (imguiSdl_) ImGui_ImplSDL2_Shutdown();
        if (ImGui::GetCurrentContext()) ImGui::DestroyContext();
        if (gl_) SDL_GL_DeleteContext(gl_);
        if (window_) SDL_DestroyWindow(window_);
        if (video_) SDL_Quit();  // play owns SDL for the whole run
    }

    Status open(const PlayOptions& o) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Status::error(std::string("no video: ") + SDL_GetError());
        video_ = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return Status::error(std::string("no window: ") + SDL_GetError());
        gl_ = SDL_GL_CreateContext(window_);
        if (!gl_) return Status::error(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_GL_MakeCurrent(window_, gl_);
        SDL_GL_SetSwapInterval(0);  // the loop keeps its own pace, also where vsync is absent

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // nothing of ImGui's own is saved beside the game
        ImGui::StyleColorsDark();
        loadFont();
        imguiSdl_ = ImGui_ImplSDL2_InitForOpenGL(window_, gl_);
        imguiGl_ = ImGui_ImplOpenGL3_Init("#version 330 core");
        if (!imguiSdl_ || !imguiGl_) return Status::error("ImGui could not start on this context");
        return {};
    }

    SDL_Window* sdl() const { return window_; }

    // Labels are drawn at many sizes, so the atlas is baked large and scaled down. The
    // system's sans serif reads best; without it ImGui's own font still shows every label.
    static void loadFont() {
        ImGuiIO& io = ImGui::GetIO();
        std::error_code ec;
        if (std::filesystem::exists(kFontFile, ec) && io.Fonts->AddFontFromFileTTF(kFontFile, 32)) return;
        ImFontConfig font;
        font.SizePixels = 26;
        io.Fonts->AddFontDefault(&font);
    }
    vec2 size() const {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }

private:
    bool video_ = false;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    bool imguiSdl_ = false;
    bool imguiGl_ = false;
};

// Full-screen ads wait for the player to close them; in a timed run nobody is there, so
// they are watched for a moment and close themselves. With the autopilot the host's own
// scripts stand.
void scriptAdShows(World& world, const PlayOptions& o) {
    if (o.autopilot) return;
    ads::ShowScript show;
    if (o.quitAfter) show.viewSeconds = kUnattendedAdSeconds;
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

class Session {
public:
    Session(const PlayOptions& o, GameHost& host, Window& window, GlRenderer& renderer)
        : options_(o), host_(host), window_(window), renderer_(renderer) {}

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

    // One frame: events, the world's step, the 3D pass, the UI, a screenshot when due.
    bool frame(float dt) {
        if (!handleEvents()) return false;
        applyMouseMode();
        stepWorld(dt);
        draw();
        if (Status st = takeScreenshotIfDue(); !st) {
            error_ = st.message();
            return false;
        }
        SDL_GL_SwapWindow(window_.sdl());
        if (world_->service<Application>().quitRequested()) return false;
        return !(options_.quitAfter && runTime_ >= *options_.quitAfter);
    }

    int progressSaved() { return progressSavedAtEnd(world_->prefs()); }

    Status outcome() const {
        if (!error_.empty()) return Status::error(error_);
        if (options_.screenshot && !screenshotTaken_)
            return Status::error("the run ended before " + std::to_string(options_.screenshot->atSeconds) +
                                 " s, so no screenshot was taken");
        return {};
    }

private:
    bool handleEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            ImGui_ImplSDL2_ProcessEvent(&e);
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
                    if (!adShown()) controls_.key(keyName(e.key.keysym.sym), e.type == SDL_KEYDOWN);
                    break;
                case SDL_MOUSEMOTION:
                    mouse_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
                    if (grabbed_) controls_.look(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    mouse_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
                    mouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                case SDL_MOUSEWHEEL:
                    if (!adShown()) controls_.wheel(static_cast<float>(e.wheel.y));
                    break;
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

    void applyMouseMode() {
        const Cursor& cursor = world_->service<Cursor>();
        bool want = !options_.autopilot && !adShown() && !mouseFreed_ &&
                    (cursor.lockState() == CursorLockMode::Locked ||
                     (playerInControl(*world_) && world_->clock().timeScale() > 0));
        if (want != grabbed_) {
            grabbed_ = want;
            SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE);
            if (want) pressing_.reset();
        }
        SDL_ShowCursor(!grabbed_ && cursor.visible() ? SDL_ENABLE : SDL_DISABLE);
    }

    void stepWorld(float dt) {
        World& w = *world_;
        if (!options_.autopilot) controls_.attach(w);
        host_.beforeFrame(w);
        controls_.beforeStep(w);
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
        vec2 size = window_.size();
        items_ = layoutUi(w, size);
        auto* ads = w.findService<ads::AdNetworks>();
        visibleAds_ = ads ? ads->visibleNow() : ads::VisibleAds{};
        if (visibleAds_.fullScreen) overlay_ = adOverlayLayout(*visibleAds_.fullScreen, size);
        else overlay_.reset();
        if (overlay_) controls_.releaseAll();
    }

    bool crosshairShown() {
        World& w = *world_;
        for (const UiItem& item : items_)
            if (item.image && item.image->sprite == "crosshair") return false;  // the scene shows its own
        if (w.clock().timeScale() == 0 || !playerInControl(w)) return false;
        const CameraRigLink* rig = CameraRigLink::find(w);
        if (rig && rig->thirdPersonActive) return false;
        const WeaponInventory* inv = w.findObjectOfType<WeaponInventory>();
        const ActiveWeapon* weapon = inv ? inv->current() : nullptr;
        if (!weapon) return false;
        const PlayerController* p = w.findObjectOfType<PlayerController>();
        return !p->zoomed || weapon->showAimingCrosshair;
    }

    void draw() {
        World& w = *world_;
        vec2 size = window_.size();
        const Camera* cam = Camera::main(w);
        ViewSpec view;
        if (cam) view = viewOf(*cam);
        renderer_.draw(scene3d_->frame(), scene3d_->environment(), cam ? &view : nullptr, static_cast<int>(size.x),
                       static_cast<int>(size.y), options_.render);

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        UiFrame ui;
        ui.window = size;
        ui.items = withoutModelImages(items_, models_);
        ui.hovered = grabbed_ || adShown() ? nullptr : buttonAt(items_, mouse_);
        ui.crosshair = crosshairShown();
        ui.ads = visibleAds_;
        ui.overlay = overlay_;
        ui.mouse = mouse_;
        drawUi(ui);
        drawStoreNotice(w.prefs(), size);
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (!overlay_)
            renderer_.drawUiModels(uiModels(items_, models_, w.clock().realTime()), static_cast<int>(size.x),
                                   static_cast<int>(size.y));
    }

    Status takeScreenshotIfDue() {
        if (!options_.screenshot || screenshotTaken_ || runTime_ < options_.screenshot->atSeconds) return {};
        screenshotTaken_ = true;
        vec2 size = window_.size();
        Picture pic = renderer_.readFrame(static_cast<int>(size.x), static_cast<int>(size.y));
        if (Status st = writePng(options_.screenshot->path, pic); !st) return st;
        world_->log().info("screenshot " + options_.screenshot->path + " at " + std::to_string(runTime_) + " s");
        const Camera* cam = Camera::main(*world_);
        const int soldiers = cam ? scene3d_->soldiersInView(*world_, viewOf(*cam), size.x / size.y) : 0;
        const HeldWeapon* held = scene3d_->weapon().held();
        world_->log().info("in view: " + std::to_string(soldiers) + " soldiers, " +
                           std::to_string(uiModels(items_, models_, 0).size()) + " models in the UI, " +
                           (held ? held->model->name : std::string("no weapon")) + " in hand");
        return {};
    }

    const PlayOptions& options_;
    GameHost& host_;
    Window& window_;
    GlRenderer& renderer_;
    std::unique_ptr<World> world_;

    DesktopControls controls_;
    FocusReporter focusReporter_;
    ModelLibrary models_;
    std::unique_ptr<SceneView> scene3d_;
    SceneLook look_;
    std::vector<UiItem> items_;
    ads::VisibleAds visibleAds_;
    std::optional<AdOverlay> overlay_;
    Ref<Button> pressing_;
    vec2 mouse_{-1};
    bool grabbed_ = false;
    bool mouseFreed_ = false;
    double runTime_ = 0;
    std::string sceneShown_;
    bool screenshotTaken_ = false;
    std::string error_;
};

}  // namespace

int play(const PlayOptions& options, GameHost& host) {
    if (options.width <= 0 || options.height <= 0) return fail("the window needs a positive size");
    Window window;
    if (Status st = window.open(options); !st) return fail(st.message());
    GlRenderer renderer;
    if (Status st = renderer.init(); !st) return fail(st.message());
    Session session(options, host, window, renderer);
    if (Status st = session.start(); !st) return fail("the game did not boot: " + st.message());

    auto last = Clock::now();
    float dt = kFrameSeconds;
    while (session.frame(dt)) {
        auto next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<float>(kFrameSeconds));
        std::this_thread::sleep_until(next);
        auto now = Clock::now();
        dt = std::min(std::chrono::duration<float>(now - last).count(), kLongestStep);
        last = now;
    }
    if (int lost = session.progressSaved()) return lost;
    if (Status st = session.outcome(); !st) return fail(st.message());
    return 0;
}

}  // namespace sk::desktop

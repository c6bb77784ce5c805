/*
 * Plays one game session inside a window: it makes and boots the world, then turns each frame's
 * time and input into a world step, a picture and, when due, screenshots. Input callbacks between
 * frames go to the controls, a UI button or the full-screen ad, judged by the UI items and ad
 * overlay that the last step left behind. A frame settles who owns the mouse, steps the world,
 * gathers the scene, HUD and UI from it, and draws them before presenting. start() must succeed
 * before a frame runs, because the world and the scene view do not exist until then. The run ends
 * on a quit request, a time limit, the last screenshot or a failed one, and the outcome tells
 * whether it went as asked.
 */
#include "app/desktop/session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/batch2d.h"
#include "app/desktop/store_notice.h"
#include "app/desktop/controls.h"
#include "app/desktop/gl_renderer.h"
#include "app/desktop/hud_effects.h"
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

constexpr float kUnattendedAdSeconds = 1.5f;
constexpr float kPointerSpeed = 900;  // pixels per second of the stick-driven pointer, at 720 lines

// Full-screen ads wait for the player to close them; in a timed run nobody is there, so
// they are watched for a moment and close themselves. With the autopilot the host's own
// scripts stand.
void scriptAdShows(World& world, const PlayOptions& o) {
    if (o.autopilot) return;
    ads::ShowScript show;
    // Either a time limit or a list of screenshots makes the run a timed one.
    if (o.quitAfter || !o.screenshots.empty()) show.viewSeconds = kUnattendedAdSeconds;
    else show.holdUntilClosed = true;
    auto& networks = world.service<ads::AdNetworks>();
    if (auto* primary = networks.simulatedPrimary())
        for (ads::AdKind kind : {ads::AdKind::Interstitial, ads::AdKind::Rewarded, ads::AdKind::AppOpen})
            primary->setShow(kind, show);
    if (auto* secondary = networks.simulatedSecondary()) secondary->setShow(show);
}

// False with no player controller in the scene, a disabled one or a dead player. A pause is not
// covered, so callers for whom it matters also test the clock's time scale.
bool playerInControl(World& world) {
    const PlayerController* p = world.findObjectOfType<PlayerController>();
    return p && p->enabled() && !p->dead;
}

// Frame time and rate, averaged over half a second so the figures can be read.
class FrameStats {
public:
    // Sums frames until they span half a second, then rewrites the lines and starts over. Eight
    // frames of 0.0625 s make exactly 0.5 s, which reads as 62.5 ms a frame and 16 fps. The early
    // return also keeps the divisions below from meeting a zero.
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
    // Until the first half second is full there are no figures, so a placeholder stands in. The
    // view size and shadow state are current on each call.
    std::vector<std::string> lines(const RenderOptions& q, vec2 view) const {
        std::vector<std::string> out = lines_.empty() ? std::vector<std::string>{"measuring..."} : lines_;
        out.push_back(fmt("3D %.0f x %.0f  |  shadows ", view.x, view.y) + (q.shadows ? "on" : "off"));
        return out;
    }

private:
    // Text beyond 95 characters is cut off by snprintf. The format must match the argument types,
    // as it arrives here as a plain pointer.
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

class Session final : public PlaySession {
public:
    Session(const PlayOptions& o, GameHost& host, PlaySurface& surface, GlRenderer& renderer, Batch2D& batch)
        : options_(o), host_(host), surface_(surface), renderer_(renderer), batch_(batch) {
        pendingShots_ = o.screenshots;
        // takeScreenshotsDue() looks only at the front, so the list has to run by time. The stable
        // sort keeps requests for the same moment in the order they were given.
        std::stable_sort(pendingShots_.begin(), pendingShots_.end(),
                         [](const ScreenshotRequest& a, const ScreenshotRequest& b) { return a.atSeconds < b.atSeconds; });
    }

    // The backend, sound, ad scripts and models are all in place before the host boots the level,
    // so whatever the boot starts finds them ready. The first failure is returned and leaves the
    // session unbooted.
    Status start() override {
        world_ = host_.makeWorld();
        if (!world_) return Status::error("the game could not make its world");
        world_->service<Application>().setBackend(surface_.application());
        if (!options_.mute) openSound(*world_);
        scriptAdShows(*world_, options_);
        if (Status st = models_.load(world_->service<Content>().locate("models")); !st) return st;
        renderer_.setModels(models_);
        scene3d_ = std::make_unique<SceneView>(models_);
        return host_.boot(*world_, options_.level);
    }

    // Returns false when the session is over. The mouse mode comes first because padPointer() goes
    // by it, and screenshots are read back after drawing but before present() hands the picture to
    // the window.
    bool frame(float dt, float wallSeconds) override {
        const auto began = Clock::now();
        applyMouseMode();
        padPointer(dt);
        stepWorld(dt);
        draw();
        if (Status st = takeScreenshotsDue(); !st) {
            error_ = st.message();
            return false;
        }
        surface_.present();
        // The wall time gives the frame rate; the work time runs from the top of this function and
        // includes present(). The figures drawn are therefore those of earlier frames.
        stats_.add(wallSeconds, std::chrono::duration<float>(Clock::now() - began).count());
        if (world_->service<Application>().quitRequested()) return false;
        // A time limit decides alone: with a limit of 5 s and a screenshot asked for at 8 s, the
        // run stops at 5 s and outcome() reports the missing picture.
        if (options_.quitAfter) return runTime_ < *options_.quitAfter;
        // Without a limit, a run with screenshots ends on the frame that takes the last one; a run
        // with neither goes on until the game asks to quit.
        return options_.screenshots.empty() || !pendingShots_.empty();
    }

    int progressSaved() override { return progressSavedAtEnd(world_->prefs()); }

    Status outcome() const override {
        // A failed write comes before missed screenshots, since it is what ended the run early. Of
        // the missed ones only the earliest is named.
        if (!error_.empty()) return Status::error(error_);
        if (!pendingShots_.empty())
            return Status::error("the run ended before " + std::to_string(pendingShots_.front().atSeconds) +
                                 " s, so " + pendingShots_.front().path + " was not taken");
        return {};
    }

    void pointerAt(vec2 at) override { mouse_ = at; }
    // The position serves the free pointer; the relative movement turns the view only while the
    // view holds the mouse.
    void pointerMoved(vec2 at, vec2 moved) override {
        mouse_ = at;
        if (grabbed_) controls_.look(moved.x, moved.y);
    }
    void key(const std::string& name, bool down) override {
        // Releases are dropped here as well as presses. No key stays stuck down, because
        // stepWorld() releases everything while an ad is up.
        if (!adShown()) controls_.key(name, down);
    }
    void wheel(float steps) override {
        if (!adShown()) controls_.wheel(steps);
    }
    DesktopControls& controls() override { return controls_; }
    bool pointerHeld() const override { return grabbed_; }
    World& world() override { return *world_; }
    const std::vector<UiItem>& screen() const override { return items_; }
    const std::optional<AdOverlay>& adOverlay() const override { return overlay_; }

    bool adShown() const override { return overlay_.has_value(); }

    void focus(bool focused) override {
        // Releases that happen while another window has the focus may never arrive, so held keys
        // are let go at once.
        if (!focused) controls_.releaseAll();
        auto state = focusReporter_.focusChanged(focused);
        auto* ads = world_->findService<ads::AdNetworks>();
        if (state && ads && ads->simulatedAppState()) ads->simulatedAppState()->set(*state);
    }

    // Escape is the phone's back key: it leaves a full-screen ad, else the topmost panel
    // with a way back, else pauses or resumes the mission, else frees the mouse.
    void escape() override {
        if (auto* ads = world_->findService<ads::AdNetworks>(); ads && adShown()) {
            // The overlay itself goes only when the next stepWorld() finds the ad gone; until then
            // input is still treated as the ad's.
            ads->closeFullScreen(ads::UserAction::Closed);
            return;
        }
        // Only when no back button was found does the key go on to the pause and mouse steps.
        if (pressBackKey(*world_) != PressResult::NotFound) return;
        // A time scale of zero is how a pause shows. The button that fits the state is tried
        // first, then the other one, and the mouse is freed or taken back only if neither could be
        // clicked.
        bool paused = world_->clock().timeScale() == 0;
        const char* first = paused ? "Resume" : "Pause";
        const char* second = paused ? "Pause" : "Resume";
        if (pressButton(*world_, "Game_Function", first) == PressResult::Clicked) return;
        if (pressButton(*world_, "Game_Function", second) == PressResult::Clicked) return;
        mouseFreed_ = !mouseFreed_;
    }

private:
    // With the pointer free the left stick moves it, so the menus work from the sofa too.
    void padPointer(float dt) {
        const vec2 stick = controls_.pointerStick();
        if (grabbed_ || stick == vec2(0)) return;
        const vec2 size = surface_.size();
        // A negative position means the pointer has not been seen yet, so it starts from the
        // middle of the window.
        if (mouse_.x < 0) mouse_ = size * 0.5f;
        // Scaling by the frame time keeps the speed even: at 60 frames a second and a scale of 1,
        // a full push moves 15 pixels a frame. The clamp keeps the pointer on the last pixel row
        // and column at most.
        mouse_ = glm::clamp(mouse_ + stick * (kPointerSpeed * uiScale(size) * dt), vec2(0), size - vec2(1));
        surface_.movePointer(mouse_);
    }

    void pointerButton(const std::string& name, bool primary, bool down) override {
        if (adShown()) {
            // An ad's button acts when the primary button is let go; presses and other buttons are
            // swallowed so that they do not reach the game.
            if (down || !primary) return;
            if (const AdOverlayButton* b = adButtonAt(*overlay_, mouse_))
                if (auto* ads = world_->findService<ads::AdNetworks>()) ads->closeFullScreen(b->action);
            return;
        }
        if (grabbed_) {
            controls_.key(name, down);
            return;
        }
        // the free pointer works the UI; a click beside it goes to the game
        if (primary) {
            Button* under = buttonAt(items_, mouse_);
            if (down && under) {
                // The press is only remembered. The click follows on release, and only over the
                // same button, so sliding off cancels it.
                pressing_ = Ref<Button>(under);
                return;
            }
            // The release is used up even when it cancels, since the game never saw the press that
            // belongs to it.
            if (!down && pressing_) {
                if (pressing_.get() == under) pressing_->click();
                pressing_.reset();
                return;
            }
            // Clicking beside the buttons takes back a mouse that Escape had freed;
            // applyMouseMode() does the actual grab on the next frame. The click still goes on to
            // the controls below.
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
        // The surface is told only on a change. A button press still pending is dropped on a grab,
        // because its release will go to the controls and could not finish it.
        if (want != grabbed_) {
            grabbed_ = want;
            surface_.holdPointer(want);
            if (want) pressing_.reset();
            world_->log().info(want ? "pointer held by the view" : "pointer free");
        }
        surface_.showPointer(!grabbed_ && cursor.visible());
    }

    // Input is fed in before the step, and everything shown is gathered after it, so the picture,
    // the UI layout and the ad state all belong to the same moment. Pointer clicks before the next
    // step are tested against this layout.
    void stepWorld(float dt) {
        World& w = *world_;
        if (!options_.autopilot) controls_.attach(w);
        host_.beforeFrame(w);
        controls_.beforeStep(w, dt);
        w.step(dt);
        if (auto* sound = w.findService<AudioPlayback>()) sound->sync();
        controls_.afterStep();
        // Counts the frame time given, not the world's clock, so a paused game still moves towards
        // its screenshots and time limit.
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
        vec2 size = surface_.size();
        items_ = layoutUi(w, size);
        auto* ads = w.findService<ads::AdNetworks>();
        visibleAds_ = ads ? ads->visibleNow() : ads::VisibleAds{};
        const bool wasShown = adShown();
        if (visibleAds_.fullScreen) overlay_ = adOverlayLayout(*visibleAds_.fullScreen, size);
        else overlay_.reset();
        // also said, so a script driving the window knows an ad stands in the way
        if (adShown() != wasShown) w.log().info(adShown() ? "full-screen ad on screen: " + overlay_->title : "full-screen ad gone");
        // Repeated on each frame with an ad, so keys held when it appeared do not keep acting
        // behind it.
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
        const float height = surface_.size().y;
        // The clamp keeps half the angle between 5 and 75 degrees, where the tangent is neither
        // near zero nor running away.
        const float halfFov = glm::radians(std::clamp(cam->fieldOfView, 10.0f, 150.0f) / 2);
        const float spread = glm::radians(p->zoomed ? weapon->aimSpread : weapon->spread);
        const float now = w.clock().time();
        // Goes from 1.6 at the moment of a shot down to 1 a quarter of a second later; after 0.125
        // s it is 1.3.
        const float bloom = 1 + 0.6f * std::clamp(1 - (now - weapon->lastShotTime) / 0.25f, 0.0f, 1.0f);
        // Projects the spread angle to pixels from the centre. With a 90 degree view, 720 lines
        // and a spread of 2 degrees that is 0.0349 / 1 * 360, about 12.6 pixels, or about 20 right
        // after a shot.
        look.gap = std::tan(spread) / std::tan(halfFov) * height / 2 * bloom;

        const Transform& view = cam->transform();
        if (auto hit = traceShot(w, view.position(), view.forward(), weapon->range, weapon->bulletMask, p->transform())) {
            Entity& struck = hit->transform->entity();
            const NpcAgent* agent = struck.getComponentInParent<NpcAgent>();
            const DamageReceiver* body = struck.getComponentInParent<DamageReceiver>();
            // The dead give no colour, while an agent without a damage receiver counts as living.
            // Faction 1 is the ally; any other number is an enemy.
            if (agent && !(body && body->dead()))
                look.target = agent->factionNum == 1 ? CrosshairLook::Target::Ally : CrosshairLook::Target::Enemy;
        }
        if (weapon->reloading) {
            // The start is taken from the first frame that sees the reload, and again when the
            // weapon in hand has changed. A 2 s reload first seen at 10 s fills half the ring at
            // 11 s; the floor on the reload time avoids dividing by zero.
            if (!reloadStarted_ || reloadWeapon_ != weapon) reloadStarted_ = now;
            reloadWeapon_ = weapon;
            look.reload = std::clamp((now - *reloadStarted_) / std::max(weapon->reloadTime, 0.01f), 0.0f, 1.0f);
        } else {
            reloadStarted_.reset();
        }
        return look;
    }

    // Layers go from back to front: the 3D scene, the 2D UI, then the models shown inside the UI.
    // Without a main camera there is no view, and the UI is asked for a backdrop.
    void draw() {
        World& w = *world_;
        const vec2 size = surface_.size();
        // A copy, so the host's changes for this frame do not build up in the session's options.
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
        // The game's own UI may already hold a crosshair image; ours is drawn only when it does
        // not, so there are never two.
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
            // The size the 3D scene is drawn at: a 1280 x 720 window at a scale of 0.5 reads 640 x
            // 360.
            ui.stats = stats_.lines(picture, glm::round(size * scale));
        }
        batch_.begin(size);
        drawUi(batch_, ui);
        drawStoreNotice(batch_, surface_.savingFails(w.prefs()), size);
        batch_.end();
        // These models are drawn over the finished 2D layer and would cover an ad, so they are
        // left out while one is up. They turn by real time rather than the game's scaled clock.
        if (!overlay_)
            renderer_.drawUiModels(uiModels(items_, models_, w.clock().realTime()), static_cast<int>(size.x),
                                   static_cast<int>(size.y));
    }

    Status takeScreenshotsDue() {
        // A loop, because a long frame may pass several requested times; those screenshots then
        // all show the same picture.
        while (!pendingShots_.empty() && runTime_ >= pendingShots_.front().atSeconds) {
            // Copied because the erase destroys the entry that front() refers to.
            const ScreenshotRequest shot = pendingShots_.front();
            pendingShots_.erase(pendingShots_.begin());
            vec2 size = surface_.size();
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

    // This and the four references below are borrowed: the caller's objects must outlive the
    // session.
    const PlayOptions& options_;
    GameHost& host_;
    PlaySurface& surface_;
    GlRenderer& renderer_;
    Batch2D& batch_;
    // Declared ahead of the controls, scene and UI state, so it is destroyed after them.
    std::unique_ptr<World> world_;

    DesktopControls controls_;
    FocusReporter focusReporter_;
    ModelLibrary models_;
    // Holds a reference to the model library, so it stands after it and is destroyed first.
    std::unique_ptr<SceneView> scene3d_;
    HudEffects hud_;
    HudSample hudSample_;
    FrameStats stats_;
    SceneLook look_;
    std::vector<UiItem> items_;
    ads::VisibleAds visibleAds_;
    // Its presence is what adShown() reports, so it steers input as well as drawing.
    std::optional<AdOverlay> overlay_;
    Ref<Button> pressing_;
    std::optional<float> reloadStarted_;
    // Only compared with the weapon in hand, never followed, so it may outlast the weapon it
    // points to.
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

// The session returned has no world yet; start() makes it and reports whether that worked.
std::unique_ptr<PlaySession> PlaySession::make(const PlayOptions& options, GameHost& host, PlaySurface& surface,
                                               GlRenderer& renderer, Batch2D& batch) {
    return std::make_unique<Session>(options, host, surface, renderer, batch);
}

}  // namespace sk::desktop

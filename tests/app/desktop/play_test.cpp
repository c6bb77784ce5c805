// The whole front end in a real window: needs an X display (CI runs it under Xvfb with
// Mesa's software renderer) and is skipped without one.

#include "app/desktop/play.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/desktop/picture_stats.h"
#include "app/game_setup.h"
#include "app/desktop/view_math.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "app/desktop/ui_draw.h"
#include "platform/core/scene_file.h"
#include "platform/device/application.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/npc_agent.h"
#include "platform/physics/colliders.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

// Under the address sanitizer: the X, D-Bus and Mesa driver libraries keep a few small
// allocations to the end, some in a driver that is unloaded before the leak report can
// name it, so leaks are not counted in this one program (desktop_test counts ours).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sk::desktop {
namespace {

constexpr vec3 kEye{0, 1.6f, 0};
// the soldiers' feet, on the floor, facing the camera
constexpr vec3 kEnemy{0, 0, 6};
constexpr vec3 kAlly{3, 0, 6};

Status buildRange(World& w) {
    Entity& floor = w.createEntity("floor");
    floor.transform().setPosition({0, -0.5f, 10});
    floor.addComponent<BoxCollider>().size = {40, 1, 40};

    Entity& cam = w.createEntity("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(kEye);
    cam.addComponent<Camera>();

    for (auto [at, faction] : {std::pair{kEnemy, 2}, std::pair{kAlly, 1}}) {
        Result<Entity*> s = testing::loadShippedSoldier(w, nullptr, at, 180, [faction](Entity& e) {
            e.setName(faction == 2 ? "enemy" : "ally");
            e.getComponent<NpcAgent>()->factionNum = faction;
        });
        if (!s) return s.status();
    }

    Entity& bar = w.createEntity("health bar");
    UiRect& r = bar.addComponent<UiRect>();
    r.anchor = r.pivot = {0, 1};
    r.size = {200, 20};
    r.offset = {20, -20};
    Image& fill = bar.addComponent<Image>();
    fill.color = {0.1f, 0.9f, 0.1f, 1};
    fill.setFillAmount(0.5f);

    Entity& label = w.createEntity("cash label");
    UiRect& lr = label.addComponent<UiRect>();
    lr.anchor = lr.pivot = {0, 0};
    lr.size = {300, 60};
    Text& t = label.addComponent<Text>();
    t.text = "Cash: 0";
    t.fontSize = 40;
    t.color = {1, 1, 0, 1};

    w.createEntity("controls").addComponent<InputMapper>();
    return {};
}

class RangeHost : public GameHost {
public:
    std::unique_ptr<World> makeWorld() override {
        auto w = std::make_unique<World>();
        app::registerGameTypes(w->types());
        if (Status s = testing::useShippedContent(*w); !s) ADD_FAILURE() << s.message();  // the models, the soldier
        w->scenes().setBuildList({{"Range", buildRange}});
        return w;
    }
    Status boot(World& w, std::optional<int> level) override {
        bootedLevel = level;
        return w.scenes().loadNow(0);
    }
    void beforeFrame(World& w) override {
        ++frames;
        if (each) each(w, frames);
        if (quitAtFrame && frames == quitAtFrame) w.service<Application>().quit();
    }
    void pictureOptions(World&, RenderOptions& options) override { options = picture; }

    std::optional<int> bootedLevel;
    int frames = 0;
    int quitAtFrame = 0;
    RenderOptions picture;
    std::function<void(World&, int frame)> each;
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    }
    std::string shot(const char* name) { return (std::filesystem::path(::testing::TempDir()) / name).string(); }
};

vec3 pixel(const Picture& p, vec2 at) {
    int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const std::uint8_t* px = &p.pixels[(std::size_t(y) * p.width + x) * p.channels];
    return vec3(px[0], px[1], px[2]) / 255.0f;
}

vec2 onScreen(vec3 world, int w, int h) {
    ViewSpec v{kEye, kIdentity, 60, 0.05f, 1000};
    vec3 ndc;
    EXPECT_TRUE(projectToNdc(projectionMatrix(v, float(w) / float(h)) * viewMatrix(v), world, ndc));
    return {(ndc.x + 1) / 2 * float(w), (1 - ndc.y) / 2 * float(h)};
}

// The pixels around the soldier standing at `feet` (its uniform, vest, face and rifle, and
// what is behind them) that are plainly red, and plainly blue.
struct Tints {
    int red = 0, blue = 0;
};
Tints tintsAround(const Picture& p, vec3 feet) {
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    const vec2 top = onScreen(feet + vec3(-0.4f, 1.9f, 0), w, h), foot = onScreen(feet + vec3(0.4f, 0, 0), w, h);
    Tints t;
    for (int y = int(top.y); y < int(foot.y); ++y)
        for (int x = int(top.x); x < int(foot.x); ++x) {
            vec3 c = pixel(p, {float(x), float(y)});
            t.red += c.r > c.b + 0.2f;
            t.blue += c.b > c.r + 0.2f;
        }
    return t;
}

// The enemy straight ahead in its faction's red, the ally to the right in blue, the
// health bar half filled and the cash label drawn where their rects put them; also with
// the 3D view drawn at half the window's size and stretched onto it.
TEST_F(PlayTest, TheScreenshotShowsTheSceneFromTheMainCameraWithItsUi) {
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        RangeHost host;
        host.picture.resolutionScale = scale;
        PlayOptions o;
        o.width = 640;
        o.height = 360;
        o.level = 7;
        o.screenshots = {ScreenshotRequest{0.2, shot("range.png")}};
        o.quitAfter = 0.3;
        ASSERT_EQ(play(o, host), 0);
        EXPECT_EQ(host.bootedLevel, 7);
        EXPECT_GT(host.frames, 5);

        ASSERT_TRUE(checkScreenshot(o.screenshots[0].path, 640, 360));
        Picture p = *readPng(o.screenshots[0].path);
        Tints enemy = tintsAround(p, kEnemy), ally = tintsAround(p, kAlly);
        EXPECT_GT(enemy.red, 300);
        EXPECT_LT(enemy.blue, enemy.red / 10);
        EXPECT_GT(ally.blue, 300);
        EXPECT_LT(ally.red, ally.blue / 10);

        // the bar: 200 x 20 at the reference height, so 100 x 10 here, 10 px from the corner
        vec3 filled = pixel(p, {10 + 25, 360 - 10 - 5});
        vec3 empty = pixel(p, {10 + 75, 360 - 10 - 5});
        EXPECT_GT(filled.g, 0.7f);  // the bar is shaded top to foot; its middle is about its colour
        EXPECT_LT(empty.g, filled.g - 0.3f);

        bool yellowText = false;  // "Cash: 0" in yellow over the sky, top left
        for (int y = 0; y < 30 && !yellowText; ++y)
            for (int x = 0; x < 150 && !yellowText; ++x) {
                vec3 c = pixel(p, {float(x), float(y)});
                yellowText = c.r > 0.8f && c.g > 0.8f && c.b < 0.3f;
            }
        EXPECT_TRUE(yellowText);
    }
}

// Relative paths are where the program was started; the shots come in time order whatever
// the order given, and without --quit-after the run ends with the last one.
TEST_F(PlayTest, SeveralScreenshotsAreTakenAndTheRunEndsAfterTheLast) {
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "shots";
    std::filesystem::create_directories(dir);
    for (const char* f : {"late.png", "early.png"}) std::filesystem::remove(dir / f);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    RangeHost host;
    PlayOptions o;
    o.width = 320;
    o.height = 180;
    o.screenshots = {ScreenshotRequest{0.4, "late.png"}, ScreenshotRequest{0.1, "early.png"}};
    const int code = play(o, host);
    std::filesystem::current_path(was);
    ASSERT_EQ(code, 0);
    EXPECT_TRUE(checkScreenshot((dir / "early.png").string(), 320, 180));
    EXPECT_TRUE(checkScreenshot((dir / "late.png").string(), 320, 180));
    EXPECT_LT(host.frames, 60) << "the run went on after its last screenshot";
}

// --stats puts its readout where statsRect says: a dark plate with light green figures.
TEST_F(PlayTest, TheStatsReadoutIsDrawnOnlyWhenAskedFor) {
    auto readout = [&](bool stats) {
        RangeHost host;
        PlayOptions o;
        o.width = 640;
        o.height = 360;
        o.stats = stats;
        o.screenshots = {ScreenshotRequest{0.7, shot("stats.png")}};
        EXPECT_EQ(play(o, host), 0);
        Picture p = *readPng(o.screenshots[0].path);
        const PixelRect r = statsRect({640, 360}, 3);
        int figures = 0;
        for (int y = int(r.min.y); y < int(r.min.y + r.size.y); ++y)
            for (int x = int(r.min.x); x < int(r.min.x + r.size.x); ++x) {
                vec3 c = pixel(p, {float(x), float(y)});
                figures += c.g > 0.8f && c.r < 0.85f && c.b < 0.85f && c.g > c.r + 0.1f;
            }
        return figures;
    };
    EXPECT_GT(readout(true), 50);
    EXPECT_EQ(readout(false), 0);
}

class Counter : public Component {
public:
    void Count() { ++count; }
    int count = 0;
};

// A controller plugged in while the game runs: its right trigger fires, X reloads and the
// left stick walks forward, through the same actions the keyboard reaches; with the
// pointer free the stick has moved it, and A clicks the button under it.
TEST_F(PlayTest, AControllerPluggedInDrivesTheKeyboardsActionsAndThePointer) {
    RangeHost host;
    SDL_Joystick* pad = nullptr;
    std::optional<bool> fire, reload;
    std::optional<float> forward;
    Counter* counter = nullptr;
    std::optional<int> clicks;  // read while the world stands
    host.each = [&](World& w, int frame) {
        if (frame == 1) {
            w.types().add<Counter>("Counter");
            w.service<MethodRegistry>().add<Counter>("Count", &Counter::Count);
            Entity& top = w.createEntity("top half");  // where the stick takes the pointer from the middle
            UiRect& r = top.addComponent<UiRect>();
            r.anchor = r.pivot = {0.5f, 0};
            r.size = {4000, 350};
            top.addComponent<Image>();
            counter = &top.addComponent<Counter>();
            ButtonBinding b;
            b.target = &top;
            b.component = "Counter";
            b.method = "Count";
            top.addComponent<Button>().onClick = {b};
        }
        if (frame == 3) {
            SDL_VirtualJoystickDesc desc{};
            desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            desc.naxes = SDL_CONTROLLER_AXIS_MAX;
            desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
            const int index = SDL_JoystickAttachVirtualEx(&desc);
            ASSERT_GE(index, 0) << SDL_GetError();
            pad = SDL_JoystickOpen(index);
            ASSERT_NE(pad, nullptr) << SDL_GetError();
        }
        if (frame == 6 && pad) {
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_X, 1);
        }
        if (frame == 10) {
            InputBackend* in = w.findObjectOfType<InputMapper>()->backend();
            ASSERT_NE(in, nullptr);
            fire = in->held(Action::Fire);
            reload = in->held(Action::Reload);
            forward = in->axis(Axis::MoveY);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
            SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
        }
        if (frame == 13) SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
        if (frame == 16) {
            clicks = counter->count;
            w.service<Application>().quit();
        }
    };
    PlayOptions o;
    o.width = 320;
    o.height = 180;
    EXPECT_EQ(play(o, host), 0);
    EXPECT_EQ(fire, true);
    EXPECT_EQ(reload, true);
    EXPECT_EQ(forward, 1.0f);
    EXPECT_EQ(clicks, 1);
}

void tap(SDL_Keycode key) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
}

// The player may resize the window; made smaller, it draws and is shot at its new size
// with the UI laid out for it.
TEST_F(PlayTest, AResizedWindowDrawsAtItsNewSize) {
    RangeHost host;
    bool resizable = false;
    host.each = [&](World&, int frame) {
        if (frame != 2) return;
        resizable = (SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_RESIZABLE) != 0;
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 480, 270);
    };
    PlayOptions o;
    o.width = 640;
    o.height = 360;
    o.screenshots = {ScreenshotRequest{0.5, shot("resized.png")}};
    ASSERT_EQ(play(o, host), 0);
    EXPECT_TRUE(resizable);
    ASSERT_TRUE(checkScreenshot(o.screenshots[0].path, 480, 270));
    Picture p = *readPng(o.screenshots[0].path);
    // the health bar at 3/8 of its authored size: 75 x 7.5 pixels, 7.5 from the corner
    EXPECT_GT(pixel(p, {7.5f + 18, 270 - 7.5f - 3.75f}).g, 0.7f);
    EXPECT_LT(pixel(p, {7.5f + 56, 270 - 7.5f - 3.75f}).g, 0.5f);
}

TEST_F(PlayTest, F11SwitchesFullScreenAndBack) {
    RangeHost host;
    std::optional<bool> full, windowedAgain;
    host.each = [&](World& w, int frame) {
        SDL_Window* window = SDL_GL_GetCurrentWindow();
        const bool fullScreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (frame == 2 || frame == 12) tap(SDLK_F11);
        if (frame == 10) full = fullScreen;
        if (frame == 20) {
            windowedAgain = !fullScreen;
            w.service<Application>().quit();
        }
    };
    PlayOptions o;
    o.width = 320;
    o.height = 180;
    EXPECT_EQ(play(o, host), 0);
    EXPECT_EQ(full, true);
    EXPECT_EQ(windowedAgain, true);
}

// A run that ends before the screenshot it was asked for says so, instead of passing.
TEST_F(PlayTest, QuittingBeforeTheScreenshotIsAFailedRun) {
    RangeHost host;
    host.quitAtFrame = 3;
    PlayOptions o;
    o.width = 320;
    o.height = 180;
    o.screenshots = {ScreenshotRequest{5, shot("never.png")}};
    std::filesystem::remove(o.screenshots[0].path);
    EXPECT_EQ(play(o, host), 1);
    EXPECT_EQ(host.frames, 3);
    EXPECT_FALSE(std::filesystem::exists(o.screenshots[0].path));
}

}  // namespace
}  // namespace sk::desktop

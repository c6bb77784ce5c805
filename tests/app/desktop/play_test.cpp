// The whole front end in a real window: needs an X display (CI runs it under Xvfb with
// Mesa's software renderer) and is skipped without one.

#include "app/desktop/play.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/desktop/png.h"
#include "app/desktop/view_math.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/device/application.h"
#include "platform/kit/npc_agent.h"
#include "platform/physics/colliders.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"

// Under the address sanitizer: the X, D-Bus and Mesa driver libraries keep a few small
// allocations to the end, some in a driver that is unloaded before the leak report can
// name it, so leaks are not counted in this one program (desktop_test counts ours).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sk::desktop {
namespace {

class Soldier : public NpcAgent {
public:
    void GoToPosition(vec3, bool) override {}
    void CommandNPC() override {}
    Routine SpawnNPC() override { co_return; }
};

constexpr vec3 kEye{0, 1.6f, 0};
constexpr vec3 kEnemy{0, 1, 6};
constexpr vec3 kAlly{3, 1, 6};

Status buildRange(World& w) {
    Entity& floor = w.createEntity("floor");
    floor.transform().setPosition({0, -0.5f, 10});
    floor.addComponent<BoxCollider>().size = {40, 1, 40};

    Entity& cam = w.createEntity("Main Camera");
    cam.setTag("MainCamera");
    cam.transform().setPosition(kEye);
    cam.addComponent<Camera>();

    for (auto [at, faction] : {std::pair{kEnemy, 2}, std::pair{kAlly, 1}}) {
        Entity& s = w.createEntity(faction == 2 ? "enemy" : "ally");
        s.transform().setPosition(at);
        s.addComponent<CapsuleCollider>();
        s.addComponent<Soldier>().factionNum = faction;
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
    return {};
}

class RangeHost : public GameHost {
public:
    std::unique_ptr<World> makeWorld() override {
        auto w = std::make_unique<World>();
        w->service<Content>().setRoot(SKIRMISH_CONTENT_DIR);  // the models
        w->scenes().setBuildList({{"Range", buildRange}});
        return w;
    }
    Status boot(World& w, std::optional<int> level) override {
        bootedLevel = level;
        return w.scenes().loadNow(0);
    }
    void beforeFrame(World& w) override {
        ++frames;
        if (quitAtFrame && frames == quitAtFrame) w.service<Application>().quit();
    }

    std::optional<int> bootedLevel;
    int frames = 0;
    int quitAtFrame = 0;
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

// The enemy straight ahead in its faction's red, the ally to the right in blue, the
// health bar half filled and the cash label drawn where their rects put them.
TEST_F(PlayTest, TheScreenshotShowsTheSceneFromTheMainCameraWithItsUi) {
    RangeHost host;
    PlayOptions o;
    o.width = 640;
    o.height = 360;
    o.level = 7;
    o.screenshot = ScreenshotRequest{0.2, shot("range.png")};
    o.quitAfter = 0.3;
    ASSERT_EQ(play(o, host), 0);
    EXPECT_EQ(host.bootedLevel, 7);
    EXPECT_GT(host.frames, 5);

    ASSERT_TRUE(checkScreenshot(o.screenshot->path, 640, 360));
    Picture p = *readPng(o.screenshot->path);
    vec3 enemy = pixel(p, onScreen(kEnemy, 640, 360));
    vec3 ally = pixel(p, onScreen(kAlly, 640, 360));
    EXPECT_GT(enemy.r, enemy.b + 0.2f) << "enemy " << enemy.r << " " << enemy.g << " " << enemy.b;
    EXPECT_GT(ally.b, ally.r + 0.2f) << "ally " << ally.r << " " << ally.g << " " << ally.b;

    // the bar: 200 x 20 at the reference height, so 100 x 10 here, 10 px from the corner
    vec3 filled = pixel(p, {10 + 25, 360 - 10 - 5});
    vec3 empty = pixel(p, {10 + 75, 360 - 10 - 5});
    EXPECT_GT(filled.g, 0.8f);
    EXPECT_LT(empty.g, filled.g - 0.3f);

    bool yellowText = false;  // "Cash: 0" in yellow over the sky, top left
    for (int y = 0; y < 30 && !yellowText; ++y)
        for (int x = 0; x < 150 && !yellowText; ++x) {
            vec3 c = pixel(p, {float(x), float(y)});
            yellowText = c.r > 0.8f && c.g > 0.8f && c.b < 0.3f;
        }
    EXPECT_TRUE(yellowText);
}

// A run that ends before the screenshot it was asked for says so, instead of passing.
TEST_F(PlayTest, QuittingBeforeTheScreenshotIsAFailedRun) {
    RangeHost host;
    host.quitAtFrame = 3;
    PlayOptions o;
    o.width = 320;
    o.height = 180;
    o.screenshot = ScreenshotRequest{5, shot("never.png")};
    std::filesystem::remove(o.screenshot->path);
    EXPECT_EQ(play(o, host), 1);
    EXPECT_EQ(host.frames, 3);
    EXPECT_FALSE(std::filesystem::exists(o.screenshot->path));
}

}  // namespace
}  // namespace sk::desktop

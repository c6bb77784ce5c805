// The window tells the player when progress is not being saved, and the run ends with exit
// code 3: needs an X display (run under Xvfb with Mesa's software renderer), skipped without.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/desktop/play.h"
#include "app/png/png.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"

// The X and Mesa libraries keep a few allocations to the end (see play_test.cpp).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace sk::desktop {
namespace {

// A disk that takes every commit, or none.
class Disk final : public PrefsBackend {
public:
    explicit Disk(bool full) : full_(full) {}
    std::map<std::string, PrefValue, std::less<>> loadAll(Log&) override { return {}; }
    Status commit(const std::vector<PrefChange>&, bool, Log&) override {
        return full_ ? Status::error("the disk is full") : Status();
    }
    std::string describe() const override { return "test-disk"; }

private:
    bool full_;
};

class EarningHost : public GameHost {
public:
    explicit EarningHost(bool diskFull) : diskFull_(diskFull) {}
    std::unique_ptr<World> makeWorld() override {
        WorldOptions options;
        options.prefs = std::make_unique<Disk>(diskFull_);
        auto w = std::make_unique<World>(std::move(options));
        w->service<Content>().setRoot(SKIRMISH_CONTENT_DIR);  // the models the window loads
        w->scenes().setBuildList({{"Range", [](World& world) {
                                      Entity& cam = world.createEntity("Main Camera");
                                      cam.setTag("MainCamera");
                                      cam.addComponent<Camera>();
                                      return Status();
                                  }}});
        return w;
    }
    Status boot(World& w, std::optional<int>) override { return w.scenes().loadNow(0); }
    // Cash every frame, as a mission pays out.
    void beforeFrame(World& w) override { w.prefs().setInt("Cash", ++frames_); }

private:
    bool diskFull_;
    int frames_ = 0;
};

// Red pixels in the top strip of the window, where the notice stands.
int noticePixels(const Picture& p) {
    int red = 0;
    for (int y = 0; y < p.height / 8; ++y)
        for (int x = p.width / 4; x < p.width * 3 / 4; ++x) {
            const std::uint8_t* px = &p.pixels[(std::size_t(y) * p.width + x) * p.channels];
            red += px[0] > 120 && px[1] < 60 && px[2] < 60;
        }
    return red;
}

TEST(StoreNotice, ShowsWhileSavingFailsAndTheRunEndsWithExitThree) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "working disk");
        EarningHost host(full);
        PlayOptions o;
        o.width = 640;
        o.height = 360;
        o.screenshots = {ScreenshotRequest{0.2, (std::filesystem::path(::testing::TempDir()) / "notice.png").string()}};
        o.quitAfter = 0.3;
        EXPECT_EQ(play(o, host), full ? 3 : 0);
        auto picture = readPng(o.screenshots[0].path);
        ASSERT_TRUE(picture);
        if (full) EXPECT_GT(noticePixels(*picture), 500);
        else EXPECT_EQ(noticePixels(*picture), 0);
    }
}

}  // namespace
}  // namespace sk::desktop

// `play` where there is no display: it says so and gives up at once, instead of running a
// game nobody can see.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/desktop/play.h"

namespace sk::desktop {
namespace {

class NeverBooted : public GameHost {
public:
    std::unique_ptr<World> makeWorld() override {
        made = true;
        return std::make_unique<World>();
    }
    Status boot(World&, std::optional<int>) override { return {}; }
    bool made = false;
};

// Keeps an environment variable as it was around a test.
class Unset {
public:
    explicit Unset(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) was_ = v;
        unsetenv(name);
    }
    ~Unset() {
        if (was_) setenv(name_, was_->c_str(), 1);
    }

private:
    const char* name_;
    std::optional<std::string> was_;
};

TEST(NoDisplay, PlayEndsAtOnceWithOneSayingSo) {
    Unset display("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    NeverBooted host;
    PlayOptions o;
    o.quitAfter = 30;
    ::testing::internal::CaptureStderr();
    const auto began = std::chrono::steady_clock::now();
    const int code = play(o, host);
    const auto took = std::chrono::steady_clock::now() - began;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
    EXPECT_FALSE(host.made) << "the game was not started";
    EXPECT_LT(took, std::chrono::seconds(2));
}

}  // namespace
}  // namespace sk::desktop

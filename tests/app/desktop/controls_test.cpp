#include "app/desktop/controls.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "app/desktop/key_map.h"
#include "platform/device/touch_axes.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

// Every control of the game, from the SDL key or button a player uses to the kit action.
struct Control {
    const char* what;
    std::string name;
    Action action;
};

TEST(Controls, EveryKeyOfTheGameReachesItsAction) {
    std::vector<Control> controls{
        {"fire", mouseButtonName(SDL_BUTTON_LEFT), Action::Fire},
        {"aim", mouseButtonName(SDL_BUTTON_RIGHT), Action::Zoom},
        {"move order", mouseButtonName(SDL_BUTTON_MIDDLE), Action::MoveOrder},
        {"reload", keyName(SDLK_r), Action::Reload},
        {"jump", keyName(SDLK_SPACE), Action::Jump},
        {"crouch", keyName(SDLK_c), Action::Crouch},
        {"prone", keyName(SDLK_x), Action::Prone},
        {"sprint", keyName(SDLK_LSHIFT), Action::Sprint},
        {"use", keyName(SDLK_f), Action::Use},
        {"lean left", keyName(SDLK_q), Action::LeanLeft},
        {"lean right", keyName(SDLK_e), Action::LeanRight},
        {"camera toggle", keyName(SDLK_t), Action::CameraToggle},
        {"weapon 1", keyName(SDLK_1), Action::Weapon1},
    };
    for (const Control& c : controls) {
        DesktopControls d;
        d.key(c.name, true);
        EXPECT_TRUE(d.backend()->held(c.action)) << c.what << " (" << c.name << ")";
        d.key(c.name, false);
        EXPECT_FALSE(d.backend()->held(c.action)) << c.what;
    }
}

TEST(Controls, WasdMovesAndMouseLooksUpWhenMovedUp) {
    DesktopControls d;
    d.key(keyName(SDLK_w), true);
    d.key(keyName(SDLK_d), true);
    d.look(30, -20);  // right and up on screen
    EXPECT_EQ(d.backend()->axis(Axis::MoveY), 1);
    EXPECT_EQ(d.backend()->axis(Axis::MoveX), 1);
    EXPECT_GT(d.backend()->axis(Axis::LookX), 0);
    EXPECT_GT(d.backend()->axis(Axis::LookY), 0);
    EXPECT_TRUE(keyName(SDLK_F5).empty());
}

// A release the backend never saw pressed (the press went to a UI button, or happened
// before the window had focus) must not leave the action dead for the next press.
TEST(Controls, AReleaseWithoutItsPressLeavesTheNextPressWorking) {
    DesktopControls d;
    d.key("Mouse0", false);
    d.key("Mouse0", true);
    EXPECT_TRUE(d.backend()->held(Action::Fire));
    d.key("Mouse0", true);  // a second press without a release between
    d.key("Mouse0", false);
    EXPECT_FALSE(d.backend()->held(Action::Fire));
}

TEST(Controls, LosingFocusLetsGoOfEveryHeldKey) {
    DesktopControls d;
    d.key("W", true);
    d.key("LeftShift", true);
    d.releaseAll();
    EXPECT_EQ(d.backend()->axis(Axis::MoveY), 0);
    EXPECT_FALSE(d.backend()->held(Action::Sprint));
    d.key("LeftShift", true);
    EXPECT_TRUE(d.backend()->held(Action::Sprint));
}

class WheelTest : public testing::WorldTest {};

// The wheel stands on "Mouse Scroll Wheel" for the one step it happened in, and its weapon
// tap is held through that step's sample.
TEST_F(WheelTest, ScrollIsOneFrameOnTheTouchAxisAndATapOfTheWheelKey) {
    DesktopControls d;
    d.wheel(2);
    d.beforeStep(*world, 1.0f / 60);
    EXPECT_EQ(world->service<TouchAxes>().get(kScrollAxis), 2);
    EXPECT_TRUE(d.backend()->held(Action::NextWeapon));
    frames(1);
    d.afterStep();
    EXPECT_FALSE(d.backend()->held(Action::NextWeapon));
    d.beforeStep(*world, 1.0f / 60);
    EXPECT_EQ(world->service<TouchAxes>().get(kScrollAxis), 0);
}

TEST_F(WheelTest, MappersWithoutABackendGetTheKeyboard) {
    auto& withNone = world->createEntity("player").addComponent<InputMapper>();
    auto scripted = std::make_shared<ScriptedInput>();
    auto& withOwn = world->createEntity("scripted").addComponent<InputMapper>();
    withOwn.setBackend(scripted);
    DesktopControls d;
    d.attach(*world);
    EXPECT_EQ(withNone.backend(), d.backend().get());
    EXPECT_EQ(withOwn.backend(), scripted.get());
}

TEST(FocusReporter, OnlyRealChangesReachTheNotifier) {
    FocusReporter r;
    EXPECT_EQ(r.focusChanged(true), std::nullopt);  // the window's first focus
    EXPECT_EQ(r.focusChanged(false), ads::AppState::Background);
    EXPECT_EQ(r.focusChanged(false), std::nullopt);
    EXPECT_EQ(r.focusChanged(true), ads::AppState::Foreground);
}

}  // namespace
}  // namespace sk::desktop

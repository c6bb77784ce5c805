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

void expectEachReachesItsAction(const std::vector<Control>& controls) {
    for (const Control& c : controls) {
        DesktopControls d;
        d.key(c.name, true);
        EXPECT_TRUE(d.backend()->held(c.action)) << c.what << " (" << c.name << ")";
        d.key(c.name, false);
        d.backend()->consumed();  // the frame's sample took the press
        EXPECT_FALSE(d.backend()->held(c.action)) << c.what;
    }
}

TEST(Controls, EveryKeyOfTheGameReachesItsAction) {
    expectEachReachesItsAction({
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
    });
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
    d.backend()->consumed();
    EXPECT_FALSE(d.backend()->held(Action::Fire));
}

TEST(Controls, LosingFocusLetsGoOfEveryHeldKey) {
    DesktopControls d;
    d.key("W", true);
    d.key("LeftShift", true);
    d.releaseAll();
    d.backend()->consumed();
    EXPECT_EQ(d.backend()->axis(Axis::MoveY), 0);
    EXPECT_FALSE(d.backend()->held(Action::Sprint));
    d.key("LeftShift", true);
    EXPECT_TRUE(d.backend()->held(Action::Sprint));
}

// The controller reaches the keyboard's actions: each button by its own name, the
// triggers once pulled past their mark.
TEST(Controls, EveryControllerButtonAndTriggerReachesTheKeyboardsAction) {
    expectEachReachesItsAction({
        {"jump", padButtonName(SDL_CONTROLLER_BUTTON_A), Action::Jump},
        {"crouch", padButtonName(SDL_CONTROLLER_BUTTON_B), Action::Crouch},
        {"reload", padButtonName(SDL_CONTROLLER_BUTTON_X), Action::Reload},
        {"next weapon", padButtonName(SDL_CONTROLLER_BUTTON_Y), Action::NextWeapon},
        {"lean left", padButtonName(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Action::LeanLeft},
        {"lean right", padButtonName(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), Action::LeanRight},
        {"sprint", padButtonName(SDL_CONTROLLER_BUTTON_LEFTSTICK), Action::Sprint},
        {"camera", padButtonName(SDL_CONTROLLER_BUTTON_RIGHTSTICK), Action::CameraToggle},
        {"use", padButtonName(SDL_CONTROLLER_BUTTON_DPAD_UP), Action::Use},
        {"prone", padButtonName(SDL_CONTROLLER_BUTTON_DPAD_DOWN), Action::Prone},
        {"previous weapon", padButtonName(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Action::PreviousWeapon},
        {"move order", padButtonName(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), Action::MoveOrder},
    });
    DesktopControls d;
    d.padAxis(PadAxis::RightTrigger, 0.3f);
    EXPECT_FALSE(d.backend()->held(Action::Fire)) << "a finger resting on the trigger";
    d.padAxis(PadAxis::RightTrigger, 0.9f);
    d.padAxis(PadAxis::LeftTrigger, 1);
    EXPECT_TRUE(d.backend()->held(Action::Fire));
    EXPECT_TRUE(d.backend()->held(Action::Zoom));
    d.padAxis(PadAxis::RightTrigger, 0.3f);
    EXPECT_TRUE(d.backend()->held(Action::Fire)) << "let go only under the lower mark";
    d.padAxis(PadAxis::RightTrigger, 0.1f);
    d.backend()->consumed();
    EXPECT_FALSE(d.backend()->held(Action::Fire));
}

class StickTest : public testing::WorldTest {};

// The left stick moves with the keys (forward is the stick pushed up), past a dead zone;
// the right stick turns the view by its share of each frame, more slowly down the sights.
TEST_F(StickTest, TheLeftStickMovesAndTheRightStickLooks) {
    DesktopControls d;
    d.padAxis(PadAxis::LeftX, 0.1f);
    d.padAxis(PadAxis::LeftY, -0.1f);
    EXPECT_EQ(d.backend()->axis(Axis::MoveX), 0);
    EXPECT_EQ(d.backend()->axis(Axis::MoveY), 0);
    d.padAxis(PadAxis::LeftY, -1);
    d.padAxis(PadAxis::LeftX, 0);
    EXPECT_FLOAT_EQ(d.backend()->axis(Axis::MoveY), 1);
    d.key("S", true);
    EXPECT_FLOAT_EQ(d.backend()->axis(Axis::MoveY), 0) << "back on the keys against forward on the stick";
    d.key("S", false);

    auto lookAfter = [&](float dt) {
        d.beforeStep(*world, dt);
        vec2 v{d.backend()->axis(Axis::LookX), d.backend()->axis(Axis::LookY)};
        d.backend()->consumed();
        d.afterStep();
        return v;
    };
    d.padAxis(PadAxis::RightX, 1);
    d.padAxis(PadAxis::RightY, -1);  // up and right
    vec2 look = lookAfter(0.1f);
    EXPECT_GT(look.x, 0);
    EXPECT_GT(look.y, 0);
    EXPECT_NEAR(lookAfter(0.2f).x, 2 * look.x, 1e-4f) << "by the frame's length";
    d.padAxis(PadAxis::LeftTrigger, 1);
    EXPECT_NEAR(lookAfter(0.1f).x, look.x * d.aimedLookShare, 1e-4f);
    d.padAxis(PadAxis::RightX, 0.05f);
    d.padAxis(PadAxis::RightY, 0);
    EXPECT_EQ(lookAfter(0.1f), vec2(0)) << "inside the dead zone";
}

TEST(Controls, TheDeadZoneStartsMovementFromNothingAtItsEdge) {
    EXPECT_EQ(deadZone({0.15f, 0}, 0.2f), vec2(0));
    EXPECT_NEAR(glm::length(deadZone({0.21f, 0}, 0.2f)), 0.0125f, 1e-4f);
    EXPECT_NEAR(glm::length(deadZone({0.6f, 0.8f}, 0.2f)), 1, 1e-5f);
    EXPECT_NEAR(glm::length(deadZone({1, 1}, 0.2f)), 1, 1e-5f) << "a corner is no faster than an edge";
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
    d.backend()->consumed();  // the frame's sample took the tap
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

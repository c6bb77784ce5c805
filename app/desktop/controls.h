#pragma once
// Keyboard, mouse and game controller for the input mapper. Keys and buttons go by name
// into the kit's keyboard backend, mouse motion as look, the wheel as the "Mouse Scroll
// Wheel" axis and as one-frame taps of the wheel keys. A controller reaches the same
// actions: its buttons and triggers are keys of their own names bound to the keyboard's
// actions, the left stick moves and the right stick looks.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ads/app_state.h"
#include "platform/core/math.h"
#include "platform/kit/input_mapper.h"

namespace sk {
class World;
}

namespace sk::desktop {

inline constexpr const char* kScrollAxis = "Mouse Scroll Wheel";

enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger };

// The controller's names for the keyboard backend, and what each one does.
inline constexpr const char* kPadLeftTrigger = "PadLeftTrigger";
inline constexpr const char* kPadRightTrigger = "PadRightTrigger";

class DesktopControls {
public:
    DesktopControls();

    // What the mappers read: the keys, with the sticks added to the move and look axes.
    std::shared_ptr<InputBackend> backend() const;

    void key(const std::string& name, bool down);  // an empty name is a key the game ignores
    void look(float dxPixels, float dyPixels);     // screen y runs down; the look axis up
    void wheel(float steps);                       // positive away from the player
    void releaseAll();                             // the window lost the keyboard

    // A controller's stick or trigger: sticks -1..1 with y down, triggers 0..1.
    void padAxis(PadAxis axis, float value);
    // The left stick as the pointer moves it in the menus: -1..1 each way, its dead zone out.
    vec2 pointerStick() const;

    // Around each world step: the frame's wheel value stands on the touch axis during the
    // step and the right stick turns the view by its share of the frame; wheel taps let
    // go after it, so the mapper sees them held for one sample.
    void beforeStep(World& world, float dt);
    void afterStep();

    // Gives the backend to every mapper of the world that has none yet.
    void attach(World& world) const;

    float lookScale = 0.1f;      // look units per pixel: about 0.2 degrees with the kit's sensitivity
    float stickLookRate = 90;    // look units per second at full deflection: about 180 degrees
    float aimedLookShare = 0.5f; // of the stick's rate while aiming down the sights

private:
    class Combined;
    std::shared_ptr<KeyStateInput> keys_;
    std::shared_ptr<Combined> input_;
    std::set<std::string> down_;
    float wheel_ = 0;
    std::set<std::string> taps_;
    float pad_[6] = {};
};

// The stick past its dead zone, rescaled so that movement starts from 0 at its edge.
vec2 deadZone(vec2 stick, float zone);

// The application-state notifier hears only real changes: the focus the window gains when
// it first opens is not a return from the background.
class FocusReporter {
public:
    std::optional<ads::AppState> focusChanged(bool focused);

private:
    ads::AppState reported_ = ads::AppState::Foreground;
};

}  // namespace sk::desktop

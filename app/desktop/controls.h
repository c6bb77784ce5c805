#pragma once
// Keyboard and mouse for the input mapper: keys and buttons by name into the kit's
// keyboard backend, mouse motion as look, the wheel as the "Mouse Scroll Wheel" axis and
// as one-frame taps of the wheel keys.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/ads/app_state.h"
#include "platform/kit/input_mapper.h"

namespace sk {
class World;
}

namespace sk::desktop {

inline constexpr const char* kScrollAxis = "Mouse Scroll Wheel";

class DesktopControls {
public:
    DesktopControls();

    std::shared_ptr<KeyStateInput> backend() const { return keys_; }

    void key(const std::string& name, bool down);  // an empty name is a key the game ignores
    void look(float dxPixels, float dyPixels);     // screen y runs down; the look axis up
    void wheel(float steps);                       // positive away from the player
    void releaseAll();                             // the window lost the keyboard

    // Around each world step: the frame's wheel value stands on the touch axis during the
    // step; wheel taps let go after it, so the mapper sees them held for one sample.
    void beforeStep(World& world);
    void afterStep();

    // Gives the keyboard backend to every mapper of the world that has none yet.
    void attach(World& world) const;

    float lookScale = 0.1f;  // look units per pixel: about 0.2 degrees with the kit's sensitivity

private:
    std::shared_ptr<KeyStateInput> keys_;
    std::set<std::string> down_;
    float wheel_ = 0;
    std::set<std::string> taps_;
};

// The application-state notifier hears only real changes: the focus the window gains when
// it first opens is not a return from the background.
class FocusReporter {
public:
    std::optional<ads::AppState> focusChanged(bool focused);

private:
    ads::AppState reported_ = ads::AppState::Foreground;
};

}  // namespace sk::desktop

#include "app/desktop/controls.h"

#include "platform/core/world.h"
#include "platform/device/touch_axes.h"

namespace sk::desktop {

DesktopControls::DesktopControls() : keys_(std::make_shared<KeyStateInput>()) {}

void DesktopControls::key(const std::string& name, bool down) {
    if (name.empty()) return;
    // kept, so that losing focus can let go of every key still down
    bool changed = down ? down_.insert(name).second : down_.erase(name) > 0;
    if (changed) keys_->setKey(name, down);
}

void DesktopControls::look(float dx, float dy) { keys_->addMouseDelta(dx * lookScale, -dy * lookScale); }

void DesktopControls::wheel(float steps) {
    if (steps == 0) return;
    wheel_ += steps;
    keys_->addScroll(steps);
    std::string tap = steps > 0 ? "WheelUp" : "WheelDown";
    taps_.insert(tap);
    key(tap, true);
}

void DesktopControls::releaseAll() {
    std::set<std::string> held = down_;
    for (const std::string& k : held) key(k, false);
    taps_.clear();
}

void DesktopControls::beforeStep(World& world) { world.service<TouchAxes>().set(kScrollAxis, wheel_); }

void DesktopControls::afterStep() {
    wheel_ = 0;
    for (const std::string& t : taps_) key(t, false);
    taps_.clear();
}

void DesktopControls::attach(World& world) const {
    for (InputMapper* m : world.findObjectsOfType<InputMapper>(true))
        if (!m->backend()) m->setBackend(keys_);
}

std::optional<ads::AppState> FocusReporter::focusChanged(bool focused) {
    ads::AppState now = focused ? ads::AppState::Foreground : ads::AppState::Background;
    if (now == reported_) return std::nullopt;
    reported_ = now;
    return now;
}

}  // namespace sk::desktop

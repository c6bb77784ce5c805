#include "app/desktop/controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/world.h"
#include "platform/device/touch_axes.h"

namespace sk::desktop {

namespace {

constexpr float kMoveDeadZone = 0.2f;
constexpr float kLookDeadZone = 0.15f;
// A trigger counts as pulled past this, and let go again under the lower mark, so a
// finger resting on it does not chatter.
constexpr float kTriggerOn = 0.35f, kTriggerOff = 0.25f;

// The controller's buttons on the keyboard's actions. Start and Back are the pause and
// back keys, which the window handles as it handles Esc.
constexpr std::pair<const char*, Action> kPadBindings[] = {
    {"PadA", Action::Jump},           {"PadB", Action::Crouch},
    {"PadX", Action::Reload},         {"PadY", Action::NextWeapon},
    {"PadLeftShoulder", Action::LeanLeft}, {"PadRightShoulder", Action::LeanRight},
    {"PadLeftStick", Action::Sprint}, {"PadRightStick", Action::CameraToggle},
    {"PadDpadUp", Action::Use},       {"PadDpadDown", Action::Prone},
    {"PadDpadLeft", Action::PreviousWeapon}, {"PadDpadRight", Action::MoveOrder},
    {kPadLeftTrigger, Action::Zoom},  {kPadRightTrigger, Action::Fire},
};

float& slot(float (&pad)[6], PadAxis a) { return pad[static_cast<int>(a)]; }
float at(const float (&pad)[6], PadAxis a) { return pad[static_cast<int>(a)]; }

}  // namespace

// The keys as they are, with the left stick's movement added to the move axes.
class DesktopControls::Combined final : public InputBackend {
public:
    explicit Combined(std::shared_ptr<KeyStateInput> keys) : keys_(std::move(keys)) {}
    bool held(Action a) const override { return keys_->held(a); }
    float axis(Axis a) const override {
        const float v = keys_->axis(a);
        if (a == Axis::MoveX) return std::clamp(v + move.x, -1.0f, 1.0f);
        if (a == Axis::MoveY) return std::clamp(v + move.y, -1.0f, 1.0f);
        return v;
    }
    void consumed() override { keys_->consumed(); }
    vec2 move{0};

private:
    std::shared_ptr<KeyStateInput> keys_;
};

vec2 deadZone(vec2 stick, float zone) {
    const float length = glm::length(stick);
    if (length <= zone) return vec2(0);
    const float scaled = std::min(1.0f, (length - zone) / (1 - zone));
    return stick / length * scaled;
}

DesktopControls::DesktopControls()
    : keys_(std::make_shared<KeyStateInput>()), input_(std::make_shared<Combined>(keys_)) {
    for (const auto& [name, action] : kPadBindings) keys_->bind(name, action);
}

std::shared_ptr<InputBackend> DesktopControls::backend() const { return input_; }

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
    std::fill(std::begin(pad_), std::end(pad_), 0.0f);
    input_->move = vec2(0);
}

void DesktopControls::padAxis(PadAxis axis, float value) {
    slot(pad_, axis) = value;
    if (axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger) {
        const char* name = axis == PadAxis::LeftTrigger ? kPadLeftTrigger : kPadRightTrigger;
        const bool wasDown = down_.contains(name);
        if (!wasDown && value > kTriggerOn) key(name, true);
        if (wasDown && value < kTriggerOff) key(name, false);
        return;
    }
    const vec2 move = deadZone({at(pad_, PadAxis::LeftX), at(pad_, PadAxis::LeftY)}, kMoveDeadZone);
    input_->move = {move.x, -move.y};  // the stick's y runs down; forward is up
}

vec2 DesktopControls::pointerStick() const {
    return deadZone({at(pad_, PadAxis::LeftX), at(pad_, PadAxis::LeftY)}, kMoveDeadZone);
}

void DesktopControls::beforeStep(World& world, float dt) {
    world.service<TouchAxes>().set(kScrollAxis, wheel_);
    vec2 stick = deadZone({at(pad_, PadAxis::RightX), at(pad_, PadAxis::RightY)}, kLookDeadZone);
    if (stick != vec2(0)) {
        // squared, so small deflections aim finely and a full one turns fast
        stick *= glm::length(stick);
        float rate = stickLookRate * dt * (keys_->held(Action::Zoom) ? aimedLookShare : 1.0f);
        keys_->addMouseDelta(stick.x * rate, -stick.y * rate);
    }
}

void DesktopControls::afterStep() {
    wheel_ = 0;
    for (const std::string& t : taps_) key(t, false);
    taps_.clear();
}

void DesktopControls::attach(World& world) const {
    for (InputMapper* m : world.findObjectsOfType<InputMapper>(true))
        if (!m->backend()) m->setBackend(input_);
}

std::optional<ads::AppState> FocusReporter::focusChanged(bool focused) {
    ads::AppState now = focused ? ads::AppState::Foreground : ads::AppState::Background;
    if (now == reported_) return std::nullopt;
    reported_ = now;
    return now;
}

}  // namespace sk::desktop

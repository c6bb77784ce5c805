/*
 * Turns key and mouse events, or scripted values, into per-frame action and axis states. A backend
 * gathers raw state between frames; the first mapper query of a frame copies it into now_ and
 * axes_, keeps the former state in before_, and tells the backend its per-frame amounts are used
 * up. Later queries in that frame answer from the copies, so edges come from comparing two
 * samples.
 */
#include "platform/kit/input_mapper.h"

#include <algorithm>

#include "platform/core/world.h"

namespace sk {

namespace {
// Indexed by the enum's value, so the order here must follow Action exactly; a new action needs
// its name at the same position.
constexpr const char* kActionNames[kActionCount] = {
    "Fire",      "Zoom",       "Reload",     "Jump",           "Crouch", "Prone",   "Sprint",       "Use",
    "MoveOrder", "LeanLeft",   "LeanRight",  "NextWeapon",     "PreviousWeapon", "Melee", "Grenade", "CameraToggle",
    "Weapon1",   "Weapon2",    "Weapon3",    "Weapon4",        "Weapon5", "Weapon6"};
constexpr const char* kAxisNames[kAxisCount] = {"MoveX", "MoveY", "LookX", "LookY", "Scroll"};
}  // namespace

const char* actionName(Action a) { return kActionNames[static_cast<int>(a)]; }
const char* axisName(Axis a) { return kAxisNames[static_cast<int>(a)]; }

void ScriptedInput::releaseAll() {
    held_.fill(false);
    axes_.fill(0);
}

KeyStateInput::KeyStateInput() {
    bind("Mouse0", Action::Fire);
    bind("Mouse1", Action::Zoom);
    bind("R", Action::Reload);
    bind("Space", Action::Jump);
    bind("C", Action::Crouch);
    bind("X", Action::Prone);
    bind("LeftShift", Action::Sprint);
    bind("F", Action::Use);
    bind("Mouse2", Action::MoveOrder);
    bind("Q", Action::LeanLeft);
    bind("E", Action::LeanRight);
    bind("WheelUp", Action::NextWeapon);
    bind("WheelDown", Action::PreviousWeapon);
    bind("V", Action::Melee);
    bind("G", Action::Grenade);
    bind("T", Action::CameraToggle);
    bind("1", Action::Weapon1);
    bind("2", Action::Weapon2);
    bind("3", Action::Weapon3);
    bind("4", Action::Weapon4);
    bind("5", Action::Weapon5);
    bind("6", Action::Weapon6);
}

void KeyStateInput::setKey(std::string_view key, bool down) {
    auto it = down_.try_emplace(std::string(key), false).first;
    // a key repeat, or the release of a key pressed before we were listening (a window
    // that gains focus with a key down): neither changes what is held
    if (it->second == down) return;
    // Past this point the key has really changed state, which keeps the counts in held_ balanced:
    // one up for each press, one down for its release.
    it->second = down;
    float v = down ? 1.0f : 0.0f;
    // The move axes follow these four key names directly, whatever bind() has set. Opposite keys
    // held together cancel out: right 1 minus left 1 gives 0.
    if (key == "A") left_ = v;
    else if (key == "D") right_ = v;
    else if (key == "S") back_ = v;
    else if (key == "W") fwd_ = v;
    if (auto b = bindings_.find(key); b != bindings_.end()) {
        const int i = static_cast<int>(b->second);
        // A count rather than a flag: with two keys bound to one action, letting go of one takes
        // it from 2 to 1 and the action stays held.
        held_[i] += down ? 1 : -1;
        if (down) tapped_[i] = true;
    }
}

void KeyStateInput::addMouseDelta(float dx, float dy) {
    mouseX_ += dx;
    mouseY_ += dy;
}

float KeyStateInput::axis(Axis a) const {
    switch (a) {
        case Axis::MoveX: return right_ - left_;
        case Axis::MoveY: return fwd_ - back_;
        case Axis::LookX: return mouseX_;
        case Axis::LookY: return mouseY_;
        case Axis::Scroll: return scroll_;
        case Axis::Count: break;
    }
    return 0;
}

// Clears only what belongs to one sample. Held counts and move keys stay, since they last until a
// key event changes them.
void KeyStateInput::consumed() {
    mouseX_ = mouseY_ = scroll_ = 0;
    tapped_.fill(false);
}

void InputMapper::sample() {
    std::uint64_t frame = world().clock().frameCount();
    if (frame == sampledFrame_) return;
    sampledFrame_ = frame;
    // Must come before now_ is overwritten, or pressed() and released() would have no earlier
    // state to compare with.
    before_ = now_;
    // Switching input off while an action is held makes it read as up, so released() reports it
    // for that one frame.
    bool live = backend_ && inputEnabled && isActiveAndEnabled();
    for (int i = 0; i < kActionCount; ++i) now_[i] = live && backend_->held(static_cast<Action>(i));
    for (int i = 0; i < kAxisCount; ++i) axes_[i] = live ? backend_->axis(static_cast<Axis>(i)) : 0.0f;
    // Runs even while input is off, so mouse motion gathered during the stop is dropped and does
    // not swing the view when input returns.
    if (backend_) backend_->consumed();
}

bool InputMapper::held(Action a) {
    sample();
    return now_[static_cast<int>(a)];
}

bool InputMapper::pressed(Action a) {
    sample();
    int i = static_cast<int>(a);
    return now_[i] && !before_[i];
}

bool InputMapper::released(Action a) {
    sample();
    int i = static_cast<int>(a);
    return !now_[i] && before_[i];
}

float InputMapper::axis(Axis a) {
    sample();
    return axes_[static_cast<int>(a)];
}

}  // namespace sk

/*
 * Turns fingers into the session's pointer, keys, stick axes and look. A finger gets its role when
 * it lands and keeps it until it lifts, so a thumb that slides off a button still holds that
 * button. layout() must have run before a touch is judged, because the hit tests use its screen
 * size, button circles and stick position. Ending a touch undoes what it held, going by the role
 * stored with the finger and not by the session's state at that moment.
 */
#include "app/web/touch_controls.h"

#include <algorithm>

#include "app/desktop/ui_layout.h"

namespace sk::web {

namespace {

constexpr const char* kPrimary = "Mouse0";

struct Place {
    const char* label;
    const char* key;
    float right, up;  // the centre's distance from the bottom-right corner, in button radii
    float size;       // of the standard radius
};

// Thumb reach on a phone held in landscape: fire largest under the right thumb, aim and
// jump beside it, the rarer actions above; pause alone at the top.
constexpr Place kPlaces[] = {
    {"FIRE", "Mouse0", 2.3f, 2.3f, 1.35f},  {"AIM", "Mouse1", 5.0f, 1.3f, 1.0f},
    {"JUMP", "Space", 1.2f, 4.9f, 0.9f},   {"CROUCH", "C", 3.4f, 5.4f, 0.9f},
    {"RELOAD", "R", 5.6f, 3.9f, 0.9f},     {"CAMERA", "T", 1.2f, 7.2f, 0.8f},
    {"USE", "F", 3.4f, 7.6f, 0.8f},        {"II", "", 1.1f, 0, 0.7f},
};

vec4 rgba(float r, float g, float b, float a) { return {r, g, b, a}; }

}  // namespace

void TouchControls::layout(vec2 screen) {
    screen_ = screen;
    // At a UI scale of 1 the standard radius is 44 pixels: the stick's radius is 96.8, and FIRE
    // sits 101.2 in from the right and bottom edges with a radius of 59.4.
    const float r = 44 * desktop::uiScale(screen);
    stickRadius_ = 2.2f * r;
    stickRest_ = {3.2f * r, screen.y - 3.2f * r};
    // Rebuilt in the same order each time, so the button index a finger holds stays valid across
    // layouts.
    buttons_.clear();
    for (const Place& p : kPlaces) {
        TouchButton b{p.label, p.key, {screen.x - p.right * r, screen.y - p.up * r}, p.size * r};
        // pause: at the top, clear of the HUD's counters and the corner banners
        if (b.key.empty()) b.centre = {screen.x * 0.5f + 4.3f * r, 0.75f * r};
        buttons_.push_back(b);
    }
}

int TouchControls::buttonAt(vec2 at) const {
    // Touches count up to 15% outside the drawn circle: 68.3 pixels for a radius of 59.4. Where
    // two circles overlap, the earlier entry of kPlaces wins.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (glm::length(at - buttons_[i].centre) <= buttons_[i].radius * 1.15f) return static_cast<int>(i);
    return -1;
}

void TouchControls::touchStarted(int id, vec2 at, desktop::PlaySession& session) {
    Finger f;
    f.start = f.last = at;
    if (!session.pointerHeld()) {
        // a second finger in the menus does nothing: one pointer, as with a mouse
        for (const auto& [other, g] : fingers_)
            if (g.role == Role::Pointer) return;
        f.role = Role::Pointer;
        session.pointerAt(at);
        session.pointerButton(kPrimary, true, true);
    } else if (int b = buttonAt(at); b >= 0) {
        f.role = Role::Button;
        f.button = b;
        // Pause acts on landing and holds no key, so touchEnded has nothing to release for it.
        if (buttons_[b].key.empty()) session.escape();
        else session.key(buttons_[b].key, true);
    } else if (at.x < screen_.x * 0.4f) {
        f.role = Role::Stick;
        // the stick stands where the thumb lands, so it never starts off centre
        if (glm::length(at - stickRest_) > stickRadius_) f.start = at;
        else f.start = stickRest_;
        // A landing within the stick's radius of its rest keeps the rest as centre, so it deflects
        // at once: half a radius to the right gives x 0.5.
        stickTo(f, session);
    } else {
        f.role = Role::Look;
    }
    fingers_[id] = f;
}

void TouchControls::touchMoved(int id, vec2 at, desktop::PlaySession& session) {
    auto it = fingers_.find(id);
    // The finger was ignored when it landed in the menus, or releaseAll has already let it go.
    if (it == fingers_.end()) return;
    Finger& f = it->second;
    const vec2 moved = at - f.last;
    f.last = at;
    switch (f.role) {
        case Role::Pointer: session.pointerAt(at); break;
        case Role::Stick: stickTo(f, session); break;
        // Look follows the movement since the last event, not the distance from the start: 10
        // pixels at the default 0.6 count as 6.
        case Role::Look: session.controls().look(moved.x * lookPerPixel, moved.y * lookPerPixel); break;
        case Role::Button: break;
    }
}

void TouchControls::touchEnded(int id, desktop::PlaySession& session) {
    auto it = fingers_.find(id);
    if (it == fingers_.end()) return;
    // A copy, because erasing the entry destroys the finger that is still needed below.
    const Finger f = it->second;
    fingers_.erase(it);
    switch (f.role) {
        case Role::Pointer:
            session.pointerAt(f.last);
            session.pointerButton(kPrimary, true, false);
            break;
        case Role::Stick:
            session.controls().padAxis(desktop::PadAxis::LeftX, 0);
            session.controls().padAxis(desktop::PadAxis::LeftY, 0);
            break;
        case Role::Button:
            if (!buttons_[f.button].key.empty()) session.key(buttons_[f.button].key, false);
            break;
        case Role::Look: break;
    }
}

// Each touchEnded erases the finger it is given, which is what ends the loop.
void TouchControls::releaseAll(desktop::PlaySession& session) {
    while (!fingers_.empty()) touchEnded(fingers_.begin()->first, session);
}

void TouchControls::stickTo(const Finger& f, desktop::PlaySession& session) const {
    vec2 v = (f.last - f.start) / stickRadius_;
    // Past the ring only the direction counts: (1.5, 2) has length 2.5 and becomes (0.6, 0.8).
    // Inside it the push stays proportional.
    if (float l = glm::length(v); l > 1) v /= l;
    session.controls().padAxis(desktop::PadAxis::LeftX, v.x);
    session.controls().padAxis(desktop::PadAxis::LeftY, v.y);
}

void TouchControls::draw(desktop::Batch2D& batch, const desktop::PlaySession& session) const {
    if (!session.pointerHeld()) return;
    const float scale = desktop::uiScale(screen_);
    vec2 base = stickRest_, knob = stickRest_;
    std::vector<bool> held(buttons_.size(), false);
    for (const auto& [id, f] : fingers_) {
        if (f.role == Role::Stick) {
            base = f.start;
            vec2 d = f.last - f.start;
            // The same limit as in stickTo, so the knob shows the push the game receives.
            if (float l = glm::length(d); l > stickRadius_) d *= stickRadius_ / l;
            knob = base + d;
        }
        if (f.role == Role::Button) held[static_cast<std::size_t>(f.button)] = true;
    }
    const desktop::BoxStyle ring{stickRadius_, 2, 3 * scale};
    batch.box(PixelRect{base - vec2(stickRadius_), vec2(2 * stickRadius_)}, ring, rgba(1, 1, 1, 0.45f));
    const float k = stickRadius_ * 0.45f;
    batch.box(PixelRect{knob - vec2(k), vec2(2 * k)}, desktop::BoxStyle{k, 2, 0}, rgba(1, 1, 1, 0.35f));
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const TouchButton& b = buttons_[i];
        const PixelRect r{b.centre - vec2(b.radius), vec2(2 * b.radius)};
        batch.box(r, desktop::BoxStyle{b.radius, 2, 0}, held[i] ? rgba(1, 0.8f, 0.3f, 0.55f) : rgba(0, 0, 0, 0.35f));
        batch.box(r, desktop::BoxStyle{b.radius, 2, 2 * scale}, rgba(1, 1, 1, 0.6f));
        // Text follows the button's size up to a cap: at scale 1 a radius of 35.2 gives 14.8
        // pixels, while 59.4 would give 24.9 and is held to 18.
        const float px = std::min(b.radius * 0.42f, 18 * scale);
        const float w = batch.font().lineWidth(b.label, px);
        batch.text(b.label, b.centre + vec2(-w / 2, px * 0.35f), px, rgba(1, 1, 1, 0.9f));
    }
}

}  // namespace sk::web

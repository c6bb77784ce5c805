#pragma once
// The touch controls drawn over a running mission: a left stick that moves (the controller's
// left stick axes, so the kit's move axes), a right drag area that looks, and buttons for
// fire, aim, reload, crouch, jump, camera (tap to switch, hold to orbit, as the key), use and
// pause. Outside a mission a finger is the pointer: the menus' buttons work by tap.
//
//     controls.layout(screenPixels);                 // each frame, for the landscape screen
//     controls.touchStarted(id, at, session);        // and touchMoved / touchEnded
//     controls.draw(batch, session);                 // after the frame's UI

#include <map>
#include <string>
#include <vector>

#include "app/desktop/batch2d.h"
#include "app/desktop/session.h"
#include "platform/core/math.h"

namespace sk::web {

struct TouchButton {
    std::string label;
    std::string key;  // the keyboard backend's name; empty for pause (the back key)
    vec2 centre{0};
    float radius = 0;
};

class TouchControls {
public:
    void layout(vec2 screen);

    void touchStarted(int id, vec2 at, desktop::PlaySession& session);
    void touchMoved(int id, vec2 at, desktop::PlaySession& session);
    void touchEnded(int id, desktop::PlaySession& session);
    // Every finger let go: the page was hidden, the mission ended under the fingers.
    void releaseAll(desktop::PlaySession& session);

    void draw(desktop::Batch2D& batch, const desktop::PlaySession& session) const;

    const std::vector<TouchButton>& buttons() const { return buttons_; }
    vec2 stickRest() const { return stickRest_; }
    float stickRadius() const { return stickRadius_; }

    float lookPerPixel = 0.6f;  // of the mouse's look per pixel: a swipe is longer than a flick

private:
    enum class Role { Pointer, Stick, Look, Button };
    struct Finger {
        Role role = Role::Pointer;
        vec2 start{0}, last{0};
        int button = -1;
    };
    void stickTo(const Finger& f, desktop::PlaySession& session) const;
    int buttonAt(vec2 at) const;

    vec2 screen_{0};
    vec2 stickRest_{0};
    float stickRadius_ = 0;
    std::vector<TouchButton> buttons_;
    std::map<int, Finger> fingers_;
};

}  // namespace sk::web

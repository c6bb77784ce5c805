#pragma once
// The player's controls as named actions and axes. A backend says what is held and where
// the axes stand; the mapper samples it once per frame (on the first read of the frame),
// so every reader of a frame sees the same press and release edges.
//
// Backends: ScriptedInput for tests and the headless program, KeyStateInput for a
// keyboard-and-mouse front end that forwards key and mouse events by name.

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace sk {

enum class Action {
    Fire,
    Zoom,  // aim down the sights
    Reload,
    Jump,
    Crouch,
    Prone,
    Sprint,
    Use,
    MoveOrder,
    LeanLeft,
    LeanRight,
    NextWeapon,
    PreviousWeapon,
    Melee,
    Grenade,
    CameraToggle,
    Weapon1,
    Weapon2,
    Weapon3,
    Weapon4,
    Weapon5,
    Weapon6,
    Count
};
enum class Axis { MoveX, MoveY, LookX, LookY, Scroll, Count };

inline constexpr int kActionCount = static_cast<int>(Action::Count);
inline constexpr int kAxisCount = static_cast<int>(Axis::Count);

const char* actionName(Action a);
const char* axisName(Axis a);

class InputBackend {
public:
    virtual ~InputBackend() = default;
    virtual bool held(Action a) const = 0;
    virtual float axis(Axis a) const = 0;
    // Called after each sample: mouse deltas and wheel steps are per frame.
    virtual void consumed() {}
};

// Held buttons and axis values set by a script; they stay until changed.
class ScriptedInput final : public InputBackend {
public:
    void set(Action a, bool down) { held_[static_cast<int>(a)] = down; }
    void setAxis(Axis a, float v) { axes_[static_cast<int>(a)] = v; }
    void releaseAll();
    bool held(Action a) const override { return held_[static_cast<int>(a)]; }
    float axis(Axis a) const override { return axes_[static_cast<int>(a)]; }

private:
    std::array<bool, kActionCount> held_{};
    std::array<float, kAxisCount> axes_{};
};

// Keys by name ("W", "Space", "Mouse0"...) bound to actions, movement keys to the move
// axes; mouse motion and wheel accumulate until the mapper's sample takes them.
class KeyStateInput final : public InputBackend {
public:
    KeyStateInput();  // the usual bindings
    void bind(std::string key, Action a) { bindings_[std::move(key)] = a; }
    void setKey(std::string_view key, bool down);
    void addMouseDelta(float dx, float dy);
    void addScroll(float steps) { scroll_ += steps; }

    // A key pressed and let go between two samples still reads as held for one frame: a
    // quick tap on a slow frame is a press, not nothing.
    bool held(Action a) const override {
        const int i = static_cast<int>(a);
        return held_[i] > 0 || tapped_[i];
    }
    float axis(Axis a) const override;
    void consumed() override;

private:
    std::map<std::string, Action, std::less<>> bindings_;
    std::map<std::string, bool, std::less<>> down_;
    std::array<int, kActionCount> held_{};
    std::array<bool, kActionCount> tapped_{};  // went down since the last sample
    float left_ = 0, right_ = 0, back_ = 0, fwd_ = 0;
    float mouseX_ = 0, mouseY_ = 0, scroll_ = 0;
};

class InputMapper : public Component {
public:
    // The backend is the front end's; the mapper only reads it.
    void setBackend(std::shared_ptr<InputBackend> backend) { backend_ = std::move(backend); }
    InputBackend* backend() const { return backend_.get(); }

    bool held(Action a);
    bool pressed(Action a);   // went down this frame
    bool released(Action a);  // went up this frame
    float axis(Axis a);

    // Input stop: every action reads as up and every axis as 0 until switched back on.
    bool inputEnabled = true;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("inputEnabled", &T::inputEnabled);
    }

private:
    void sample();

    std::shared_ptr<InputBackend> backend_;
    std::uint64_t sampledFrame_ = ~0ull;
    std::array<bool, kActionCount> now_{};
    std::array<bool, kActionCount> before_{};
    std::array<float, kAxisCount> axes_{};
};

}  // namespace sk

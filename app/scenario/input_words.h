#pragma once
// The scenario words for the player's controls: the reader offers them, the player driver
// acts on them. One list each, so a word the reader takes is a word the driver knows.

#include <array>
#include <string_view>
#include <utility>

#include "platform/kit/input_mapper.h"

namespace sk::scenario {

inline constexpr std::array<std::pair<std::string_view, Action>, 12> kInputActions = {{
    {"fire", Action::Fire},
    {"aim", Action::Zoom},
    {"reload", Action::Reload},
    {"crouch", Action::Crouch},
    {"prone", Action::Prone},
    {"sprint", Action::Sprint},
    {"jump", Action::Jump},
    {"lean-left", Action::LeanLeft},
    {"lean-right", Action::LeanRight},
    {"camera", Action::CameraToggle},
    {"use", Action::Use},
    {"move-order", Action::MoveOrder},
}};

inline constexpr std::array<std::pair<std::string_view, Axis>, 4> kInputAxes = {{
    {"move-x", Axis::MoveX},
    {"move-z", Axis::MoveY},
    {"look-x", Axis::LookX},
    {"look-y", Axis::LookY},
}};

// The touch controls' axes the game reads, by their own names.
inline constexpr std::array<std::string_view, 1> kTouchAxes = {"Mouse Scroll Wheel"};

} // namespace sk::scenario

/*
 * Stores and looks up axis values by name; a std::string key is built only when set meets a new
 * name.
 */
#include "platform/device/touch_axes.h"

namespace sk {

void TouchAxes::set(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) axes_.emplace(std::string(name), value);
    else it->second = value;
}

float TouchAxes::get(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

} // namespace sk

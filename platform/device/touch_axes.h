#pragma once
// The touch controls' named virtual axes ("Mouse Scroll Wheel", ...). The front end (or a
// test, or the autopilot) sets them; behaviours read them by name. An axis never set
// reads 0.

#include <map>
#include <string>
#include <string_view>

#include "platform/core/world.h"

namespace sk {

class TouchAxes final : public WorldService {
public:
    explicit TouchAxes(World&) {}

    void set(std::string_view name, float value);
    float get(std::string_view name) const;
    bool has(std::string_view name) const { return axes_.find(name) != axes_.end(); }

private:
    std::map<std::string, float, std::less<>> axes_;
};

} // namespace sk

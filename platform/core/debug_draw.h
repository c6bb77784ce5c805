#pragma once
// Debug shapes: components draw through this in their onDrawDebug hook; the desktop
// program and the map picture supply an implementation, tests a recording one.

#include "platform/core/math.h"

namespace sk {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    bool operator==(const Color&) const = default;
};

class DebugDraw {
public:
    virtual ~DebugDraw() = default;
    virtual void line(vec3 from, vec3 to, Color color) = 0;
    virtual void sphere(vec3 center, float radius, Color color) = 0;
};

} // namespace sk

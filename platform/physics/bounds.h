/*
 * Keeps a min and a max corner and grows them point by point; a box whose min exceeds its max on
 * some axis counts as empty, which a default-constructed one, a single point at the origin, does
 * not.
 */
#pragma once
// An axis-aligned box in world space.

#include "platform/core/math.h"

namespace sk {

struct Bounds {
    vec3 min{0};
    vec3 max{0};

    static Bounds fromCenterExtents(vec3 center, vec3 extents) { return {center - extents, center + extents}; }
    // A box that grows from nothing: the first point added becomes the box.
    static Bounds empty() { return {vec3(kInfinity), vec3(-kInfinity)}; }

    vec3 center() const { return (min + max) * 0.5f; }
    vec3 size() const { return max - min; }
    vec3 extents() const { return (max - min) * 0.5f; }
    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }

    void encapsulate(vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void encapsulate(const Bounds& b) {
        // The inverted corners of an empty box would otherwise stretch this one to kInfinity both
        // ways.
        if (b.isEmpty()) return;
        encapsulate(b.min);
        encapsulate(b.max);
    }
    bool contains(vec3 p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    // Touching counts: spans 0 to 1 and 1 to 2 overlap on that axis.
    bool intersects(const Bounds& b) const {
        return min.x <= b.max.x && max.x >= b.min.x && min.y <= b.max.y && max.y >= b.min.y && min.z <= b.max.z &&
               max.z >= b.min.z;
    }
};

} // namespace sk

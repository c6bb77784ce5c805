#pragma once
// Keeps far-travelling play near the origin, where floats are fine: when the player is
// farther than `threshold` from it on the ground plane, every root entity shifts back by
// the player's horizontal offset. Optional on the player.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class WorldRecenter : public Component {
public:
    float threshold = 1000;
    float lastRecenterTime = -16;  // game clock of the last shift; the camera reads it
    vec3 totalShift{0};

    void recenter();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("threshold", &T::threshold);
    }

    void update() override;
};

}  // namespace sk

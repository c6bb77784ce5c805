#pragma once
// Walking bob for the camera and weapon: while the body moves on the ground a step cycle
// runs (faster when sprinting) and yields the camera-position animation (x sideways,
// y up) and the camera-angle animation (x heading, y pitch, z roll) that the camera adds.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class PlayerMotor;

class CameraWeaponAnimator : public Component {
public:
    float walkBobSpeed = 9;     // radians of the step cycle per second
    float sprintBobSpeed = 14;
    vec2 positionBob{0.03f, 0.05f};
    vec3 angleBob{0.3f, 0.4f, 0.5f};
    float fadeSpeed = 6;       // how fast the bob comes and goes
    Ref<PlayerMotor> motor;    // found in the world when unset

    // Read by the camera.
    vec3 cameraPositionAnim{0};
    vec3 cameraAngleAnim{0};

    // State.
    float phase = 0;
    float amount = 0;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("walkBobSpeed", &T::walkBobSpeed)
            .field("sprintBobSpeed", &T::sprintBobSpeed)
            .field("positionBob", &T::positionBob)
            .field("angleBob", &T::angleBob)
            .field("fadeSpeed", &T::fadeSpeed);
    }

    void start() override;
    void update() override;
};

}  // namespace sk

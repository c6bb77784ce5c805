#pragma once
// Aiming down the sights and the weapon's sway: while the player is zoomed the main
// camera's field of view narrows to zoomFov; look and strafe motion sway the weapon
// sideways and up. Also holds the bob scales and roll settings the camera reads, and
// the jump offset the camera writes each frame.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class MouseLook;
class PlayerController;
class PlayerMotor;

class IronSights : public Component {
public:
    float defaultFov = 60;
    float zoomFov = 40;
    float zoomTime = 0.2f;  // seconds from hip to sights
    float swayAmount = 0.02f;
    float swaySpeed = 6;

    // Read by the camera.
    vec2 bobPositionScale{1, 1};
    vec3 bobAngleScale{1, 1, 1};
    float sprintStrafeRoll = 0.6f;
    float walkStrafeRoll = 0.4f;
    float lookRoll = 0.01f;
    float slowMotionLookRoll = 0.01f;
    float underwaterLookRoll = 0.02f;
    float rollReturnSpeed = 4;
    float underwaterRollReturnSpeed = 2;

    // Written by the camera, read by the weapon model.
    float sideSway = 0;   // the current sideways sway
    float raiseSway = 0;
    float jumpOffset = 0;  // the landing dip

    // State.
    float zoomAmount = 0;  // 0 hip .. 1 sights

    Ref<PlayerController> player;  // found on the entity when unset
    Ref<PlayerMotor> motor;        // found on the entity when unset
    Ref<MouseLook> mouseLook;      // found in the world when unset

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("defaultFov", &T::defaultFov)
            .field("zoomFov", &T::zoomFov)
            .field("zoomTime", &T::zoomTime)
            .field("swayAmount", &T::swayAmount)
            .field("swaySpeed", &T::swaySpeed)
            .field("bobPositionScale", &T::bobPositionScale)
            .field("bobAngleScale", &T::bobAngleScale)
            .field("sprintStrafeRoll", &T::sprintStrafeRoll)
            .field("walkStrafeRoll", &T::walkStrafeRoll)
            .field("lookRoll", &T::lookRoll)
            .field("slowMotionLookRoll", &T::slowMotionLookRoll)
            .field("underwaterLookRoll", &T::underwaterLookRoll)
            .field("rollReturnSpeed", &T::rollReturnSpeed)
            .field("underwaterRollReturnSpeed", &T::underwaterRollReturnSpeed);
    }

    void start() override;
    void update() override;
};

}  // namespace sk

#pragma once
// The view's heading and pitch from the look axes, plus recoil kicks that settle back.
// It sits on the view pivot and turns it in first person; in third person (or while the
// camera orbits freely) it only keeps its angles, since the camera places the pivot then.
// Angles are degrees. Its pitch is the player's: positive looks up (the engine's Euler
// pitch, which looks down when positive, is its negative), as the camera reads it.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace sk {

class InputMapper;

class MouseLook : public Component {
public:
    float sensitivity = 2;  // degrees per unit of look axis
    float minPitch = -85;
    float maxPitch = 85;
    float recoilRecovery = 8;  // how fast recoil settles, per second
    Ref<InputMapper> input;    // found in the world when unset

    // Read and written by the camera.
    float heading = 0;
    float pitch = 0;
    float horizontalDelta = 0;  // this frame's heading change
    float verticalDelta = 0;    // this frame's pitch change
    float recoilX = 0;          // horizontal recoil, degrees
    float recoilY = 0;          // vertical recoil, degrees (positive kicks the view up)
    quat headingRotation = kIdentity;
    quat pitchRotation = kIdentity;
    quat baseRotation = kIdentity;  // the pivot's rotation when the look began
    bool thirdPerson = false;
    bool idleRotate = false;
    float movedTime = 0;  // game clock of the camera's last hand-over

    void addRecoil(float vertical, float horizontal);
    // The rotation the view gets from the angles and recoil.
    quat viewRotation() const;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("sensitivity", &T::sensitivity)
            .field("minPitch", &T::minPitch)
            .field("maxPitch", &T::maxPitch)
            .field("recoilRecovery", &T::recoilRecovery)
            .field("heading", &T::heading)
            .field("pitch", &T::pitch);
    }

    void start() override;
    void update() override;
};

}  // namespace sk

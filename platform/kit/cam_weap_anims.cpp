/*
 * Computes the walking bob from a step phase and a fade weight. The phase advances only while
 * walking, so on stopping the bob shrinks from where it was as amount falls to 0.
 */
#include "platform/kit/cam_weap_anims.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/kit/player_motor.h"

namespace sk {

void CameraWeaponAnimator::start() {
    if (!motor) motor = world().findObjectOfType<PlayerMotor>();
}

void CameraWeaponAnimator::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;
    bool walking = motor && motor->moving && motor->grounded;
    amount = moveTowards(amount, walking ? 1.0f : 0.0f, fadeSpeed * dt);
    // Wraps after two full turns, where both sin(phase) and cos(phase * 2) repeat, so the bob does
    // not jump.
    if (walking) phase = std::fmod(phase + dt * (motor->sprinting ? sprintBobSpeed : walkBobSpeed), 6.2831853f * 2);
    float s = std::sin(phase);
    float c = std::cos(phase * 2);
    // The absolute value makes the view dip twice per turn of the phase.
    cameraPositionAnim = vec3(s * positionBob.x, -std::abs(s) * positionBob.y, 0) * amount;
    cameraAngleAnim = vec3(s * angleBob.x, c * angleBob.y, s * angleBob.z) * amount;
}

}  // namespace sk

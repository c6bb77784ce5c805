/*
 * Moves zoomAmount toward hip or sights according to the player's zoomed flag, then derives both
 * the main camera's field of view and the damping of the sway from it. Missing links count as no
 * zoom or no motion.
 */
#include "platform/kit/iron_sights.h"

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"

namespace sk {

void IronSights::start() {
    if (!player) player = getComponent<PlayerController>();
    if (!motor) motor = getComponent<PlayerMotor>();
    if (!mouseLook) mouseLook = world().findObjectOfType<MouseLook>();
}

void IronSights::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;
    bool zoomed = player && player->zoomed;
    // A linear step: with zoomTime 0.2 and dt 0.02 it moves 0.1 a frame, ten frames in all. The
    // floor prevents division by zero.
    zoomAmount = moveTowards(zoomAmount, zoomed ? 1.0f : 0.0f, dt / std::max(zoomTime, 0.001f));
    if (Camera* cam = Camera::main(world())) cam->fieldOfView = lerp(defaultFov, zoomFov, zoomAmount);

    // Sights steady the weapon: sway falls off as the aim comes up.
    float steady = 1 - 0.8f * zoomAmount;
    float look = mouseLook ? mouseLook->horizontalDelta : 0.0f;
    float lift = mouseLook ? mouseLook->verticalDelta : 0.0f;
    float strafe = motor ? motor->inputX : 0.0f;
    // Clamped so a long frame lands on the goal instead of passing it.
    float k = clamp01(dt * swaySpeed);
    sideSway = lerp(sideSway, (-look * swayAmount - strafe * swayAmount) * steady, k);
    raiseSway = lerp(raiseSway, lift * swayAmount * steady, k);
}

}  // namespace sk

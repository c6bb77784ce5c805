/*
 * Moves the player's body to a destination in one step and brings the camera rig's follow state
 * along.
 */
#include "platform/kit/player_mover.h"

#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"

namespace sk {

void PlayerMover::teleport(PlayerMotor& motor, vec3 position) {
    motor.warp(position);
    if (CameraRigLink* cam = CameraRigLink::find(world())) {
        // The standing offset is used whatever the stance: a body centre at 1 puts the eye at 1.8.
        vec3 eye = position + kUp * motor.standingEyeHeight;
        cam->targetPos = eye;
        cam->tempLerpPos = eye;
        cam->camPos = eye;
        cam->movingTime = world().clock().time();
    }
}

void PlayerMover::toggleCinematic() {
    cinematic = !cinematic;
    if (CameraRigLink* cam = CameraRigLink::find(world())) cam->movingTime = world().clock().time();
}

void PlayerMover::onTriggerEnter(Collider& other) {
    if (!moveOnTrigger || !destination) return;
    PlayerMotor* motor = other.entity().getComponentInParent<PlayerMotor>();
    // Another collider of the player's rig can reach the trigger too, but only the body capsule
    // may set off the move.
    if (!motor || motor->capsule.get() != &other) return;
    teleport(*motor, destination->position());
}

}  // namespace sk

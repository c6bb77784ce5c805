/*
 * Connects a trigger volume to the player's motor and to the camera rig. On entry the motor
 * receives a reference to this zone and works out from it whether it is swimming. While a swimmer
 * is inside, the zone compares the eye with the surface every frame and passes only changes to the
 * rig. Exit and disabling withdraw both effects.
 */
#include "platform/kit/water_zone.h"

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/player_motor.h"
#include "platform/physics/collider.h"

namespace sk {

void WaterZone::start() {
    if (!volume) volume = getComponent<Collider>();
}

float WaterZone::surfaceHeight() const {
    if (Collider* c = volume.get()) return c->bounds().max.y;
    return transform().position().y;
}

PlayerMotor* WaterZone::bodyOf(Collider& other) const {
    PlayerMotor* motor = other.entity().getComponentInParent<PlayerMotor>();
    // Only the body capsule counts; a weapon or a trigger of the rig dipping in does not.
    return motor && motor->capsule.get() == &other ? motor : nullptr;
}

void WaterZone::onTriggerEnter(Collider& other) {
    if (PlayerMotor* motor = bodyOf(other)) {
        swimmer = motor;
        motor->water = this;
    }
}

void WaterZone::onTriggerExit(Collider& other) {
    PlayerMotor* motor = bodyOf(other);
    if (!motor || motor != swimmer.get()) return;
    // Where zones overlap, entering the second replaces the motor's reference, so leaving the
    // first must not clear one that now belongs to the other.
    if (motor->water.get() == this) motor->water.reset();
    swimmer.reset();
    setUnderwater(false);
}

void WaterZone::onDisable() {
    if (PlayerMotor* motor = swimmer.get(); motor && motor->water.get() == this) motor->water.reset();
    swimmer.reset();
    setUnderwater(false);
}

void WaterZone::update() {
    if (!swimmer) return;
    Camera* cam = Camera::main(world());
    float eye = cam ? cam->transform().position().y : swimmer->transform().position().y + swimmer->eyeHeight;
    setUnderwater(eye < surfaceHeight());
}

void WaterZone::setUnderwater(bool on) {
    if (on == underwaterEffects) return;
    underwaterEffects = on;
    if (CameraRigLink* cam = CameraRigLink::find(world())) cam->viewUnderwater = on;
}

}  // namespace sk

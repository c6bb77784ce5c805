// The first-person branch of the frame: the exit from third person when it is due, the
// eye placement, and the roll and bob angles on our own transform.

#include <algorithm>

#include "game/camera/camera_control.h"
#include "platform/core/world.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_motor.h"

namespace game {

using namespace sk;

void CameraControl::firstPersonBranch() {
    if (tpState) exitThirdPerson();
    placeFirstPerson();
    rollReturnSpeed();
    rollFactors();
    returnToLevel();
    deltaAmt = std::clamp(world().clock().deltaTime(), 0.0f, 1.0f) * 75.0f;
    viewAngles();
}

// Look where the shoulder camera looked, and hand the mouse look a clean slate so the
// view does not jump by whatever recoil or deltas it kept in third person.
void CameraControl::exitThirdPerson() {
    MouseLook& look = *MouseLookComponent;
    look.movedTime = world().clock().time();
    look.setEnabled(false);

    Transform& pivot = viewPivot();
    pivot.setRotation(eulerToQuat({-vertical, horizontal, 0}));
    mainCameraTransform->setRotation(pivot.rotation());

    look.setEnabled(true);
    look.heading = horizontal;
    look.pitch = vertical;
    look.horizontalDelta = 0;
    look.recoilX = 0;
    look.recoilY = 0;
    look.headingRotation = kIdentity;
    look.pitchRotation = kIdentity;
    look.baseRotation = kIdentity;

    GunSway& sway = *GunSwayComponent;
    sway.setEnabled(true);
    sway.sideOffset = 0;
    sway.raiseOffset = 0;

    tpState = false;
}

void CameraControl::placeFirstPerson() {
    viewPivot().setPosition(camPos);
    mainCameraTransform->setPosition(camPos);
    MouseLookComponent->thirdPerson = false;
}

// The view settles almost at once just after the load, so a spawn never starts tilted.
void CameraControl::rollReturnSpeed() {
    if (world().clock().timeSinceLevelLoad() < 1.0f)
        returnSpeedAmt = 32;
    else
        returnSpeedAmt = viewUnderwater ? IronsightsComponent->underwaterRollReturnSpeed
                                        : IronsightsComponent->rollReturnSpeed;
}

void CameraControl::rollFactors() {
    const IronSights& sights = *IronsightsComponent;
    const float timeScale = world().clock().timeScale();
    if (FPSWalkerComponent->sprinting) {
        rollAmt = sights.sprintStrafeRoll;
        lookRollAmt = (1.0f - timeScale) * -1000.0f * sights.slowMotionLookRoll;
        return;
    }
    rollAmt = sights.walkStrafeRoll;
    if (viewUnderwater)
        lookRollAmt = sights.underwaterLookRoll * -100.0f;
    else if (timeScale < 1.0f)
        lookRollAmt = (1.0f - timeScale) * -500.0f * sights.slowMotionLookRoll;
    else
        lookRollAmt = sights.lookRoll * -100.0f;
}

void CameraControl::returnToLevel() {
    myTransform->setLocalRotation(
        slerp(myTransform->localRotation(), kIdentity, world().clock().deltaTime() * returnSpeedAmt));
}

// Bob and animation angles are scaled by deltaAmt; roll from lean, strafe and look sway
// by the frame time and the return speed, so they balance the return to level.
void CameraControl::viewAngles() {
    const float dt = world().clock().deltaTime();
    const float r = returnSpeedAmt;
    const vec3 anim = CamWeapAnimsComponent->cameraAngleAnim;
    const vec3 bob = IronsightsComponent->bobAngleScale;
    const vec3 e = mainCameraTransform->localEulerAngles();

    const float pitch = e.x - anim.y * bob.y * deltaAmt + deltaAmt * CameraAnglesAnim.x;
    const float heading = e.y - anim.x * bob.x * deltaAmt + deltaAmt * CameraAnglesAnim.y;
    const float roll = e.z - anim.z * bob.z * deltaAmt + deltaAmt * CameraAnglesAnim.z -
                       3.0f * FPSWalkerComponent->leanAngleAmt * dt * r -
                       FPSWalkerComponent->inputX * rollAmt * dt * r -
                       IronsightsComponent->sideSway * lookRollAmt * dt * r;

    tempCamAngles = eulerToQuat({pitch, heading, roll});
    myTransform->setLocalRotation(tempCamAngles);
}

}  // namespace game

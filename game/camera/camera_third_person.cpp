// The third-person branch of the frame: entry, orbit angles, distance (switch back or
// obstacle correction and zoom), and placement in free orbit or follow mode.

#include <algorithm>

#include "game/camera/camera_control.h"
#include "platform/core/world.h"
#include "platform/device/touch_axes.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"

namespace game {

using namespace sk;

namespace {

constexpr const char* kScrollAxis = "Mouse Scroll Wheel";

}  // namespace

void CameraControl::thirdPersonBranch() {
    const Clock& c = world().clock();
    const float smoothDt = c.smoothDeltaTime();

    if (!tpState) enterThirdPerson();

    weaponObj->transform().setRotation(mainCameraTransform->rotation());
    MouseLookComponent->thirdPerson = true;

    orbitAngles();
    smoothedDistance = lerp(smoothedDistance, zoomDistance, smoothDt * 9.0f);
    targetPos2 = camPos + playerObjTransform->up() * (offsetAmt.y * 1.25f);
    // divided by the time scale so slow motion does not make the orbit sluggish
    camRotation = slerp(camRotation, eulerToQuat({-vertical, horizontal, 0}), smoothDt * 0.35f * 60.0f / c.timeScale());
    // backward along the view, and sideways against the shoulder offset
    if (smoothedDistance != 0) direction = camRotation * vec3(-offsetAmt.x / smoothedDistance, 0, -1);

    if (tpSwitching)
        switchBackDistance();
    else
        obstacleDistance();

    placeThirdPerson();

    if (!FPSWalkerComponent->moving) {
        IronsightsComponent->sideSway = 0;
        IronsightsComponent->raiseSway = 0;
    }
}

// With the defaults the camera starts 0.45 m behind the anchor (0.30 m when sprinting)
// and eases out toward 6.5 m, so the switch reads as a pull-back from the eyes.
void CameraControl::enterThirdPerson() {
    MouseLook& look = *MouseLookComponent;
    Transform& pivot = viewPivot();
    look.movedTime = world().clock().time();
    look.heading = pivot.eulerAngles().y;

    camRotation = pivot.rotation();
    currentDistance = 0;
    smoothedDistance = tpModeSwitchZoomDist - (FPSWalkerComponent->sprinting ? 0.35f : 0.2f);
    zoomDistance = maxZoom * 0.65f;

    GunSwayComponent->setEnabled(false);
    tpState = true;
}

void CameraControl::orbitAngles() {
    const MouseLook& look = *MouseLookComponent;
    vertical = ClampAngle(look.pitch + look.recoilY, verticalMin, verticalMax);
    horizontal = ClampAngle(look.heading, -360, 360);
}

// The gradual switch back: close in toward head height; once near enough the view is
// first person again from the next frame.
void CameraControl::switchBackDistance() {
    const Clock& c = world().clock();
    const float ease = c.smoothDeltaTime() * 6.0f;
    offsetAmt.x = lerp(offsetAmt.x, 0.0f, ease);
    offsetAmt.y = lerp(offsetAmt.y, fpZoomHeadHeight, ease);
    zoomDistance = tpModeSwitchZoomDist;
    currentDistance = smoothDamp(currentDistance, 0.0f, distanceVelocity, 0.075f, kInfinity, c.deltaTime());

    if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
        currentDistance = 0;
        smoothedDistance = 0;
        targetDistance = 0;
        zoomDistance = 0;
        if (PlayerBody* body = PlayerCharacterComponent.get()) body->viewSwitchTime = c.time();
        thirdPersonActive = false;
        tpSwitching = false;
    }
}

// An obstacle pulls the camera in at once; when it clears the camera eases back out.
void CameraControl::obstacleDistance() {
    const Clock& c = world().clock();
    targetDistance = AdjustLineOfSight(targetPos2, direction);
    currentDistance = std::min(targetDistance + 0.5f, smoothDamp(currentDistance, targetDistance, distanceVelocity,
                                                                 0.15f, kInfinity, c.deltaTime()));
    const float ease = c.smoothDeltaTime() * 6.0f;
    offsetAmt.x = lerp(offsetAmt.x, offset.x, ease);
    offsetAmt.y = lerp(offsetAmt.y, offset.y, ease);
    aimingZoom();
}

// Aiming pulls in to minZoom once the weapon is ready (never for a melee swing) and gives
// back the distance of before; the scroll wheel zooms only while orbiting by hand.
void CameraControl::aimingZoom() {
    if (FPSPlayerComponent->zoomed) {
        if (!zoomState) {
            zoomState = true;
            previousZoomDist = zoomDistance;
        }
        const ActiveWeapon* weapon = CurrentWeaponBehaviorComponent.get();
        const float readyTime = weapon ? weapon->readyTime : 0.0f;
        const float meleeSwingDelay = weapon ? weapon->meleeSwingDelay : 0.0f;
        if (world().clock().time() > PlayerWeaponsComponent->lastSwitchTime + readyTime && meleeSwingDelay == 0)
            zoomDistance = minZoom;
        return;
    }
    if (zoomState) {
        zoomState = false;
        zoomDistance = previousZoomDist;
    }
    if (rotating) {
        const float scroll = world().service<TouchAxes>().get(kScrollAxis);
        zoomDistance = std::clamp(zoomDistance + scroll * -5.0f, minZoom, maxZoom);
    }
}

// Free orbit when the player holds the toggle, or stands idle with nothing in hand to
// aim; otherwise follow mode turns the whole view pivot with the camera.
bool CameraControl::freeOrbitApplies() {
    if (rotating) return true;
    InputMapper& in = *InputComponent;
    const ActiveWeapon* weapon = CurrentWeaponBehaviorComponent.get();
    const bool released = !weapon || world().clock().time() >= weapon->releaseTime + 0.1f;
    return in.axis(Axis::MoveX) == 0 && in.axis(Axis::MoveY) == 0 && !in.held(Action::Fire) &&
           !in.held(Action::Grenade) && !in.pressed(Action::Melee) && released &&
           !PlayerWeaponsComponent->offhandThrowActive && !constantLooking && !FPSPlayerComponent->zoomed;
}

void CameraControl::placeThirdPerson() {
    MouseLook& look = *MouseLookComponent;
    Transform& pivot = viewPivot();
    Transform* placed;

    if (freeOrbitApplies()) {
        if (angleState) {
            pivot.setRotation(mainCameraTransform->rotation());
            angleState = false;
        }
        InputMapper& in = *InputComponent;
        if (rotating && (in.axis(Axis::MoveX) != 0 || in.axis(Axis::MoveY) != 0)) {
            rotated = true;
            idleRotating = false;
        } else {
            idleRotating = true;
        }
        look.idleRotate = true;
        mainCameraTransform->setRotation(camRotation);
        placed = mainCameraTransform.get();
    } else {
        if (!angleState) {
            if (rotated) {
                look.heading = pivot.eulerAngles().y;
                rotated = false;
            }
            mainCameraTransform->setPositionAndRotation(pivot.position(), pivot.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.idleRotate = false;
        pivot.setRotation(camRotation);
        placed = &pivot;
    }

    placed->setPosition(camPos + direction * (currentDistance + smoothedDistance) +
                        playerObjTransform->up() * offsetAmt.y);
}

}  // namespace game

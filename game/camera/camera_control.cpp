// The rig's set-up, its two small operations, the per-frame sequence and the stages that
// serve both views. The two branches live in camera_first_person.cpp and
// camera_third_person.cpp.

#include "game/camera/camera_control.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/kit/world_recenter.h"
#include "platform/media/animator.h"
#include "platform/media/legacy_animation.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace game {

using namespace sk;

float CameraControl::ClampAngle(float angle, float min, float max) {
    float a = floatRemainder(angle, 360.0f);
    if (a < min) return min;
    if (a > max) return max;
    return a;
}

// ---------------------------------------------------------------------------------------
// Set-up

namespace {

template <class C>
C* findOn(Entity* e) {
    return e ? e->getComponent<C>() : nullptr;
}

}  // namespace

void CameraControl::start() {
    Entity* parent = transform().parent() ? &transform().parent()->entity() : nullptr;
    Camera* mainCamera = Camera::main(world());

    // 1. transforms
    myTransform = &transform();
    playerObjTransform = playerObj ? &playerObj->transform() : nullptr;
    mainCameraTransform = mainCamera ? &mainCamera->transform() : nullptr;
    // 2. the player controller hands us the weapons entity
    FPSPlayerComponent = findOn<PlayerController>(playerObj.get());
    weaponObj = FPSPlayerComponent ? FPSPlayerComponent->weaponObj : Ref<Entity>();
    // 3.
    MouseLookComponent = findOn<MouseLook>(parent);
    // 4.
    GunSwayComponent = findOn<GunSway>(weaponObj.get());
    // 5.
    FPSWalkerComponent = findOn<PlayerMotor>(playerObj.get());
    IronsightsComponent = findOn<IronSights>(playerObj.get());
    // 6.
    CamWeapAnimsComponent = findOn<CameraWeaponAnimator>(parent);
    // 7.
    PlayerWeaponsComponent = findOn<WeaponInventory>(weaponObj.get());
    InputComponent = findOn<InputMapper>(playerObj.get());
    // 8. optional
    WorldRecenterComponent = findOn<WorldRecenter>(playerObj.get());
    // 9.
    AnimatorComponent = getComponent<Animator>();
    // 10.
    offsetAmt = offset;
    currentDistance = 0;
    zoomDistance = 0;

    // A rig with a missing part would fault on its first frame; keep the camera still
    // instead.
    rigComplete("lacks");
}

std::string CameraControl::missingParts() const {
    std::string missing;
    auto need = [&missing](const auto& present, const char* what) {
        if (present) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(playerObj, "playerObj");
    need(mainCameraTransform, "main camera");
    need(transform().parent(), "parent entity (mouse look, animator)");
    need(mainCameraTransform && mainCameraTransform->parent(), "view pivot (the main camera's parent)");
    need(FPSPlayerComponent, "player controller on playerObj");
    need(weaponObj, "weapons entity of the player controller");
    need(MouseLookComponent, "mouse look on the parent");
    need(GunSwayComponent, "gun sway on weaponObj");
    need(FPSWalkerComponent, "player motor on playerObj");
    need(IronsightsComponent, "iron sights on playerObj");
    need(CamWeapAnimsComponent, "camera-and-weapon animator on the parent");
    need(PlayerWeaponsComponent, "weapon inventory on weaponObj");
    need(InputComponent, "input mapper on playerObj");
    need(AnimatorComponent, "animator on the camera's entity");
    return missing;
}

bool CameraControl::rigComplete(const char* verb) {
    const std::string missing = missingParts();
    if (missing.empty()) return true;
    world().log().error("CameraControl on " + entity().path() + ": the rig " + verb + " " + missing +
                        "; the camera is switched off");
    setEnabled(false);
    return false;
}

// ---------------------------------------------------------------------------------------
// Obstacle correction

float CameraControl::AdjustLineOfSight(vec3 target, vec3 direction) {
    auto first = world().service<PhysicsWorld>().sphereCast(target, sphereSizeTpCol, direction, zoomDistance, clipMask);
    if (!first) return 0;
    const Entity& struck = first->collider->entity();
    if (struck.compareTag("Usable") || struck.compareTag("NoHitMark")) return 0;
    return first->distance - zoomDistance + rayTestPadding;
}

// ---------------------------------------------------------------------------------------
// The frame

void CameraControl::update() {
    // Scene parts can be destroyed under us (a scripted event, the player's own weapons);
    // every stage below reads them unchecked.
    if (!rigComplete("lost")) return;
    if (frameRuns()) {
        refreshCurrentWeapon();
        if (allowThirdPerson) cameraToggle();
        scopedWeaponRule();
        animationReset();
        followTarget();
        followSmoothing();
        eyeHeight();
        stanceHeight();
        cameraAnchor();
        if (thirdPersonActive)
            thirdPersonBranch();
        else
            firstPersonBranch();
    }
    landingStage();
}

// Guard: a paused or empty frame moves nothing but the landing stage.
bool CameraControl::frameRuns() const {
    const Clock& c = world().clock();
    return c.timeScale() > 0 && c.deltaTime() > 0 && c.smoothDeltaTime() > 0 && c.time() > 0;
}

void CameraControl::refreshCurrentWeapon() {
    CurrentWeaponBehaviorComponent = PlayerWeaponsComponent->current();
}

// Camera toggle: a press in first person switches at once; a tap in third person starts
// the gradual switch back; holding past 0.2 s orbits.
void CameraControl::cameraToggle() {
    InputMapper& in = *InputComponent;
    const float now = world().clock().time();
    const float dt = world().clock().deltaTime();

    if (in.pressed(Action::CameraToggle)) {
        tpPressTime = now;
        tpPressState = false;
        if (!thirdPersonActive) {
            thirdPersonActive = true;
            tpPressState = true;
        }
    }
    if (in.held(Action::CameraToggle)) {
        if (now > tpPressTime + 0.2f && !FPSPlayerComponent->zoomed) rotating = true;
        return;
    }
    if (now < tpPressTime + 30.0f * dt && !tpPressState) {
        if (!thirdPersonActive)
            thirdPersonActive = true;
        else if (allowFirstPerson && !tpSwitching)
            tpSwitching = true;
    }
    rotating = false;
    if (idleRotating) rotated = false;
    tpPressState = true;
}

// Scoped weapons aim in first person even from third person, and hand back on release.
void CameraControl::scopedWeaponRule() {
    const ActiveWeapon* weapon = CurrentWeaponBehaviorComponent.get();
    if (!weapon || !weapon->scopedAim) {
        tpScopeState = false;
        return;
    }
    const bool zoomed = FPSPlayerComponent->zoomed;
    const float now = world().clock().time();
    if (zoomed && thirdPersonActive && now > PlayerWeaponsComponent->lastSwitchTime + weapon->readyTime) {
        tpScopeState = true;
        thirdPersonActive = false;
    }
    if (tpScopeState && !zoomed) {
        thirdPersonActive = true;
        tpScopeState = false;
    }
}

// The camera-angle offsets come from our own state machine's clips; once its current
// state has played through they are spent.
void CameraControl::animationReset() {
    if (AnimatorComponent->currentStateInfo(0).normalizedTime > 0.99f) CameraAnglesAnim = vec3(0);
}

void CameraControl::followTarget() {
    targetPos = playerObjTransform->position();
    if (!thirdPersonActive) targetPos += playerObjTransform->right() * FPSWalkerComponent->leanAmt;
}

void CameraControl::followSmoothing() {
    const Clock& c = world().clock();
    const float now = c.time();
    float smoothTime;
    const WorldRecenter* recentre = WorldRecenterComponent.get();
    if (recentre && now < recentre->lastRecenterTime + 0.1f * c.timeScale()) {
        // the world just shifted under us: jump with it rather than glide across
        tempLerpPos = playerObjTransform->position();
        smoothTime = lerpSpeedAmt;
    } else if (now < movingTime + 0.75f) {
        lerpSpeedAmt = 0;
        smoothTime = 0;
    } else {
        lerpSpeedAmt = moveTowards(lerpSpeedAmt, playerInUsualPlace() ? camSmoothSpeed : 0.01f, c.deltaTime());
        smoothTime = lerpSpeedAmt;
    }
    tempLerpPos = smoothDamp(tempLerpPos, targetPos, dampVel, smoothTime, kInfinity, c.smoothDeltaTime());
}

// On a lift or moving platform the motor parents the player elsewhere; the camera must
// then track tightly or it lags behind the ride.
bool CameraControl::playerInUsualPlace() const {
    const Transform* parent = playerObjTransform->parent();
    if (FPSPlayerComponent->detachOnStart) return parent == nullptr;
    return parent == FPSWalkerComponent->rootTransform();
}

void CameraControl::eyeHeight() {
    const PlayerMotor& motor = *FPSWalkerComponent;
    dampOrg = smoothDamp(dampOrg, motor.eyeHeight, dampVelocity, motor.eyeHeightSmoothTime, kInfinity,
                         world().clock().smoothDeltaTime());
}

void CameraControl::stanceHeight() {
    const PlayerMotor& motor = *FPSWalkerComponent;
    if (motor.crouched && motor.moving)
        stancePos = offsetAmt.y * 0.5f;
    else if (motor.prone)
        stancePos = offsetAmt.y * -0.7f;
    else if (motor.swimming && FPSPlayerComponent->zoomed)
        stancePos = offsetAmt.y * -0.3f;
    else
        stancePos = 0;
    stancePosAmt = lerp(stancePosAmt, stancePos, world().clock().deltaTime() * 4.0f);
}

void CameraControl::cameraAnchor() {
    if (thirdPersonActive) {
        camPos = tempLerpPos + playerObjTransform->up() * stancePosAmt;
        return;
    }
    const CameraWeaponAnimator& anims = *CamWeapAnimsComponent;
    const IronSights& sights = *IronsightsComponent;
    camPos = tempLerpPos + playerObjTransform->right() * (anims.cameraPositionAnim.x * sights.bobPositionScale.x);
    // eye height goes on the world vertical, not the player's up, so a tilted body keeps
    // its eyes level
    camPos.y += dampOrg + anims.cameraPositionAnim.y * sights.bobPositionScale.y;
}

// Landing dip: handed to the iron sights as their jump offset, also in paused frames.
void CameraControl::landingStage() {
    const Clock& c = world().clock();
    const float now = c.time();
    const PlayerMotor& motor = *FPSWalkerComponent;

    if (motor.fallDistance < 1.25f && !motor.jumping) {
        if (!landState) {
            landStartTime = now;
            landState = true;
        }
    } else if (landState && now > landStartTime + landTime) {
        landState = false;
    }

    if (now < landStartTime + landTime) {
        const float step = landAmt * std::min(c.deltaTime(), 0.1f);
        if (now > landStartTime + landTime * 0.5f)
            landValue += step;
        else
            landValue -= step;
    } else {
        landValue = 0;
    }

    gunDown = landValue * (FPSPlayerComponent->zoomed ? 0.1f : 0.3f);
    IronsightsComponent->jumpOffset = now > movingTime + 0.75f ? gunDown : 0.0f;
}

Transform& CameraControl::viewPivot() const {
    return *mainCameraTransform->parent();
}

}  // namespace game

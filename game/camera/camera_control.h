#pragma once
// CameraControl: the player's camera rig. It follows the player with smoothing and shows
// either the eye view (bob, roll, lean, landing dip) or a shoulder camera that orbits,
// zooms and keeps clear of walls. One per player, on the main camera of the rig.
//
// The fields the kit reads and writes (thirdPersonActive, rotating, zoomDistance...) are
// inherited from sk::CameraRigLink, which says which and why. Below, what the scene sets
// comes first and the rig's own state is private; describe() lists every field in the
// rig's own order, the order of its data.
//
// Transforms the rig works on: the main camera, its parent (the view pivot), our own
// transform (first-person roll and bob angles) and the player's (the anchor).

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/raycast_hit.h"
#include "platform/physics/raycast_hit_codec.h"

namespace sk {
class ActiveWeapon;
class Animator;
class CameraWeaponAnimator;
class GunSway;
class InputMapper;
class IronSights;
class LegacyAnimation;
class MouseLook;
class PlayerController;
class PlayerMotor;
class WeaponInventory;
class WorldRecenter;
}  // namespace sk

namespace game {

struct CameraControlAccess;  // tests reach the private state through this

class CameraControl : public sk::CameraRigLink {
public:
    // Parts of the rig the scene links.
    sk::Ref<sk::Entity> gun;  // the weapon inventory reads it when it starts
    sk::Ref<sk::Entity> playerObj;
    sk::Ref<sk::Entity> weaponObj;  // taken from the player controller at set-up
    sk::Ref<sk::PlayerMotor> FPSWalkerComponent;
    sk::Ref<sk::MouseLook> MouseLookComponent;
    sk::Ref<sk::PlayerController> FPSPlayerComponent;
    sk::Ref<sk::GunSway> GunSwayComponent;
    sk::Ref<sk::CameraWeaponAnimator> CamWeapAnimsComponent;
    sk::Ref<sk::Transform> mainCameraTransform;

    // Following the player and the eye view.
    sk::vec3 bobAngles{0};
    float dampOriginX = 0;
    float dampOriginY = 0;
    bool allowThirdPerson = true;
    bool allowFirstPerson = true;
    float camSmoothSpeed = 0.075f;
    float fpZoomHeadHeight = 1.27f;

    // The shoulder camera.
    float horizontalRotateSpeed = 5;
    float verticalRotateSpeed = 5;
    sk::vec2 offset{0};
    float minZoom = 1.45f;
    float maxZoom = 10;
    float verticalMin = -25;
    float verticalMax = 85;
    float sphereSizeTpCol = 0.3f;
    float rayTestPadding = -0.5f;
    float tpModeSwitchZoomDist = 0.65f;
    sk::LayerMask clipMask;

    // The remainder of angle / 360 with the sign of angle, then clamped. No wrap into
    // [-180, 180]: 350 against [-25, 85] gives 85.
    static float ClampAngle(float angle, float min, float max);

    // Set-up: finds every part of the rig. The scene must supply all but the world
    // recentre and the player body; a rig that lacks one is logged and switched off.
    void start() override;
    // One frame of the rig, stage by stage. A required part destroyed mid-scene switches
    // the camera off the same way, before anything reads it.
    void update() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t);

private:
    friend struct CameraControlAccess;

    // Parts the rig finds at set-up.
    sk::Ref<sk::Transform> myTransform;
    sk::Ref<sk::Transform> playerObjTransform;
    sk::Ref<sk::IronSights> IronsightsComponent;
    sk::Ref<sk::WorldRecenter> WorldRecenterComponent;  // optional
    sk::Ref<sk::InputMapper> InputComponent;
    sk::Ref<sk::LegacyAnimation> AnimationComponent;
    sk::Ref<sk::Animator> AnimatorComponent;
    sk::Ref<sk::WeaponInventory> PlayerWeaponsComponent;
    sk::Ref<sk::ActiveWeapon> CurrentWeaponBehaviorComponent;  // refreshed every frame

    // Following, the eye view's roll and bob, the landing dip and stance.
    sk::quat tempCamAngles{0, 0, 0, 0};
    float deltaAmt = 0;
    float returnSpeedAmt = 4;
    bool landState = false;
    float landStartTime = 0;
    float landTime = 0.35f;
    float landAmt = 1;
    float landValue = 0;
    float gunDown = 0;
    sk::vec3 dampVel{0};
    sk::vec3 targetPos2{0};
    float rollAmt = 0;
    float lookRollAmt = 0;
    float dampVelocity = 0;
    float dampOrg = 0;
    float stancePos = 0;
    float stancePosAmt = 0;

    // The shoulder camera's orbit, zoom and wall clearance.
    sk::vec2 offsetAmt{0};
    float vertical = 0;
    float horizontal = 0;
    bool angleState = false;
    bool tpState = false;
    bool tpPressState = true;
    bool idleRotating = false;
    bool rotated = false;
    float previousZoomDist = 0;
    bool zoomState = false;
    float smoothedDistance = 0;
    float targetDistance = 0;
    sk::RaycastHit hit;
    sk::vec3 direction{0};
    sk::quat camRotation{0, 0, 0, 0};
    bool tpSwitching = false;
    bool tpScopeState = false;
    float distanceVelocity = 0;

    // Obstacle correction for the shoulder camera: 0 when nothing that counts is hit,
    // else at most rayTestPadding.
    float AdjustLineOfSight(sk::vec3 target, sk::vec3 direction);

    // The required parts that are not there, by name; empty when the rig is whole.
    std::string missingParts() const;
    // Logs what is missing with our path and switches the camera off; false then.
    bool rigComplete(const char* verb);

    // The stages of update(), in their order.
    bool frameRuns() const;
    bool playerInUsualPlace() const;
    void refreshCurrentWeapon();
    void cameraToggle();
    void scopedWeaponRule();
    void animationReset();
    void followTarget();
    void followSmoothing();
    void eyeHeight();
    void stanceHeight();
    void cameraAnchor();
    void firstPersonBranch();
    void thirdPersonBranch();
    void landingStage();

    // First-person branch.
    void exitThirdPerson();
    void placeFirstPerson();
    void rollReturnSpeed();
    void rollFactors();
    void returnToLevel();
    void viewAngles();

    // Third-person branch.
    void enterThirdPerson();
    void orbitAngles();
    void switchBackDistance();
    void obstacleDistance();
    void aimingZoom();
    void placeThirdPerson();
    bool freeOrbitApplies();

    sk::Transform& viewPivot() const;
};

template <class T>
void CameraControl::describe(sk::FieldTable<T>& t) {
    t.field("gun", &T::gun)
        .field("playerObj", &T::playerObj)
        .field("weaponObj", &T::weaponObj)
        .field("myTransform", &T::myTransform)
        .field("FPSWalkerComponent", &T::FPSWalkerComponent)
        .field("IronsightsComponent", &T::IronsightsComponent)
        .field("MouseLookComponent", &T::MouseLookComponent)
        .field("WorldRecenterComponent", &T::WorldRecenterComponent)
        .field("FPSPlayerComponent", &T::FPSPlayerComponent)
        .field("InputComponent", &T::InputComponent)
        .field("GunSwayComponent", &T::GunSwayComponent)
        .field("CamWeapAnimsComponent", &T::CamWeapAnimsComponent)
        .field("AnimationComponent", &T::AnimationComponent)
        .field("AnimatorComponent", &T::AnimatorComponent)
        .field("PlayerWeaponsComponent", &T::PlayerWeaponsComponent)
        .field("CurrentWeaponBehaviorComponent", &T::CurrentWeaponBehaviorComponent)
        .field("PlayerCharacterObj", &T::PlayerCharacterObj)
        .field("PlayerCharacterComponent", &T::PlayerCharacterComponent)
        .field("constantLooking", &T::constantLooking)
        .field("CameraAnglesAnim", &T::CameraAnglesAnim)
        .field("bobAngles", &T::bobAngles)
        .field("tempCamAngles", &T::tempCamAngles)
        .field("deltaAmt", &T::deltaAmt)
        .field("returnSpeedAmt", &T::returnSpeedAmt)
        .field("landState", &T::landState)
        .field("landStartTime", &T::landStartTime)
        .field("landTime", &T::landTime)
        .field("landAmt", &T::landAmt)
        .field("landValue", &T::landValue)
        .field("gunDown", &T::gunDown)
        .field("dampOriginX", &T::dampOriginX)
        .field("dampOriginY", &T::dampOriginY)
        .field("allowThirdPerson", &T::allowThirdPerson)
        .field("allowFirstPerson", &T::allowFirstPerson)
        .field("thirdPersonActive", &T::thirdPersonActive)
        .field("dampVel", &T::dampVel)
        .field("camSmoothSpeed", &T::camSmoothSpeed)
        .field("lerpSpeedAmt", &T::lerpSpeedAmt)
        .field("playerObjTransform", &T::playerObjTransform)
        .field("mainCameraTransform", &T::mainCameraTransform)
        .field("movingTime", &T::movingTime)
        .field("targetPos", &T::targetPos)
        .field("targetPos2", &T::targetPos2)
        .field("camPos", &T::camPos)
        .field("tempLerpPos", &T::tempLerpPos)
        .field("rollAmt", &T::rollAmt)
        .field("lookRollAmt", &T::lookRollAmt)
        .field("horizontalRotateSpeed", &T::horizontalRotateSpeed)
        .field("verticalRotateSpeed", &T::verticalRotateSpeed)
        .field("offset", &T::offset)
        .field("offsetAmt", &T::offsetAmt)
        .field("minZoom", &T::minZoom)
        .field("maxZoom", &T::maxZoom)
        .field("vertical", &T::vertical)
        .field("horizontal", &T::horizontal)
        .field("verticalMin", &T::verticalMin)
        .field("verticalMax", &T::verticalMax)
        .field("angleState", &T::angleState)
        .field("tpState", &T::tpState)
        .field("tpPressTime", &T::tpPressTime)
        .field("tpPressState", &T::tpPressState)
        .field("rotating", &T::rotating)
        .field("idleRotating", &T::idleRotating)
        .field("rotated", &T::rotated)
        .field("zoomDistance", &T::zoomDistance)
        .field("previousZoomDist", &T::previousZoomDist)
        .field("zoomState", &T::zoomState)
        .field("sphereSizeTpCol", &T::sphereSizeTpCol)
        .field("rayTestPadding", &T::rayTestPadding)
        .field("smoothedDistance", &T::smoothedDistance)
        .field("targetDistance", &T::targetDistance)
        .field("currentDistance", &T::currentDistance)
        .field("hit", &T::hit)
        .field("direction", &T::direction)
        .field("camRotation", &T::camRotation)
        .field("tpSwitching", &T::tpSwitching)
        .field("tpScopeState", &T::tpScopeState)
        .field("fpZoomHeadHeight", &T::fpZoomHeadHeight)
        .field("tpModeSwitchZoomDist", &T::tpModeSwitchZoomDist)
        .field("distanceVelocity", &T::distanceVelocity)
        .field("dampVelocity", &T::dampVelocity)
        .field("dampOrg", &T::dampOrg)
        .field("stancePos", &T::stancePos)
        .field("stancePosAmt", &T::stancePosAmt)
        .field("viewUnderwater", &T::viewUnderwater)
        .field("clipMask", &T::clipMask);
}

}  // namespace game

// The benchmarks still name the rig unqualified; they move to game::CameraControl with
// their fixture.
using CameraControl = game::CameraControl;

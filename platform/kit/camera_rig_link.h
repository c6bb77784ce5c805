#pragma once
// The player camera's side of its contract with the kit. The game's camera component
// derives from this, so the fields keep the names the camera's own data uses; the kit's
// player body, weapon inventory, active weapon, player controller, player motor, player
// mover and water zone read and write them here. Found on the main camera's entity.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace sk {

class PlayerBody;
class World;

class CameraRigLink : public Component {
public:
    bool thirdPersonActive = false;
    bool rotating = false;         // the player orbits the third-person camera
    bool constantLooking = false;  // written by the player body
    float zoomDistance = 0;
    float currentDistance = 0;
    float lerpSpeedAmt = 0;
    float tpPressTime = 0;
    float movingTime = 0;  // game clock of the player mover's last teleport or cut
    vec3 CameraAnglesAnim{0};
    vec3 targetPos{1};
    vec3 tempLerpPos{1};
    vec3 camPos{0};
    bool viewUnderwater = false;
    Ref<Entity> PlayerCharacterObj;
    Ref<PlayerBody> PlayerCharacterComponent;

    // The rig on the main camera, if the scene has one.
    static CameraRigLink* find(const World& world);
};

}  // namespace sk

#pragma once
// The camera contract: the player camera's side of what the kit needs. The game's camera
// component derives from it, so these fields keep the names the camera's own data uses
// (PascalCase ones included); the kit cannot see the game, and this is the one place that
// says which of the camera's fields it holds and why. Found on the main camera's entity.
//
//   view        thirdPersonActive .. tpPressTime  the player body, controller and motor
//                                                 switch and read the shoulder view
//   weapon      rotating, CameraAnglesAnim        the inventory and active weapon hold fire
//                                                 while the view orbits, and kick the view
//   teleport    movingTime .. camPos              the player mover places the rig at a cut
//   water       viewUnderwater                    the water zone's underwater view
//   body        PlayerCharacterObj, ...Component  the player body's model
//
// Everything else of the rig is the game's alone.

#include "platform/core/component.h"
#include "platform/core/math.h"

namespace sk {

class PlayerBody;
class World;

class CameraRigLink : public Component {
public:
    // View.
    bool thirdPersonActive = false;
    bool constantLooking = false;  // written by the player body
    float zoomDistance = 0;
    float currentDistance = 0;
    float lerpSpeedAmt = 0;
    float tpPressTime = 0;

    // Weapon.
    bool rotating = false;  // the player orbits the third-person camera
    vec3 CameraAnglesAnim{0};

    // Teleport.
    float movingTime = 0;  // game clock of the player mover's last teleport or cut
    vec3 targetPos{1};
    vec3 tempLerpPos{1};
    vec3 camPos{0};

    // Water.
    bool viewUnderwater = false;

    // Body.
    Ref<Entity> PlayerCharacterObj;
    Ref<PlayerBody> PlayerCharacterComponent;

    // The rig on the main camera, if the scene has one.
    static CameraRigLink* find(const World& world);
};

}  // namespace sk

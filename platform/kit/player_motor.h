#pragma once
// The player's body: a kinematic capsule that walks, sprints, crouches, lies prone, jumps,
// falls, swims in water zones and leans around cover, driven by the input mapper and
// turned by the mouse look's heading. It slides along what it touches through the physics
// world's capsule sweeps, which leave out pairs the soldiers switched off.
//
// The player's position is the centre of the body capsule; eye heights are offsets above
// it. Standing on a collider with a rigid body (a lift, a moving platform) parents the
// player's entity to that body; leaving it puts the entity back under its root.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/physics/colliders.h"
#include "platform/physics/layer_mask.h"

namespace sk {

class InputMapper;
class MouseLook;
class PhysicsWorld;
class WaterZone;

enum class Stance { Standing, Crouched, Prone };

class PlayerMotor : public Component {
public:
    // Speeds in units per second.
    float walkSpeed = 4;
    float sprintSpeed = 7;
    float crouchSpeed = 2;
    float proneSpeed = 1;
    float swimSpeed = 3;
    float jumpSpeed = 5;
    float gravity = 20;
    float slopeLimit = 50;  // degrees; steeper ground is a wall

    // Capsule heights and eye heights (above the player's position) per stance.
    float standingHeight = 2;
    float crouchHeight = 1.4f;
    float proneHeight = 0.6f;
    float standingEyeHeight = 0.8f;
    float crouchEyeHeight = 0.3f;
    float proneEyeHeight = 0.1f;
    float eyeHeightSmoothTime = 0.15f;  // the camera eases eye height changes over this

    // Leaning.
    float leanDistance = 0.6f;  // sideways reach of the lean point
    float leanAngle = 12;       // degrees of roll at full lean
    float leanSpeed = 5;        // lean amounts per second

    LayerMask clipMask = kDefaultRaycastLayers;

    Ref<CapsuleCollider> capsule;  // the body capsule; found on the entity when unset
    Ref<Transform> leanObj;        // the lean point, a child the lean moves sideways
    Ref<Entity> rootObj;           // where the player's entity sits when not on a platform
    Ref<InputMapper> input;        // found on the entity when unset
    Ref<MouseLook> mouseLook;      // found in the world when unset

    // State the camera, the soldiers and the registry read.
    Stance stance = Stance::Standing;
    bool crouched = false;
    bool prone = false;
    bool sprinting = false;
    bool moving = false;
    bool swimming = false;
    bool jumping = false;
    bool grounded = false;
    float inputX = 0;         // sideways movement input, -1..1
    float inputY = 0;         // forward movement input, -1..1
    float eyeHeight = 0.8f;   // target eye height for the current stance
    float fallDistance = 0;   // how far the body has dropped since it left the ground
    float dropTime = -16;     // game clock when the player last dropped a carried object
    float leanAmt = 0;        // signed sideways lean distance (right positive)
    float leanAngleAmt = 0;   // signed lean roll in degrees
    vec3 velocity{0};
    Ref<WaterZone> water;     // the water zone the body is in

    float capsuleHeight() const;
    Transform* rootTransform() const { return rootObj ? &rootObj->transform() : nullptr; }
    bool canMove() const { return moveEnabled; }
    // Input stop (the player's death): the body settles and ignores input.
    bool moveEnabled = true;

    // Places the body at once (teleports, spawns) and clears its motion.
    void warp(vec3 position);
    // A carried object was dropped: soldiers are deaf to the player for a moment.
    void noteDrop();

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("walkSpeed", &T::walkSpeed)
            .field("sprintSpeed", &T::sprintSpeed)
            .field("crouchSpeed", &T::crouchSpeed)
            .field("proneSpeed", &T::proneSpeed)
            .field("swimSpeed", &T::swimSpeed)
            .field("jumpSpeed", &T::jumpSpeed)
            .field("gravity", &T::gravity)
            .field("slopeLimit", &T::slopeLimit)
            .field("clipMask", &T::clipMask)
            .field("standingHeight", &T::standingHeight)
            .field("crouchHeight", &T::crouchHeight)
            .field("proneHeight", &T::proneHeight)
            .field("standingEyeHeight", &T::standingEyeHeight)
            .field("crouchEyeHeight", &T::crouchEyeHeight)
            .field("proneEyeHeight", &T::proneEyeHeight)
            .field("eyeHeightSmoothTime", &T::eyeHeightSmoothTime)
            .field("leanDistance", &T::leanDistance)
            .field("leanAngle", &T::leanAngle)
            .field("leanSpeed", &T::leanSpeed)
            .field("capsule", &T::capsule)
            .field("leanObj", &T::leanObj)
            .field("rootObj", &T::rootObj);
    }

    void onEnable() override;
    void update() override;

private:
    void readInput(float dt);
    void changeStance(Stance wanted);
    void face();
    void moveBody(float dt);
    vec3 slide(vec3 delta);
    void probeGround();
    void followPlatform(Collider* ground);
    void lean(float dt);

    PhysicsWorld& physics() const;
    float swimDepthOf() const;
    CapsuleCollider::Segment segmentAt(vec3 position, float height) const;

    bool jumpWanted_ = false;
    int leanInput_ = 0;
    float airStartY_ = 0;
};

}  // namespace sk

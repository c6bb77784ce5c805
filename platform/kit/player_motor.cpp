/*
 * Moves the player's capsule once per frame: read input, turn to the mouse look's heading, move by
 * capsule sweeps, then lean. The order matters, because input settles the stance, swimming and
 * sprinting that choose the speed, and the heading gives the directions of movement. A short
 * downward probe after the move decides whether the body is grounded, so jumping, sprinting and
 * gravity work from the previous frame's answer. The same probe picks the entity's parent, either
 * a platform's rigid body or the root.
 */
#include "platform/kit/player_motor.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/water_zone.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace sk {

namespace {
constexpr float kSkin = 0.01f;        // gap kept between the body and what it touches
constexpr float kGroundProbe = 0.06f; // how far below the feet still counts as standing
}  // namespace

PhysicsWorld& PlayerMotor::physics() const { return world().service<PhysicsWorld>(); }

float PlayerMotor::capsuleHeight() const {
    if (CapsuleCollider* c = capsule.get()) return c->height * transform().lossyScale().y;
    return standingHeight;
}

void PlayerMotor::onEnable() {
    if (!capsule) capsule = getComponent<CapsuleCollider>();
    if (!input) input = getComponent<InputMapper>();
    if (!rootObj && transform().parent()) rootObj = &transform().parent()->entity();
    airStartY_ = transform().position().y;
    eyeHeight = standingEyeHeight;
}

// Restarts the fall measure as well as the motion. Otherwise a warp from height 50 to an airborne
// spot at height 0 would count as a fall of 50.
void PlayerMotor::warp(vec3 position) {
    transform().setPosition(position);
    velocity = vec3(0);
    fallDistance = 0;
    airStartY_ = position.y;
}

void PlayerMotor::noteDrop() { dropTime = world().clock().time(); }

// Describes the capsule as if the body were at the given position and height, without moving the
// real one; the collider's radius and its offset from the entity are kept. Half is the distance
// from the centre to each end sphere's centre: height 2 with radius 0.4 gives 0.6, while height
// 0.6 would give -0.1 and is clamped to 0, a plain sphere.
CapsuleCollider::Segment PlayerMotor::segmentAt(vec3 position, float height) const {
    CapsuleCollider::Segment seg;
    float radius = 0.4f;
    vec3 centre = position;
    if (CapsuleCollider* c = capsule.get()) {
        seg = c->worldSegment();
        radius = seg.radius;
        centre = c->worldPosition() + (position - transform().position());
    }
    float half = std::max(0.0f, height * 0.5f - radius);
    seg.bottom = centre - kUp * half;
    seg.top = centre + kUp * half;
    seg.radius = radius;
    return seg;
}

void PlayerMotor::update() {
    float dt = world().clock().deltaTime();
    // A stopped clock skips the whole step, which also protects the division by dt in moveBody.
    if (dt <= 0) return;
    if (!mouseLook) mouseLook = world().findObjectOfType<MouseLook>();
    readInput(dt);
    face();
    moveBody(dt);
    lean(dt);
}

void PlayerMotor::readInput(float) {
    // When movement is disabled the inputs read as zero but the frame carries on, so a dead player
    // in mid-air still falls and lands.
    bool live = moveEnabled && input;
    inputX = live ? std::clamp(input->axis(Axis::MoveX), -1.0f, 1.0f) : 0.0f;
    inputY = live ? std::clamp(input->axis(Axis::MoveY), -1.0f, 1.0f) : 0.0f;
    jumpWanted_ = live && input->pressed(Action::Jump);
    leanInput_ = live ? int(input->held(Action::LeanRight)) - int(input->held(Action::LeanLeft)) : 0;

    swimming = water && transform().position().y < water->surfaceHeight() - swimDepthOf();
    if (swimming) {
        changeStance(Stance::Standing);
    } else if (live && input->pressed(Action::Crouch)) {
        changeStance(stance == Stance::Crouched ? Stance::Standing : Stance::Crouched);
    } else if (live && input->pressed(Action::Prone)) {
        changeStance(stance == Stance::Prone ? Stance::Standing : Stance::Prone);
    } else if (live && jumpWanted_ && stance != Stance::Standing) {
        changeStance(Stance::Standing);  // jump gets up first
        // The press is spent on getting up, even when there was no room to rise, so it does not
        // also launch a jump this frame.
        jumpWanted_ = false;
    }
    sprinting = live && input->held(Action::Sprint) && inputY > 0 && stance == Stance::Standing && grounded && !swimming;
}

float PlayerMotor::swimDepthOf() const { return water ? water->swimDepth : 0.0f; }

// Going from standing at 2 to crouched at 1.4 lowers the centre by 0.3. Rising can be refused for
// lack of room, leaving the stance and every related field untouched, so callers must not assume
// the wanted stance was reached. Shrinking needs no such test.
void PlayerMotor::changeStance(Stance wanted) {
    if (wanted == stance) return;
    float height = wanted == Stance::Standing ? standingHeight : wanted == Stance::Crouched ? crouchHeight : proneHeight;
    float oldHeight = capsuleHeight();
    // Keep the feet where they are: the centre moves by half the change in height.
    vec3 centre = transform().position() + kUp * ((height - oldHeight) * 0.5f);
    if (height > oldHeight && capsule) {
        // A hair smaller and higher than the body, so the floor it stands on is no obstacle.
        CapsuleCollider::Segment seg = segmentAt(centre + kUp * (2 * kSkin), height);
        seg.radius -= kSkin;
        if (!physics().overlapCapsule(seg, capsule.get(), clipMask).empty()) return;  // no room to rise
    }
    stance = wanted;
    crouched = stance == Stance::Crouched;
    prone = stance == Stance::Prone;
    // The collider keeps its height in local units, the inverse of capsuleHeight: a world height
    // of 1.4 at a vertical scale of 2 is stored as 0.7.
    if (CapsuleCollider* c = capsule.get()) c->height = height / std::max(transform().lossyScale().y, 1e-4f);
    transform().setPosition(centre);
    // Without this, the centre's own shift during a crouch in the air would be counted as falling.
    airStartY_ = centre.y;
    eyeHeight = stance == Stance::Standing ? standingEyeHeight : crouched ? crouchEyeHeight : proneEyeHeight;
}

void PlayerMotor::face() {
    if (!mouseLook) return;
    transform().setRotation(eulerToQuat({0, mouseLook->heading, 0}));
}

void PlayerMotor::moveBody(float dt) {
    vec3 fwd = transform().forward();
    fwd.y = 0;
    fwd = glm::length(fwd) > 1e-5f ? glm::normalize(fwd) : kForward;
    vec3 right = glm::cross(kUp, fwd);
    vec3 wish = right * inputX + fwd * inputY;
    // Full diagonal input has length 1.41 and is cut to 1, so running diagonally is no faster.
    // Partial stick input keeps its shorter length and gives a slower walk.
    if (glm::length(wish) > 1) wish = glm::normalize(wish);

    float speed = swimming ? swimSpeed
                  : sprinting ? sprintSpeed
                  : crouched  ? crouchSpeed
                  : prone     ? proneSpeed
                              : walkSpeed;
    vec3 horizontal = wish * speed;
    moving = glm::length(horizontal) > 0.1f;

    if (swimming) {
        bool up = moveEnabled && input && input->held(Action::Jump);
        velocity = horizontal + kUp * (up ? swimSpeed : -0.5f);
        jumping = false;
    } else {
        velocity.x = horizontal.x;
        velocity.z = horizontal.z;
        if (grounded && jumpWanted_) {
            velocity.y = jumpSpeed;
            jumping = true;
            grounded = false;
        } else if (grounded) {
            // Dividing by dt makes this frame's downward step exactly 0.06 at any frame rate, the
            // reach of the ground probe. At 60 frames per second that is a speed of 3.6, which is
            // cleared after the slide so that walking off a ledge starts the fall from rest.
            velocity.y = -kGroundProbe / dt;  // hug the ground down slopes and steps
        } else {
            velocity.y -= gravity * dt;
        }
    }

    vec3 to = slide(velocity * dt);
    transform().setPosition(to);
    if (grounded && velocity.y < 0) velocity.y = 0;
    probeGround();

    if (grounded || swimming) {
        fallDistance = 0;
        airStartY_ = to.y;
        if (velocity.y <= 0) jumping = false;
    } else {
        // Keeps the highest point since leaving the ground, so a fall counts from the peak of a
        // jump: having risen to 1.6 and now at 0.5, the body has fallen 1.1.
        airStartY_ = std::max(airStartY_, to.y);
        fallDistance = airStartY_ - to.y;
    }
}

// Each pass advances to just short of the contact, then removes the part of the remaining move
// that points into the surface. A remainder of (0.5, 0, 0.5) against a wall with normal (-1, 0, 0)
// becomes (0, 0, 0.5). Four passes handle corners, and whatever is left after them is dropped.
vec3 PlayerMotor::slide(vec3 delta) {
    vec3 pos = transform().position();
    if (!capsule) return pos + delta;
    float height = capsuleHeight();
    for (int i = 0; i < 4; ++i) {
        float len = glm::length(delta);
        if (len < 1e-6f) break;
        vec3 dir = delta / len;
        auto hit = physics().sweepCapsule(segmentAt(pos, height), dir, len + kSkin, capsule.get(), clipMask);
        if (!hit) {
            pos += delta;
            break;
        }
        float travel = std::max(0.0f, hit->distance - kSkin);
        pos += dir * travel;
        delta = dir * (len - travel);
        delta -= hit->normal * glm::dot(delta, hit->normal);  // slide along what stopped us
    }
    return pos;
}

void PlayerMotor::probeGround() {
    grounded = false;
    if (!capsule || swimming) {
        followPlatform(nullptr);
        return;
    }
    auto hit = physics().sweepCapsule(segmentAt(transform().position(), capsuleHeight()), -kUp, kGroundProbe + kSkin,
                                      capsule.get(), clipMask);
    // A slopeLimit of 50 degrees asks for a normal y of at least about 0.64, where flat floor has
    // 1. On anything steeper the body stays ungrounded and gravity keeps pulling it.
    float minNormalY = std::cos(glm::radians(slopeLimit));
    if (hit && hit->normal.y >= minNormalY) {
        grounded = true;
        followPlatform(hit->collider);
    } else {
        followPlatform(nullptr);
    }
}

void PlayerMotor::followPlatform(Collider* ground) {
    Rigidbody* body = ground ? ground->attachedRigidbody() : nullptr;
    // Ground without a rigid body counts the same as no ground: the entity goes back under its
    // root, or under no parent when there is none.
    Transform* wanted = body ? &body->transform() : rootTransform();
    if (transform().parent() != wanted) transform().setParent(wanted);
}

void PlayerMotor::lean(float dt) {
    // Leaning peeks the first-person eye around cover; the third-person view has no use for it.
    CameraRigLink* cam = CameraRigLink::find(world());
    bool peek = !sprinting && !swimming && !(cam && cam->thirdPersonActive);
    float goal = peek ? leanInput_ * leanDistance : 0.0f;
    // leanSpeed counts full leans per second, hence the factor leanDistance: 5 times 0.6 is 3
    // units per second, so a full lean takes 0.2 s. The roll follows the same fraction, 6 degrees
    // at half reach.
    leanAmt = moveTowards(leanAmt, goal, leanSpeed * leanDistance * dt);
    leanAngleAmt = leanDistance > 0 ? leanAmt / leanDistance * leanAngle : 0.0f;
    if (Transform* point = leanObj.get()) point->setLocalPosition({leanAmt, eyeHeight, 0});
}

}  // namespace sk

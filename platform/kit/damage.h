#pragma once
// One hit, as the damage receiver, the location relays and the player controller take it.

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sk {

class Entity;
class Rigidbody;
class Transform;

struct Damage {
    float amount = 0;
    vec3 direction{0};         // the way the hit travelled
    vec3 attackerPosition{0};
    Ref<Transform> attacker;   // empty when nobody is known (a falling crate...)
    bool fromPlayer = false;
    bool explosion = false;
    Ref<Rigidbody> hitBody;    // the body part's rigid body, if the hit found one
    float bodyForce = 0;       // push handed to a ragdoll
};

// Hands the hit to what was struck: the location relay on the struck entity, else the
// damage receiver or the player controller at or above it. False when nothing takes it.
bool deliverDamage(Entity& struck, const Damage& damage);

}  // namespace sk

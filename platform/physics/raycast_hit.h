#pragma once
// What a query reports about one hit.

#include "platform/core/math.h"

namespace sk {

class Collider;
class Rigidbody;
class Transform;

// Pointers are valid for the rest of the frame in which the query ran (a destroyed
// collider goes at the end of the frame); keep a Ref to hold on to one longer.
struct RaycastHit {
    vec3 point{0};
    vec3 normal{0};      // unit, facing back toward the query
    float distance = 0;  // along the query's direction from its origin
    Collider* collider = nullptr;
    Transform* transform = nullptr;  // the hit collider's own transform
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigid body, if any
};

// Whether a query sees trigger colliders. Queries ignore them unless told otherwise, so
// pickups and door volumes never block a line of sight.
enum class QueryTriggers { Ignore, Collide };

} // namespace sk

#pragma once
// A hitscan shot: the nearest thing along the ray that is not the shooter's own, and the
// damage handed to it.

#include <optional>

#include "platform/core/math.h"
#include "platform/kit/damage.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/raycast_hit.h"

namespace sk {

class World;

// The nearest hit along the ray outside the shooter's hierarchy.
std::optional<RaycastHit> traceShot(World& world, vec3 origin, vec3 direction, float range, LayerMask mask,
                                    const Transform& shooter);
// Traces and delivers `damage` (its hit body filled in) to what the shot struck.
std::optional<RaycastHit> fireShot(World& world, vec3 origin, vec3 direction, float range, LayerMask mask,
                                   const Transform& shooter, Damage damage);

}  // namespace sk

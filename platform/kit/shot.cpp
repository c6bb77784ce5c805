#include "platform/kit/shot.h"

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace sk {

namespace {
// The hits of the last shot traced in this world, kept so that a shot allocates nothing.
// It starts with room for a long shot down a crowded street, so that a fight's first shot
// through more bodies than any before it does not grow it mid-level.
struct ShotScratch final : WorldService {
    explicit ShotScratch(World&) { hits.reserve(64); }
    std::vector<RaycastHit> hits;
};
}  // namespace

std::optional<RaycastHit> traceShot(World& world, vec3 origin, vec3 direction, float range, LayerMask mask,
                                    const Transform& shooter) {
    std::vector<RaycastHit>& hits = world.service<ShotScratch>().hits;
    world.service<PhysicsWorld>().raycastAll(origin, direction, range, hits, mask);
    for (const RaycastHit& h : hits)
        if (h.transform && !h.transform->isChildOf(shooter)) return h;
    return std::nullopt;
}

std::optional<RaycastHit> fireShot(World& world, vec3 origin, vec3 direction, float range, LayerMask mask,
                                   const Transform& shooter, Damage damage) {
    std::optional<RaycastHit> hit = traceShot(world, origin, direction, range, mask, shooter);
    if (!hit) return hit;
    damage.hitBody = hit->rigidbody;
    deliverDamage(hit->transform->entity(), damage);
    return hit;
}

}  // namespace sk

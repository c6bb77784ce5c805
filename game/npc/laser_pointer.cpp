/*
 * Casts a ray of Length forward on every update, places PointerObject just short of the hit and
 * facing back along the ray, and fires the shared NPCAttack::kk when the body hit is tagged
 * Finish.
 */
#include "game/npc/laser_pointer.h"

#include "game/npc/npc_attack.h"
#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace game {

using namespace sk;

namespace {
constexpr float kDotStandOff = 0.2f;  // keeps the dot out of the surface it marks
}

void LaserPointer::update() {
    const vec3 origin = transform().position();
    const vec3 forward = transform().forward();
    std::optional<RaycastHit> hit = world().service<PhysicsWorld>().raycast(origin, forward, Length);
    // On a miss the dot keeps its last position.
    if (!hit) return;

    Entity* dot = PointerObject.get();
    // Without a dot, the tag check below is skipped too.
    if (!dot) return;
    dot->transform().setPositionAndRotation(hit->point - forward * kDotStandOff, lookRotation(-forward));

    if (!hit->rigidbody) return;
    if (hit->rigidbody->entity().compareTag("Finish") && NPCAttack::kk) NPCAttack::kk->fire();
}

}  // namespace game

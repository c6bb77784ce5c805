// What the soldier hears and sees: the sight-and-hearing test every loop step runs, and
// the run toward a target it has lost sight of.

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <vector>

#include "game/npc/ai.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/collider.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace game {

using namespace sk;

namespace {
constexpr float kQuietAfterSpawn = 1;     // seconds of deafness and blindness after start-up
constexpr float kDeafAfterDrop = 2.5f;    // a dropped object covers the shots for this long
constexpr float kShotHeardFor = 2;        // a shot stays audible this long after it started
constexpr float kAlertAfterHit = 6;       // seconds a hit keeps the soldier alert
constexpr float kLeanMinDistance = 2;     // closer than this, a lean reveals nothing
constexpr float kLeanMinAmount = 0.1f;
constexpr float kBehindDot = -0.45f;      // about 116.7 degrees off the facing

// What we keep of a hit past its frame: its pointers die with the frame of the query.
RaycastHit kept(RaycastHit hit) {
    hit.collider = nullptr;
    hit.transform = nullptr;
    hit.rigidbody = nullptr;
    return hit;
}
}  // namespace

Transform* AI::leanPoint() const { return FPSWalker ? FPSWalker->leanObj.get() : nullptr; }

bool AI::targetIsPlayer() const {
    Transform* t = target.get();
    return t && (t == playerTransform.get() || t == leanPoint());
}

bool AI::targetIsLiveSoldier() const { return target && TargetAIComponent && TargetAIComponent->enabled(); }

float AI::playerBodyHeight() const { return FPSWalker ? FPSWalker->capsuleHeight() * 0.25f : 0.0f; }

vec3 AI::aimPointOf(const Transform& t) const { return t.position() + t.up() * targetEyeHeight; }

void AI::CanSeeTarget() {
    const float t = now();

    // 1. quiet period
    if (t < spawnTime + kQuietAfterSpawn) return;

    // 2. lost target
    if ((TargetAIComponent && !TargetAIComponent->enabled()) || (target && !target->entity().activeInHierarchy())) {
        target.reset();
        TargetAIComponent.reset();
        targetVisible = false;
        heardTarget = false;
        return;
    }

    // 3. the player: hearing, hunting, leaning
    PlayerMotor* motor = FPSWalker.get();
    if ((factionNum != 1 || playerAttacked) && motor && motor->capsule && playerTransform) {
        const vec3 body = playerTransform->position() + kUp * playerBodyHeight();
        const float d = distance(transform().position() + kUp * eyeHeight, body);
        Transform* lean = leanPoint();

        if (!heardPlayer && !huntPlayer) {
            ActiveWeapon* weapon = PlayerWeaponsComponent ? PlayerWeaponsComponent->current() : nullptr;
            bool mayHear = t > motor->dropTime + kDeafAfterDrop && d < listenRange && (!target || targetIsPlayer());
            if (mayHear && weapon) {
                WeaponBehaviorComponent = weapon;
                if (t < weapon->shootStartTime + kShotHeardFor && !weapon->silentShots) {
                    if (lean && target.get() == lean) {
                        targetEyeHeight = 0;
                        pursueTarget = true;
                    } else {
                        target = playerTransform;
                        targetEyeHeight = playerBodyHeight();
                    }
                    timeout = t + kSearchFor;
                    heardPlayer = true;
                    return;
                }
            }
        }

        if (huntPlayer) {
            target = playerTransform;
            targetEyeHeight = playerBodyHeight();
        }

        if (d < attackRangeAmt && lean) {
            const float leanAmt = std::abs(motor->leanAmt);
            if (d > kLeanMinDistance && leanAmt > kLeanMinAmount && target == playerTransform &&
                (t < attackedTime + kAlertAfterHit || heardPlayer)) {
                target = lean;
                targetEyeHeight = 0;
            }
            if ((d < kLeanMinDistance || leanAmt < kLeanMinAmount) && target.get() == lean) {
                target = playerTransform;
                targetEyeHeight = playerBodyHeight();
            }
        }
    }

    // 4. the sight ray
    if (targetWorthSeeking()) {
        const vec3 from = eye();
        targetPos = aimPointOf(*target);
        targetDistance = distance(from, targetPos);
        targetDirection = targetDistance > 0.00001f ? (targetPos - from) / targetDistance : vec3(0);

        if (targetDistance > attackRangeAmt) {
            sightBlocked = true;
            targetVisible = false;
            return;
        }

        // read at once: the world's list serves every soldier's sight ray
        std::span<const RaycastHit> found =
            world().service<PhysicsWorld>().raycastAllShared(from, targetDirection, targetDistance, searchMask);
        // The all-hits ray comes nearest first: the walk below must meet a wall before
        // what stands behind it, or soldiers see through walls.
        hits.clear();
        std::transform(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(found.size(), kKeptHits)),
                       std::back_inserter(hits), kept);
        sightBlocked = false;

        // A calm sentry has no eyes in the back of its head.
        bool sprinting = motor && motor->sprinting;
        if (!huntPlayer && timeout < t && t > attackedTime + kAlertAfterHit && targetIsPlayer() && !heardPlayer &&
            !sprinting && glm::dot(targetDirection, transform().forward()) < kBehindDot) {
            sightBlocked = true;
            playerIsBehind = true;
            targetVisible = false;
            return;
        }
        playerIsBehind = false;

        bool seen = true;
        for (const RaycastHit& hit : found) {
            if (hit.transform->isChildOf(*target)) {
                attackHit = kept(hit);
                break;
            }
            if (hit.transform->isChildOf(transform())) continue;
            seen = false;
            break;
        }

        if (seen) {
            pursueTarget = target.get() == leanPoint() && leanPoint();
            targetVisible = true;
            return;
        }

        sightBlocked = true;
        auto* other = dynamic_cast<AI*>(TargetAIComponent.get());
        if (other && !huntPlayer && other->attackTime > t &&
            distance(transform().position(), target->position()) < listenRange) {
            timeout = t + kSearchFor;
            heardTarget = true;
        }
    }

    // 5.
    targetVisible = false;
}

void AI::SearchTarget(vec3 /*position*/) {
    if (!attackFinished) return;
    if (targetWorthSeeking()) {
        if (huntPlayer) return;
        speedAmt = runSpeed;
        TravelToPoint(target->position());
        return;
    }
    timeout = 0;
    damaged = false;
}

}  // namespace game

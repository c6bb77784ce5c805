// The two loops in charge of a soldier that does not hunt: standing watch at its home
// point (or at the player's side) and walking its waypoint route back and forth. A step
// runs every 0.3 seconds; an engagement suspends the loop until it ends.

#include "game/npc/ai.h"
#include "platform/core/world.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_group.h"
#include "platform/media/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace game {

using namespace sk;

namespace {
constexpr float kStepSeconds = 0.3f;
constexpr float kHitRangeFactor = 6;   // a soldier hit in the last 6 seconds sees this much farther
constexpr float kHitAlertSeconds = 6;
constexpr float kWalkAfterRunning = 2;  // a follower keeps running this long after it last had to
}  // namespace

WaitAwaiter AI::stepWait() const { return animInit ? nextFrame() : wait(kStepSeconds); }

void AI::refreshRange() {
    attackRangeAmt = now() < attackedTime + kHitAlertSeconds ? attackRange * kHitRangeFactor : attackRange;
}

// The player walks through friend and foe alike.
void AI::ignorePlayerBody() {
    if (collisionState || !playerObj || !playerObj->activeInHierarchy()) return;
    CapsuleCollider* body = FPSWalker ? FPSWalker->capsule.get() : nullptr;
    if (!body) return;
    PhysicsWorld& physics = world().service<PhysicsWorld>();
    for (const Ref<Collider>& c : colliders)
        if (c) physics.ignoreCollision(*c, *body);
    collisionState = true;
}

bool AI::somethingToEngage() const { return (target && targetVisible) || heardPlayer || heardTarget; }

void AI::askRegistry() {
    if (NpcRegistry* registry = NPCRegistryComponent.get())
        registry->findClosestTarget(entity(), *this, transform().position(), attackRangeAmt, factionNum);
}

Routine AI::LookAround() {
    refreshRange();
    ignorePlayerBody();
    CanSeeTarget();
    if (somethingToEngage()) {
        co_await startRoutine(AttackTarget());
    } else {
        askRegistry();  // may hand us a target for the next step
    }
}

// Keep by the player: run when more than twice the arrival radius behind, walk again once
// two seconds have passed since the last run.
void AI::followThePlayer(bool initializeAnim) {
    vec3 player = playerTransform->position();
    float d = distance(transform().position(), player);
    if (d > pickNextDestDist * 2) {
        speedAmt = runSpeed;
        lastRunTime = now();
    } else if (now() > lastRunTime + kWalkAfterRunning) {
        speedAmt = walkSpeed;
    }
    if (initializeAnim) InitializeAnim();
    TravelToPoint(player);
}

Routine AI::StandWatch() {
    for (;;) {
        if (huntPlayer) {
            startRoutine(SpawnNPC());
            co_return;
        }
        co_await startRoutine(LookAround());

        if (attackTime < now()) {
            const vec3 here = transform().position();
            bool moved = false;
            if (!followPlayer || orderedMove) {
                if (distance(here, startPosition) > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                    moved = true;
                } else if (!followPlayer) {
                    stopInPlace();
                    moved = true;
                }
            }
            if (!moved) {
                if (followPlayer && !orderedMove && playerTransform &&
                    distance(here, playerTransform->position()) > pickNextDestDist) {
                    followThePlayer(true);
                } else {
                    stopInPlace();
                }
            }
        }
        co_await stepWait();
    }
}

Routine AI::Patrol() {
    for (;;) {
        if (huntPlayer) {
            startRoutine(SpawnNPC());
            co_return;
        }
        if (!curWayPoint || !waypointGroup) {
            startRoutine(StandWatch());
            co_return;
        }

        const vec3 p = curWayPoint->position() + routeOffset;  // this soldier's own spot by the waypoint
        const float dist = distance(transform().position(), p);
        const int i = waypointGroup->indexOf(curWayPoint.get());
        const int last = waypointGroup->count() - 1;
        const bool reached = dist < pickNextDestDist;

        // arrival
        if (patrolOnce && i == last) {
            if (reached) {
                speedAmt = 0;
                startPosition = p;
                startRoutine(StandWatch());
                co_return;
            }
        } else if (reached) {
            if (waypointGroup->count() == 1) {
                speedAmt = 0;
                startPosition = p;
                startRoutine(StandWatch());
                co_return;
            }
            curWayPoint = PickNextWaypoint(curWayPoint.get(), i);
            if (spawned) walkOnPatrol = true;  // a spawned soldier runs in, then walks its rounds
        }

        co_await startRoutine(LookAround());

        if (attackTime < now()) {
            if (!orderedMove) {
                if (!followPlayer) {
                    speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                    TravelToPoint(p);  // a waypoint picked in this step is headed for from the next
                } else if (playerTransform && distance(transform().position(), playerTransform->position()) > pickNextDestDist) {
                    followThePlayer(false);
                } else {
                    stopInPlace();
                }
            } else if (followPlayer) {
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(p);
            } else if (distance(transform().position(), startPosition) > pickNextDestDist) {
                speedAmt = runSpeed;
                TravelToPoint(startPosition);
            } else {
                stopInPlace();
                startRoutine(StandWatch());
                co_return;
            }
        }
        co_await wait(kStepSeconds);
    }
}

// Back and forth along the route, not round in a circle.
Transform* AI::PickNextWaypoint(Transform* /*currentWaypoint*/, int i) {
    WaypointGroup& route = *waypointGroup;
    if (countBackwards) {
        if (i > 0) return route.at(i - 1);
        countBackwards = false;
        return route.at(1);
    }
    if (i < route.count() - 1) return route.at(i + 1);
    countBackwards = true;
    return route.at(i - 1);
}

Routine AI::PlayFootSteps() {
    for (;;) {
        if (!footSteps.empty() && stepInterval > 0 && footstepsFx) {
            footstepsFx->setPitch(1);
            footstepsFx->setVolume(footStepVol);
            int pick = world().random().range(0, static_cast<int>(footSteps.size()));
            footstepsFx->playOneShot(footSteps[static_cast<std::size_t>(pick)]);
        }
        if (stepInterval > 0) co_await wait(stepInterval);
        else co_await nextFrame();
    }
}

}  // namespace game

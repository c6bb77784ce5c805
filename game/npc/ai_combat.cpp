// The engagement: taunts and the alert, the chase, the turn to face, timed shot cycles
// through the kit's attack unit, the search for a lost target and the give-up. Also the
// timed turn and the animated model's yaw offset.

#include <algorithm>
#include <cmath>

#include "game/npc/ai.h"
#include "platform/core/world.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_motor.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"

namespace game {

using namespace sk;

namespace {
constexpr float kSettleAfterLoad = 1;   // the first second of a level has no engagements
constexpr float kAttackHold = 2;        // a shot counts as attacking for this long
constexpr float kShotSpread = 0.75f;    // random part of the pause after a shot
constexpr float kAttackTurnSpeed = 20;
constexpr float kTurnTime = 2;
constexpr float kModelYawSpeed = 180;   // degrees per second
}  // namespace

// Taunts and alerts share one voice source, so each call replaces its clip. The slight random
// pitch keeps repeated clips from sounding identical. Volume is not touched here; the caller sets
// it first.
void AI::speak(const ClipRef& clip, bool spatial) {
    AudioSource* voice = vocalFx.get();
    if (!voice || !clip) return;
    voice->setClip(clip);
    voice->setPitch(world().random().range(0.94f, 1.0f));
    voice->setSpatialBlend(spatial ? 1.0f : 0.0f);
    voice->play();
}

// Once the delay has passed, every call rolls for a taunt, and a failed roll leaves lastTauntTime
// alone, so the next call rolls again. If there are alert sounds, taunts are held back until the
// alert has been shouted. The alert ignores the delay but restarts it, so a taunt does not follow
// at once.
void AI::taunt() {
    Random& rng = world().random();
    if (now() > lastTauntTime + tauntDelay) {
        float roll = rng.value();
        if (roll < tauntChance && !tauntSnds.empty() && (alertTaunt || alertSnds.empty())) {
            if (vocalFx) vocalFx->setVolume(tauntVol);
            speak(tauntSnds[static_cast<std::size_t>(rng.range(0, static_cast<int>(tauntSnds.size())))], true);
            lastTauntTime = now();
        }
    }
    // The alert is shouted first, once per engagement that followed a timed-out search.
    if (!alertTaunt && !alertSnds.empty()) {
        if (vocalFx) vocalFx->setVolume(alertVol);
        speak(alertSnds[static_cast<std::size_t>(rng.range(0, static_cast<int>(alertSnds.size())))], true);
        lastTauntTime = now();
        alertTaunt = true;
    }
}

// Degrees between our facing and the flat direction from the eye to the point.
float AI::facingAngleTo(vec3 point) const {
    vec3 forward = transform().forward();
    vec3 to = point - eye();
    to.y = 0;
    double lengths = std::sqrt(double(glm::dot(forward, forward)) * double(glm::dot(to, to)));
    // A point straight above or below the eye has no flat direction. It counts as faced, which
    // also avoids dividing by zero.
    if (lengths < 1e-15) return 0;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    double c = std::clamp(double(glm::dot(forward, to)) / lengths, -1.0, 1.0);
    return static_cast<float>(glm::degrees(std::acos(c)));
}

// One pass per step: check the target, taunt, move, refresh the last known position, test sight,
// then shoot or search. Returning ends the engagement, and the exits differ in what they clear.
// Hunting the player skips the range limit and the search timeout.
Routine AI::AttackTarget() {
    for (;;) {
        // Waits a full second rather than the remainder: an engagement begun 0.4 s into the level
        // goes on at about 1.4 s.
        if (world().clock().timeSinceLevelLoad() < kSettleAfterLoad) co_await wait(kSettleAfterLoad);

        // give up
        if (!target || (TargetAIComponent && !TargetAIComponent->enabled() && !huntPlayer)) {
            TargetAIComponent.reset();
            timeout = 0;
            heardPlayer = heardTarget = damaged = false;
            co_return;
        }

        taunt();

        const float d = distance(transform().position(), target->position());

        // chase
        if (huntPlayer) {
            InitializeAnim();
            target = playerTransform;
            speedAmt = runSpeed;
            if (target) TravelToPoint(target->position());
        } else {
            if (heardPlayer && targetIsPlayer()) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(lastVisibleTargetPosition);
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(lastVisibleTargetPosition);
            }
            // Out of range drops the target but keeps timeout and the heard flags, unlike the two
            // give-up exits.
            if (d > attackRangeAmt) {
                target.reset();
                speedAmt = walkSpeed;
                co_return;
            }
        }

        // While pursuing, the player's lean point takes precedence over the target's own aim
        // point. This comes before the sight test and the turn so that both work with a fresh
        // position.
        Transform* lean = leanPoint();
        if (pursueTarget && lean) lastVisibleTargetPosition = lean->position();
        else if (target) lastVisibleTargetPosition = aimPointOf(*target);

        CanSeeTarget();

        if (targetVisible) {
            // Renewed on every pass that sees the target, so the search time counts from the last
            // sighting: last seen at 20 s, given up from 26 s on.
            timeout = now() + kSearchFor;
            if (d <= shootRange) {
                // The turn runs beside this loop instead of being awaited. The turning flag keeps
                // later passes from starting a second turn over the first.
                if (!turning) startRoutine(RotateTowards(lastVisibleTargetPosition, kAttackTurnSpeed, kTurnTime, true));
                speedAmt = 0;
                SetSpeed(0);
                if (agent) agent->speed = 0;
            }
            if (d > shootRange && !huntPlayer) SearchTarget(lastVisibleTargetPosition);
            InitializeAnim();
            speedAmt = runSpeed;

            float a = facingAngleTo(lastVisibleTargetPosition);
            // Both limits are strict. With the defaults of 15 and 3, a target 10 away and 2
            // degrees off is shot at, while one 5 degrees off waits for the turn to bring it in.
            if (d < shootRange && a < shootAngle) {
                if (attackFinished) {
                    // Awaiting the whole cycle holds this loop until the pause after the shot is
                    // over.
                    co_await startRoutine(Shoot());
                    co_await stepWait();
                    continue;
                }
                // a shot cycle is already running: hold still, keep the attack pose
                speedAmt = 0;
                SetSpeed(0);
                if (agent) agent->isStopped = true;
            }
        } else if (!huntPlayer && attackFinished) {
            if (timeout <= now()) {
                heardPlayer = heardTarget = false;
                // Lets the next engagement open with the alert again.
                alertTaunt = false;
                speedAmt = 0;
                SetSpeed(0);
                if (agent) agent->isStopped = true;
                target.reset();
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            SearchTarget(lastVisibleTargetPosition);
        }

        co_await stepWait();
    }
}

// attackFinished stays false from the wind-up to the end of the pause, and AttackTarget starts no
// new shot and abandons no search until it is true again. With the default delay of 0.35 and shot
// duration of 0, a cycle lasts between 0.7 s and about 1.45 s.
Routine AI::Shoot() {
    attackFinished = false;
    speedAmt = 0;
    SetSpeed(0);
    if (agent) agent->isStopped = true;
    setAnimState(3);
    if (AnimatorComponent) AnimatorComponent->setTrigger("Attack");
    co_await wait(delayShootTime);

    if (NPCAttackComponent) NPCAttackComponent->fire();
    if (cancelAttackTaunt && vocalFx) vocalFx->stop();
    // Holds an end time, not the moment of the shot: firing at 10 s stores 12.
    attackTime = now() + kAttackHold;
    co_await wait(delayShootTime + world().random().range(shotDuration, shotDuration + kShotSpread));

    attackFinished = true;
    setAnimState(0);
}

// Stops the soldier and turns him over several frames, until turnTimer runs out or cancelRotate is
// set. When attacking, the aim follows a moving target each frame instead of keeping the position
// passed in.
Routine AI::RotateTowards(vec3 position, float rotationSpeed, float turnTimer, bool attacking) {
    const float started = now();
    SetSpeed(0);
    if (agent) agent->isStopped = true;

    while (now() < started + turnTimer && !cancelRotate) {
        turning = true;

        if (pursueTarget) {
            if (Transform* lean = leanPoint()) position = lean->position();
        } else if (attacking && target &&
                   (target.get() == playerTransform.get() || (TargetAIComponent && TargetAIComponent->enabled()))) {
            lastVisibleTargetPosition = aimPointOf(*target);
        } else {
            lastVisibleTargetPosition = position;
        }

        const vec3 here = transform().position();
        const float dx = lastVisibleTargetPosition.x - here.x;
        const float dz = lastVisibleTargetPosition.z - here.z;
        if (dx == 0 || dz == 0) break;

        // Turns by a share of the remaining angle, so the motion slows as it closes in: speed 20
        // with a 0.02 s frame covers 0.4 of what is left.
        quat toward = slerp(transform().rotation(), lookRotation(vec3(dx, 0, dz)),
                            rotationSpeed * world().clock().deltaTime());
        transform().setRotation(eulerToQuat({0, quatToEuler(toward).y, 0}));  // upright: yaw only
        co_await nextFrame();
    }

    turning = false;
    // Cleared on the way out, so a cancel request ends this turn and not the next one as well.
    cancelRotate = false;
}

// Eases the animated model toward its moving or idle yaw offset, taking a positive stepInterval as
// the sign of movement. The rotation is local, so it adds to the soldier's own facing. At 180
// degrees per second, a 45 degree change takes 0.25 s. The loop ends when there is no model to
// turn.
Routine AI::UpdateModelYaw() {
    for (;;) {
        if (!objectWithAnims) co_return;
        float goal = stepInterval > 0 ? movingYaw : idleYaw;
        yawAmt = moveTowards(yawAmt, goal, kModelYawSpeed * world().clock().deltaTime());
        objectWithAnims->setLocalRotation(eulerToQuat({0, yawAmt, 0}));
        co_await nextFrame();
    }
}

}  // namespace game

/*
 * Fires timed bursts at the agent's last seen target position. fire() decides whether a burst may
 * begin, Burst() spaces its shots and Reload() refills the magazine; they share bulletsLeft and
 * reloading. Each shot goes from the eye point and carries its damage through fireShot.
 */
#include "platform/kit/npc_attack.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kit/damage.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/kit_audio.h"
#include "platform/kit/shot.h"
#include "platform/media/audio_source.h"

namespace sk {

void NpcAttack::start() {
    if (!audioSource) audioSource = getComponent<AudioSource>();
    if (!AIComponent) AIComponent = getComponent<NpcAgent>();
}

NpcAgent* NpcAttack::agent() {
    if (!AIComponent) AIComponent = getComponent<NpcAgent>();
    return AIComponent.get();
}

void NpcAttack::fire() {
    // A dead soldier's body may only be switched off, and pointers still call on its unit.
    if (!isActiveAndEnabled()) return;
    if (reloading) return;
    float now = world().clock().time();
    // The interval runs from the start of the last burst, not from its end.
    if (now < lastBurstTime + fireInterval) return;
    if (!agent()) return;
    lastBurstTime = now;
    int shots = burstShots + world().random().range(0, randomExtraShots + 1);
    // A burst may still be running when the interval is short; stopping it keeps two from shooting
    // at once.
    burst_.stop();
    burst_ = startRoutine(Burst(shots));
}

Routine NpcAttack::Burst(int shots) {
    for (int i = 0; i < shots; ++i) {
        // Looked up again for each shot, since the agent may have gone during the wait.
        NpcAgent* a = agent();
        // The opening shot goes off at once; the rest only while there is something to hit.
        if (!a || reloading || (i > 0 && !targetValid(*a))) co_return;
        shoot(*a);
        if (bulletsLeft <= 0) {
            // A routine of its own, so this burst can end while the reload waits out its time.
            startRoutine(Reload());
            co_return;
        }
        if (i + 1 < shots) co_await wait(fireRate);
    }
}

Routine NpcAttack::Reload() {
    reloading = true;
    if (audioSource && reloadSound) audioSource->playOneShot(reloadSound);
    co_await wait(reloadTime);
    bulletsLeft = bulletsPerClip;
    reloading = false;
}

bool NpcAttack::targetValid(NpcAgent& a) {
    Transform* t = a.target.get();
    if (!t) return false;
    if (NpcRegistry* registry = NpcRegistry::of(a)) {
        // The player's transform and lean point pass without an NpcAgent; other targets need an
        // active one.
        if (t == registry->playerTransform() || t == registry->leanPoint()) return true;
    }
    NpcAgent* other = t->entity().getComponent<NpcAgent>();
    return other && other->isActiveAndEnabled();
}

void NpcAttack::shoot(NpcAgent& a) {
    vec3 eye = a.eyePoint();
    vec3 aim = a.lastVisibleTargetPosition;
    // Scatter applies only beyond 2.5 units; nearer shots go straight at the aim point.
    if (distance(eye, aim) > 2.5f) {
        Random& r = world().random();
        aim += vec3(r.range(-inaccuracy, inaccuracy), r.range(-inaccuracy, inaccuracy), r.range(-inaccuracy, inaccuracy));
    }
    --bulletsLeft;
    ++shotsFired;
    if (audioSource && fireSound) audioSource->playOneShot(fireSound);

    vec3 dir = aim - eye;
    // A near-zero direction cannot be normalized. The round is already spent and the sound played
    // by then.
    if (glm::length(dir) < 1e-5f) return;
    dir = glm::normalize(dir);
    lastShotDirection = dir;
    Damage hit;
    hit.amount = damage;
    hit.direction = dir;
    hit.attackerPosition = eye;
    hit.attacker = &a.transform();
    hit.bodyForce = force;
    if (auto struck = fireShot(world(), eye, dir, range, a.searchMask, a.transform(), hit))
        playClipAt(world(), impactSound, struck->point);
}

}  // namespace sk

/*
 * Turns changes in the weapons' shot counters into short-lived flashes, tracers, puffs and marks.
 * update() drops what has expired, compares each counter with the one stored under its object id,
 * and traces a shot where they differ. appendTo() changes nothing: it works out size, place and
 * fade from each record's age. Births are stamped with the world's real time, so appendTo() must
 * be given that same clock.
 */
#include "app/desktop/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/physics/collider.h"

namespace sk::desktop {

namespace {

constexpr float kTracerCap = 120;  // a shot into the sky still ends somewhere visible

// Marks stay on the level, not on soldiers, the player or things that move.
bool marksStay(const Collider& c) {
    // The search goes up through the parents, so a collider on a child of a soldier is refused
    // too.
    const Entity& e = c.entity();
    return !e.getComponentInParent<NpcAgent>() && !e.getComponentInParent<PlayerController>() &&
           !e.getComponentInParent<PlayerMotor>() && !c.actsAsTrigger();
}

}  // namespace

void ShotEffects::clear() {
    // With the counts forgotten, the next update takes each weapon's current count as its starting
    // point and replays nothing.
    counts_.clear();
    shots_.clear();
    decals_.clear();
}

void ShotEffects::shot(World& world, vec3 muzzle, vec3 origin, vec3 direction, float range, LayerMask mask,
                       const Transform& shooter, bool player, float now) {
    // The ray starts at the shooter's eye, while the tracer is drawn from the muzzle to the point
    // that ray found.
    auto hit = traceShot(world, origin, direction, range, mask, shooter);
    vec3 end = hit ? hit->point : origin + direction * range;
    shots_.push_back({muzzle, direction, end, now, player, hit.has_value()});
    if (hit && hit->collider && marksStay(*hit->collider)) {
        // Unsigned wrap-around is part of this generator. Its top 24 bits become a fraction of a
        // full turn: seed 1 steps to 1015568748, which gives about 1.49 radians.
        seed_ = seed_ * 1664525u + 1013904223u;
        decals_.push_back({hit->point, hit->normal, now, static_cast<float>(seed_ >> 8) / 16777216.0f * 6.2831853f});
        // Marks are appended in time order, so the front one is the oldest.
        if (decals_.size() > maxDecals) decals_.erase(decals_.begin());
    }
}

void ShotEffects::update(World& world, const MuzzleFinder& muzzleOf) {
    const float now = world.clock().realTime();
    // A shot is kept until its longest effect is over, 0.45 seconds by default; appendTo() ends
    // the shorter ones itself.
    const float longest = std::max({flashSeconds, tracerSeconds, puffSeconds});
    std::erase_if(shots_, [&](const Shot& s) { return now - s.born > longest; });
    std::erase_if(decals_, [&](const Mark& m) { return now - m.born > decalSeconds; });

    for (ActiveWeapon* w : world.findObjectsOfType<ActiveWeapon>()) {
        // A weapon met for the first time is stored with its present count, so one that has
        // already fired 12 shots shows nothing until it fires again.
        int& seen = counts_.try_emplace(w->objectId(), w->shotsFired).first->second;
        if (w->shotsFired == seen) continue;
        // Stored before the camera is looked up, so a shot fired while there is none is dropped
        // and not shown late.
        seen = w->shotsFired;
        const Camera* cam = Camera::main(world);
        if (!cam) continue;
        const Transform& view = cam->transform();
        // the way the kit's last shot went, spread and all; the view's if it says nothing
        vec3 dir = glm::length(w->lastShotDirection) > 0.5f ? glm::normalize(w->lastShotDirection) : view.forward();
        std::optional<vec3> at = muzzleOf ? muzzleOf(w->objectId()) : std::nullopt;
        // With no known muzzle the shot leaves a little ahead of and below the eye, so the tracer
        // does not run straight along the line of sight.
        vec3 muzzle = at ? *at : view.position() + view.forward() * 0.6f - view.up() * 0.15f;
        shot(world, muzzle, view.position(), dir, std::min(w->range, kTracerCap), w->bulletMask, w->transform().root(),
             true, now);
    }
    for (NpcAttack* unit : world.findObjectsOfType<NpcAttack>()) {
        int& seen = counts_.try_emplace(unit->objectId(), unit->shotsFired).first->second;
        if (unit->shotsFired == seen) continue;
        seen = unit->shotsFired;
        // The agent the unit names comes first, then one on the same entity; with neither there is
        // no eye to trace from.
        const NpcAgent* agent = unit->AIComponent ? unit->AIComponent.get() : unit->entity().getComponent<NpcAgent>();
        if (!agent) continue;
        vec3 eye = agent->eyePoint();
        vec3 dir = glm::length(unit->lastShotDirection) > 0.5f ? glm::normalize(unit->lastShotDirection)
                                                                : agent->transform().forward();
        std::optional<vec3> at = muzzleOf ? muzzleOf(unit->objectId()) : std::nullopt;
        shot(world, at ? *at : eye + dir * 0.5f, eye, dir, std::min(unit->range, kTracerCap), agent->searchMask,
             agent->transform(), false, now);
    }
}

void ShotEffects::appendTo(EffectList& out, float realTime) const {
    for (const Shot& s : shots_) {
        const float age = realTime - s.born;
        // Derived from the birth time, so a flash keeps its angle over all its frames without
        // storing one: born at 2.0 gives 194 mod 2 pi, about 5.5 radians.
        const float spin = std::fmod(s.born * 97.0f, 6.2831853f);
        if (age < flashSeconds) {
            float f = 1 - age / flashSeconds;
            out.flashes.push_back({s.muzzle, s.direction, (s.player ? 0.07f : 0.2f) * (0.7f + 0.3f * f), f, spin, s.player});
        }
        if (age < tracerSeconds) {
            // the tracer's head runs ahead from the muzzle, its tail follows
            vec3 span = s.end - s.muzzle;
            // At age 0 the streak covers 0 to 0.35 of the path; by half its life the head has
            // stopped at the end and the tail at the middle, and only the alpha still falls.
            float head = std::min(1.0f, age / tracerSeconds * 2 + 0.35f);
            float tail = std::max(0.0f, head - 0.5f);
            out.tracers.push_back({s.muzzle + span * tail, s.muzzle + span * head, 1 - age / tracerSeconds});
        }
        if (s.struck && age < puffSeconds) {
            float f = age / puffSeconds;
            // The square root makes the puff swell fast and then slow: a quarter through its life
            // it has size 0.345 and alpha 0.6.
            out.puffs.push_back({s.end, 0.12f + 0.45f * std::sqrt(f), (1 - f) * 0.8f});
        }
    }
    for (const Mark& m : decals_) {
        float age = realTime - m.born;
        float fade = std::clamp((decalSeconds - age) / 3.0f, 0.0f, 1.0f);  // the last seconds fade out
        out.decals.push_back({m.at, m.normal, 0.11f, fade, m.spin});
    }
}

}  // namespace sk::desktop

/*
 * Compares running hit totals and player state between frames and turns the differences into timed
 * HUD reactions. A sample is taken from the world, update() stores the start times of whatever is
 * new, and look() derives ages and strengths from those times without changing them. Both need the
 * same clock, and update() should come first in a frame so that a new hit shows at once.
 */
#include "app/desktop/hud_effects.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/hit_feed.h"
#include "platform/kit/player_controller.h"

namespace sk::desktop {

namespace {

constexpr std::size_t kMostHurts = 6;
// The death fade: quickly dark, a moment held, then clearing on whatever comes next.
constexpr float kDeathIn = 0.25f, kDeathHold = 0.2f, kDeathOut = 0.7f;
constexpr float kLowHealthBelow = 0.35f;

}  // namespace

HudSample sampleHud(World& world) {
    HudSample s;
    if (const HitFeed* feed = world.findService<HitFeed>()) {
        s.hits = feed->hits;
        s.headHits = feed->headHits;
        s.kills = feed->kills;
        s.hurts = feed->hurts;
        s.attacker = feed->lastAttackerPosition;
    }
    if (const PlayerController* p = world.findObjectOfType<PlayerController>(); p && p->isActiveAndEnabled()) {
        s.playerPresent = true;
        s.playerDead = p->dead;
        s.hitPoints = p->hitPoints;
        s.maximumHitPoints = p->maximumHitPoints;
        s.kitFade = p->fadeAmount;
    }
    if (const Camera* cam = Camera::main(world)) {
        const Transform& t = cam->transform();
        s.eye = t.position();
        s.forward = t.forward();
        s.right = t.right();
    }
    return s;
}

void HudEffects::update(const HudSample& s, float now) {
    if (!seen_) {
        // counts from before the window looked are not news
        seen_ = true;
        last_ = s;
        // A player already dead at the first sample gets a death 1.15 s in the past, so the fade
        // has run out and the screen doesn't darken.
        if (s.playerDead) deathAt_ = now - (kDeathIn + kDeathHold + kDeathOut);
        return;
    }
    if (s.hits > last_.hits) {
        markerBorn_ = now;
        markerHead_ = s.headHits > last_.headHits;
        markerKill_ = s.kills > last_.kills;
    }
    if (s.hurts > last_.hurts && s.playerPresent) {
        hurts_.push_back({now, s.attacker});
        // New hurts go on the end, so the front one is the oldest and makes room.
        if (hurts_.size() > kMostHurts) hurts_.erase(hurts_.begin());
    }
    std::erase_if(hurts_, [&](const Hurt& h) { return now - h.born > kHurtSeconds; });
    if (s.playerDead && !last_.playerDead) deathAt_ = now;
    if (!s.playerDead) deathAt_ = -1;
    last_ = s;
}

HudFx HudEffects::look(const HudSample& s, float now) const {
    HudFx fx;
    if (float age = now - markerBorn_; age >= 0 && age < kHitMarkerSeconds) fx.marker = HitMarkerLook{age, markerHead_, markerKill_};

    for (const Hurt& h : hurts_) {
        vec3 to = h.from - s.eye;
        const float ahead = glm::dot(to, s.forward), aside = glm::dot(to, s.right);
        // An attacker straight above or below has no direction on the edge and counts as ahead.
        // One directly to the right, ahead 0 and aside 5, gives about 1.57.
        const float angle = (std::abs(ahead) < 1e-4f && std::abs(aside) < 1e-4f) ? 0.0f : std::atan2(aside, ahead);
        fx.hurts.push_back({now - h.born, angle});
    }

    float fade = 0;
    if (deathAt_ >= 0) {
        const float t = now - deathAt_;
        // At 0.125 s the fade is 0.5, and at 0.8 s it is 0.5 again on the way out.
        if (t < kDeathIn) fade = t / kDeathIn;
        else if (t < kDeathIn + kDeathHold) fade = 1;
        else fade = std::max(0.0f, 1 - (t - kDeathIn - kDeathHold) / kDeathOut);
    }
    fx.deathFade = std::clamp(std::max(fade, s.kitFade), 0.0f, 1.0f);

    if (s.playerPresent && !s.playerDead && s.maximumHitPoints > 0) {
        // At 35 of 100 points the rim is 0, at 17.5 it is 0.5.
        const float frac = s.hitPoints / s.maximumHitPoints;
        fx.lowHealth = std::clamp((kLowHealthBelow - frac) / kLowHealthBelow, 0.0f, 1.0f);
    }
    return fx;
}

}  // namespace sk::desktop

#pragma once
// The HUD's brief reactions, timed in real seconds so a paused or ended mission still
// shows them through: a hit marker on each hit of the player's (a distinct one on the
// head, a heavier one on a kill), a red edge toward whoever hit the player that follows
// the view as it turns, the death fade, and the red rim of low health. It reads the kit's
// hit feed and the player; what it returns is only what to draw now.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/math.h"

namespace sk {
class World;
}

namespace sk::desktop {

struct HitMarkerLook {
    float age = 0;  // seconds since the hit; gone after kHitMarkerSeconds
    bool head = false;
    bool kill = false;
};

struct HurtLook {
    float age = 0;
    float angle = 0;  // toward the attacker: 0 ahead, positive to the right, radians
};

struct HudFx {
    std::optional<HitMarkerLook> marker;
    std::vector<HurtLook> hurts;
    float deathFade = 0;  // 0 clear .. 1 dark
    float lowHealth = 0;  // 0 healthy .. 1 near death
};

inline constexpr float kHitMarkerSeconds = 0.35f;
inline constexpr float kHurtSeconds = 1.2f;

// What the effects read of the world in a frame.
struct HudSample {
    std::uint64_t hits = 0, headHits = 0, kills = 0, hurts = 0;
    vec3 attacker{0};
    bool playerPresent = false;
    bool playerDead = false;
    float hitPoints = 100, maximumHitPoints = 100;
    float kitFade = 0;  // the kit's own death fade, in scaled time
    vec3 eye{0}, forward{0, 0, 1}, right{1, 0, 0};
};

HudSample sampleHud(World& world);

class HudEffects {
public:
    // Notes what changed since the last sample.
    void update(const HudSample& sample, float now);
    HudFx look(const HudSample& sample, float now) const;

private:
    struct Hurt {
        float born;
        vec3 from;
    };
    bool seen_ = false;
    HudSample last_;
    float markerBorn_ = -100;
    bool markerHead_ = false, markerKill_ = false;
    std::vector<Hurt> hurts_;
    float deathAt_ = -1;
};

}  // namespace sk::desktop

#pragma once
// What the player's shots struck and what struck the player, kept as running counts so a
// front end can show each once (hit markers, the red edge toward an attacker) by noting
// where the counts stood when it last looked. deliverDamage and the player controller
// keep it; nothing in the game reads it.

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace sk {

class HitFeed final : public WorldService {
public:
    explicit HitFeed(World&) {}

    // Shots of the player that reached a character still standing.
    std::uint64_t hits = 0;
    std::uint64_t headHits = 0;  // of those, on a head part
    std::uint64_t kills = 0;     // of those, the ones that brought it down

    // Hits the living player took, and the last one's attacker.
    std::uint64_t hurts = 0;
    vec3 lastAttackerPosition{0};
    float lastHurtAmount = 0;
};

}  // namespace sk

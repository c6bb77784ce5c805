#pragma once
// Shots as the player sees them: a muzzle flash, a tracer to where the shot went, a puff
// of dust where it struck and a scorch mark left on walls. Each weapon's shot count is
// watched; a rise between two frames is a shot (a whole burst between frames shows once).
// Timings are in real seconds, so a pause leaves the marks where they are.

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"

#include "platform/physics/layer_mask.h"

namespace sk {
class Transform;
class World;
}  // namespace sk

namespace sk::desktop {

struct Tracer {
    vec3 from{0}, to{0};
    float alpha = 1;
};
struct Flash {
    vec3 at{0}, direction{0, 0, 1};
    float size = 0.2f;
    float alpha = 1;
    float spin = 0;  // radians, so no two flashes look the same
    bool inView = false;  // at the first-person weapon's muzzle: drawn with it
};
struct Puff {
    vec3 at{0};
    float size = 0.2f;
    float alpha = 1;
};
struct Decal {
    vec3 at{0}, normal{0, 0, -1};
    float size = 0.12f;
    float alpha = 1;
    float spin = 0;
};

struct EffectList {
    std::vector<Tracer> tracers;
    std::vector<Flash> flashes;
    std::vector<Puff> puffs;
    std::vector<Decal> decals;
};

class ShotEffects {
public:
    // Where a shooter's muzzle is this frame (by the weapon's or attack unit's object id),
    // when the view knows it; otherwise shots leave from the shooter's eye.
    using MuzzleFinder = std::function<std::optional<vec3>(std::uint64_t shooterId)>;

    void update(World& world, const MuzzleFinder& muzzle = {});
    void appendTo(EffectList& out, float realTime) const;
    void clear();
    std::size_t live() const { return shots_.size(); }
    std::size_t decals() const { return decals_.size(); }

    float flashSeconds = 0.05f;
    float tracerSeconds = 0.07f;
    float puffSeconds = 0.45f;
    float decalSeconds = 30;
    std::size_t maxDecals = 96;

private:
    struct Shot {
        vec3 muzzle, direction, end;
        float born;
        bool player;
        bool struck;  // the shot met something (a puff there)
    };
    struct Mark {
        vec3 at, normal;
        float born, spin;
    };
    void shot(World& world, vec3 muzzle, vec3 origin, vec3 direction, float range, LayerMask mask,
              const Transform& shooter, bool player, float now);

    std::unordered_map<std::uint64_t, int> counts_;
    std::vector<Shot> shots_;
    std::vector<Mark> decals_;
    std::uint32_t seed_ = 1;
};

}  // namespace sk::desktop

#pragma once
// The weapon in the player's hands in first person, posed in camera space each frame from
// what the kit's weapon, inventory, iron sights and walk bob report: a kick on every shot,
// a reload that lasts the weapon's reload time (magazine out and a new one in; the
// shotgun works its pump), the raise to the sights as the view zooms (and the scope view
// of a scoped weapon), lowering the old weapon and raising the new on a switch, a tilt
// while sprinting, and the kit's sway and bob.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/model.h"

namespace sk {
class World;
class ActiveWeapon;
}  // namespace sk

namespace sk::desktop {

// The model drawn for a weapon: "weapons/" and its name in lower case.
std::string weaponModelName(const ActiveWeapon& weapon);

struct HeldWeapon {
    const Model* model = nullptr;
    glm::mat4 cameraSpace{1};         // model to camera
    std::vector<glm::mat4> parts;     // model-space node matrices
    std::uint64_t weaponId = 0;
};

class WeaponView {
public:
    explicit WeaponView(const ModelLibrary& models) : models_(models) {}

    // One frame; dt in scaled seconds (a pause freezes the weapon where it is).
    void update(World& world, float dt);
    void reset();

    // Null in third person, with no weapon, or while the scope covers the view.
    const HeldWeapon* held() const { return held_ ? &*held_ : nullptr; }
    // 0 hip .. 1 looking through the scope of a scoped weapon.
    float scope() const { return scope_; }
    // The muzzle in camera space, when a weapon is in hand.
    std::optional<vec3> muzzleInCamera() const;

    // Phases the tests and the screenshot check can read.
    float reloadProgress() const { return reloadProgress_; }  // -1 when not reloading
    float switchProgress() const { return switchProgress_; }  // 1 when settled

private:
    const ModelLibrary& models_;
    std::optional<HeldWeapon> held_;
    std::uint64_t current_ = 0, previous_ = 0;
    std::string previousModel_;
    int lastShots_ = -1;
    float kick_ = 0, kickVelocity_ = 0;
    float roll_ = 0;
    float reloadStart_ = -1, reloadProgress_ = -1;
    float switchStart_ = -16, switchProgress_ = 1;
    float sprint_ = 0;
    float scope_ = 0;
    std::uint32_t seed_ = 7;
};

}  // namespace sk::desktop

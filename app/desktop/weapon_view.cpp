/*
 * Poses the first person weapon for one frame and keeps the result for held and muzzleInCamera.
 * update compares the current weapon with what earlier frames stored, and turns changes of id,
 * shot count and reload flag into timers and a push on a spring. It then picks the model to show
 * and adds the offsets for aim, kick, reload, switch, sprint and sway into one position and one
 * set of angles. The stored state links successive calls, and held_ describes the previous frame
 * until update replaces or clears it.
 */
#include "app/desktop/weapon_view.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"

namespace sk::desktop {

namespace {

float smoothstep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The fourth column of a node's matrix is its origin in model space. A model without the node
// gives zero, so callers work on with the model's own origin.
vec3 nodeOrigin(const Model& m, const std::vector<glm::mat4>& parts, const char* name) {
    int n = m.node(name);
    return n >= 0 ? vec3(parts[n][3]) : vec3(0);
}

}  // namespace

std::string weaponModelName(const ActiveWeapon& weapon) {
    std::string name = weapon.entity().name();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "weapons/" + name;
}

// With current_ at 0 the next weapon counts as a first draw: it has no predecessor, and its raise
// starts at the time it is seen.
void WeaponView::reset() {
    held_.reset();
    current_ = previous_ = 0;
    lastShots_ = -1;
    kick_ = kickVelocity_ = 0;
    reloadStart_ = reloadProgress_ = -1;
    switchProgress_ = 1;
    scope_ = 0;
}

std::optional<vec3> WeaponView::muzzleInCamera() const {
    if (!held_) return std::nullopt;
    return vec3(held_->cameraSpace * vec4(nodeOrigin(*held_->model, held_->parts, "Muzzle"), 1));
}

void WeaponView::update(World& world, float dt) {
    const CameraRigLink* rig = CameraRigLink::find(world);
    const WeaponInventory* inv = world.findObjectOfType<WeaponInventory>();
    const ActiveWeapon* w = inv ? inv->current() : nullptr;
    // current_ stays as it is, so returning to the same weapon does not replay the raise. Clearing
    // lastShots_ keeps shots fired in the meantime from kicking all at once.
    if (!w || (rig && rig->thirdPersonActive)) {
        held_.reset();
        scope_ = 0;
        lastShots_ = -1;
        return;
    }
    const float now = world.clock().time();
    const std::string name = weaponModelName(*w);
    const Model* model = models_.find(name);
    if (!model) model = models_.find("weapons/jackal");
    if (!model) return;

    // what changed since the last frame: a switch, shots, a reload
    if (w->objectId() != current_) {
        previous_ = current_;
        // held_ still has the last frame's pose here, so this is the model that was on show. With
        // nothing held the name is empty and the new weapon simply rises.
        previousModel_ = held_ && held_->model ? held_->model->name : std::string();
        current_ = w->objectId();
        // Counts from the inventory's own switch time, but no further back than one switchTime.
        // With a switch at 10, a switchTime of 0.5 and now 10.1, progress is 0.2; an old time of 3
        // gives 9.6 and a finished switch.
        switchStart_ = previous_ ? std::max(inv->lastSwitchTime, now - inv->switchTime) : now;
        lastShots_ = -1;
        reloadStart_ = -1;
    }
    switchProgress_ = std::clamp((now - switchStart_) / std::max(inv->switchTime, 0.05f), 0.0f, 1.0f);
    // The first frame with a weapon only records its counter, so its earlier shots give no kick.
    const int shots = lastShots_ < 0 ? 0 : w->shotsFired - lastShots_;
    lastShots_ = w->shotsFired;
    if (shots > 0) {
        // At most three shots count in one frame: five add 27, as three do.
        kickVelocity_ += 9.0f * static_cast<float>(std::min(shots, 3));
        seed_ = seed_ * 1664525u + 1013904223u;
        // The upper 24 bits of the seed become a fraction from 0 up to 1, so the roll lies between
        // -3 and 3.
        roll_ = (static_cast<float>(seed_ >> 8) / 16777216.0f - 0.5f) * 6;
    }
    if (w->reloading && reloadStart_ < 0) reloadStart_ = now;
    if (!w->reloading) reloadStart_ = -1;
    reloadProgress_ = reloadStart_ < 0 ? -1 : std::clamp((now - reloadStart_) / std::max(w->reloadTime, 0.1f), 0.0f, 1.0f);

    // the kick is a stiff spring, so fast fire stacks up into a shake and settles quickly
    if (dt > 0) {
        const float stiff = 320, damp = 28;
        // Steps of at most 1/240 s keep the stiff spring stable when a frame is long; a frame of
        // 1/60 s takes about four.
        for (float left = dt; left > 0; left -= 1.0f / 240) {
            float h = std::min(left, 1.0f / 240);
            kickVelocity_ += (-stiff * kick_ - damp * kickVelocity_) * h;
            kick_ += kickVelocity_ * h;
        }
        // An exponential decay comes out the same however the time is split into frames.
        roll_ *= std::exp(-dt * 10);
    }
    const PlayerMotor* motor = world.findObjectOfType<PlayerMotor>();
    const IronSights* iron = world.findObjectOfType<IronSights>();
    const CameraWeaponAnimator* bob = world.findObjectOfType<CameraWeaponAnimator>();
    const float zoom = smoothstep(0, 1, iron ? iron->zoomAmount : 0);
    const bool sprinting = motor && motor->sprinting && motor->moving && zoom < 0.1f;
    sprint_ = std::clamp(sprint_ + (sprinting ? dt : -dt) * 5, 0.0f, 1.0f);
    // Only the last part of the zoom brings in the scope: a zoomAmount of 0.7 gives 0, 0.85 gives
    // 0.5 and 1 gives 1.
    scope_ = w->scopedAim ? smoothstep(0.7f, 1.0f, iron ? iron->zoomAmount : 0) : 0;

    // the weapon on show: during the first part of a switch, the old one going down
    const Model* shown = model;
    float drop = 0;
    // The old weapon sinks over the first 40% and the new one rises over the rest: progress 0.2 is
    // the old at drop 0.5, 0.7 the new at drop 0.5.
    if (switchProgress_ < 1) {
        const Model* old = previousModel_.empty() ? nullptr : models_.find(previousModel_);
        if (old && switchProgress_ < 0.4f) {
            shown = old;
            drop = switchProgress_ / 0.4f;
        } else {
            drop = old ? 1 - (switchProgress_ - 0.4f) / 0.6f : 1 - switchProgress_;
        }
    }

    HeldWeapon h;
    h.model = shown;
    h.weaponId = current_;
    h.parts = shown->restPose();
    const vec3 sight = nodeOrigin(*shown, h.parts, "Sight");
    const vec3 muzzle = nodeOrigin(*shown, h.parts, "Muzzle");
    // The length to the muzzle decides, so a model without a Muzzle node is also held as a pistol.
    const bool pistol = muzzle.z < 0.25f;

    // hip or sights: at the sights the sight line runs down the middle of the view
    // at the hip the stock stays just ahead of the eye, so no part crosses the near plane
    const float stock = std::max(0.0f, -shown->bounds.min.z);
    vec3 hip = pistol ? vec3(0.13f, -0.11f, 0.32f) : vec3(0.16f, -0.19f, stock + 0.14f);
    // Subtracting the sight's offset puts the Sight node on the view axis at full zoom, where the
    // base angles are zero.
    vec3 aim = vec3(0, 0, pistol ? 0.38f : 0.28f) - sight;
    vec3 at = glm::mix(hip, aim, zoom);
    vec3 angles = glm::mix(vec3(0, -3, 0), vec3(0), zoom);

    const float recoil = w->recoil;
    at.z -= kick_ * (0.06f + 0.01f * recoil);
    at.y += kick_ * 0.008f;
    angles.x -= kick_ * (1.5f + 1.2f * recoil) * (1 - 0.5f * zoom);
    angles.z += roll_ * kick_;

    if (reloadProgress_ >= 0) {
        const float p = reloadProgress_;
        const float low = smoothstep(0, 0.15f, p) * (1 - smoothstep(0.82f, 1, p));
        at.y -= 0.06f * low;
        at.x -= 0.02f * low;
        angles.x += 10 * low;
        angles.z += 28 * low;
        angles.y -= 8 * low;
        const int mag = shown->node("Magazine");
        if (mag >= 0) {
            glm::mat4 offset(1);
            if (shown->name == "weapons/cobra") {
                // shells in one by one, each with a pull of the pump at the end
                float pump = p > 0.7f && p < 0.9f ? std::sin((p - 0.7f) / 0.2f * 3.14159265f) : 0;
                offset = glm::translate(glm::mat4(1), vec3(0, 0, -0.09f * pump));
            } else {
                // Out is 0 until p reaches 0.18, 1 from 0.38 to 0.5, and 0 again from 0.72.
                float out = smoothstep(0.18f, 0.38f, p) * (1 - smoothstep(0.5f, 0.72f, p));
                offset = glm::translate(glm::mat4(1), vec3(0.02f * out, -0.3f * out, -0.04f * out)) *
                         glm::mat4_cast(eulerToQuat(vec3(25 * out, 0, 15 * out)));
            }
            const glm::mat4 base = h.parts[mag];
            // The offset stands on the right, so it moves the part in its own space. parts starts
            // from the rest pose on each frame, so offsets do not pile up.
            h.parts[mag] = base * offset;
        }
        at.y += 0.012f * std::sin(smoothstep(0.72f, 0.8f, p) * 3.14159265f);  // the magazine slapped home
    }

    at.y -= 0.32f * drop * drop;
    angles.x += 40 * drop;

    angles += vec3(14, -28, -8) * sprint_;
    at += vec3(-0.03f, -0.02f, -0.02f) * sprint_;

    if (iron) at += vec3(iron->sideSway, iron->raiseSway, 0) * (1 - 0.7f * zoom);
    if (bob && bob->amount > 0) {
        float k = bob->amount * (1 - 0.85f * zoom);
        at.x += std::sin(bob->phase) * 0.007f * k;
        // The absolute cosine dips twice in one cycle of the phase, while the sideways sine swings
        // once.
        at.y -= std::abs(std::cos(bob->phase)) * 0.009f * k;
        angles.z += std::sin(bob->phase) * 1.2f * k;
    }

    h.cameraSpace = glm::translate(glm::mat4(1), at) * glm::mat4_cast(eulerToQuat(angles));
    // held gives null from here on, while scope_ keeps its value for the caller.
    if (scope_ > 0.6f) {
        held_.reset();  // the scope fills the view
        return;
    }
    held_ = std::move(h);
}

}  // namespace sk::desktop

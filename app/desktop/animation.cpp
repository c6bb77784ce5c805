/*
 * Samples keyed clips into local poses, mixes poses by weight, and multiplies them down the node
 * tree into model-space matrices. The soldier's animator builds on this: each update first moves
 * its weights and clocks from the facts of the frame, then rebuilds the pose from rest in layers.
 * The order of the layers matters, because each one starts from or covers the result of the one
 * before: locomotion, upper body, flinch, death.
 */
#include "app/desktop/animation.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace sk::desktop {

namespace {

// Channels store a rotation as x, y, z, w, while the constructor takes w first.
quat toQuat(vec4 v) { return quat(v.w, v.x, v.y, v.z); }

// The channel's value at `t`: keys are linear, held flat past either end.
vec4 channelAt(const ModelChannel& c, float t, bool rotation) {
    // The channel needs at least one key, and as many values as times.
    const auto& ts = c.times;
    if (t <= ts.front()) return c.values.front();
    if (t >= ts.back()) return c.values.back();
    // The two returns above leave t strictly inside the keys, so both i - 1 and i are valid. With
    // keys at 0, 0.5 and 1, t = 0.6 gives i = 2 and f = 0.2.
    auto it = std::upper_bound(ts.begin(), ts.end(), t);
    std::size_t i = static_cast<std::size_t>(it - ts.begin());
    float span = ts[i] - ts[i - 1];
    float f = span > 0 ? (t - ts[i - 1]) / span : 0;
    if (!rotation) return glm::mix(c.values[i - 1], c.values[i], f);
    quat q = glm::slerp(toQuat(c.values[i - 1]), toQuat(c.values[i]), f);
    return {q.x, q.y, q.z, q.w};
}

// Moves at a constant rate and stops exactly at the target. A full change from 0 to 1 takes
// kBlendSeconds at any frame rate: with 0.2 s, a frame of 0.05 s moves the value by 0.25.
float approach(float value, float target, float dt) {
    float step = dt / kBlendSeconds;
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

}  // namespace

Pose restPose(const Model& m) {
    Pose p(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) p[i] = {m.nodes[i].translation, m.nodes[i].rotation};
    return p;
}

// Writes only the nodes and parts the clip has channels for; the rest of the pose keeps what it
// held. Callers therefore fill the pose first, with the rest pose or the layers so far.
void sampleClip(const ModelClip& clip, float time, Pose& pose) {
    for (const ModelChannel& c : clip.channels) {
        if (c.node < 0 || c.node >= static_cast<int>(pose.size())) continue;
        vec4 v = channelAt(c, time, c.rotation);
        if (c.rotation) pose[c.node].rotation = glm::normalize(toQuat(v));
        else pose[c.node].translation = vec3(v);
    }
}

// A mask needs an entry for each node of the pose. Weight 1 replaces the node, and larger weights
// count as 1.
void blendPose(Pose& pose, const Pose& other, float weight, const std::vector<bool>* mask) {
    if (weight <= 0) return;
    weight = std::min(weight, 1.0f);
    for (std::size_t i = 0; i < pose.size() && i < other.size(); ++i) {
        if (mask && !(*mask)[i]) continue;
        pose[i].translation = glm::mix(pose[i].translation, other[i].translation, weight);
        pose[i].rotation = glm::slerp(pose[i].rotation, other[i].rotation, weight);
    }
}

// Parents must stand before their children in the node list, since a parent's finished matrix is
// read here. Scale comes from the model alone, as poses carry none.
std::vector<glm::mat4> modelSpace(const Model& m, const Pose& pose) {
    std::vector<glm::mat4> out(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) {
        const ModelNode& n = m.nodes[i];
        const PartPose& p = i < pose.size() ? pose[i] : PartPose{n.translation, n.rotation};
        glm::mat4 local = glm::scale(glm::translate(glm::mat4(1), p.translation) * glm::mat4_cast(p.rotation), n.scale);
        out[i] = n.parent >= 0 ? out[n.parent] * local : local;
    }
    return out;
}

// Keeps pointers to the model's clips, so the model must outlive the animator. A clip that is null
// just leaves its layer out of update().
SoldierAnimator::SoldierAnimator(const Model& model) {
    static const char* names[LocoCount] = {"idle", "walk", "run", "crouch"};
    for (int i = 0; i < LocoCount; ++i) loco_[i] = model.clip(names[i]);
    aim_ = model.clip("aim");
    shoot_ = model.clip("shoot");
    reload_ = model.clip("reload");
    hit_ = model.clip("hit");
    death_ = model.clip("death");
    // Without a death clip the length stays 1, so lyingDown() still turns true one second after
    // death.
    if (death_) deathLength_ = death_->length;
    rest_ = restPose(model);
    pose_ = rest_;
    // the upper body is the spine and everything it carries
    upperMask_.assign(model.nodes.size(), false);
    const int spine = model.node("Spine");
    for (std::size_t i = 0; i < model.nodes.size(); ++i)
        for (int n = static_cast<int>(i); n >= 0; n = model.nodes[n].parent)
            if (n == spine) upperMask_[i] = true;
    // The flinch is measured against its own first frame, so it adds nothing at time 0, even if
    // the clip does not start in the rest pose.
    hitRest_ = rest_;
    if (hit_) sampleClip(*hit_, 0, hitRest_);
}

// Crouching wins over speed, and anything under 0.25 m/s counts as standing. An attacking soldier
// (state 3) that moves falls through to the last line: at 4 m/s it runs, at 2 m/s it walks.
SoldierAnimator::Loco SoldierAnimator::choose(const SoldierFacts& f) const {
    if (f.crouched) return Crouch;
    if (f.speed < 0.25f) return Idle;
    if (f.animState == 2) return Run;
    if (f.animState == 1) return Walk;
    return f.speed > 3 ? Run : Walk;  // moving without a walk state: the player's body
}

const char* SoldierAnimator::locomotion() const {
    static const char* names[LocoCount] = {"idle", "walk", "run", "crouch"};
    return dead_ ? "death" : names[current_];
}

void SoldierAnimator::update(const SoldierFacts& f, float dt) {
    // what the body is doing now
    if (f.dead && !dead_) {
        dead_ = true;
        deathTime_ = 0;
    }
    // Still chosen after death, so the legs keep a pose for the death clip to fade in over.
    current_ = choose(f);
    for (int i = 0; i < LocoCount; ++i) weights_[i] = approach(weights_[i], i == current_ ? 1.0f : 0.0f, dt);
    if (f.shots > 0) shootTime_ = 0;
    // Starts the clock only when it is idle at -1; a reload flag that stays up for many frames
    // must not restart the clip each time.
    if (f.reloading && reloadTime_ < 0) reloadTime_ = 0;
    if (!f.reloading) reloadTime_ = -1;
    if (f.hit && !dead_) hitTime_ = 0;

    // clocks: the legs keep pace with the ground actually covered
    const ModelClip* gait = loco(current_ == Run ? Run : Walk);
    if (gait && gait->length > 0) {
        float natural = gait->speed > 0 ? gait->speed : 1.0f;
        // The clip plays faster or slower to match the ground covered: a gait made for 1.5 m/s
        // plays at double rate at 3 m/s. The clamp keeps the legs from freezing or blurring.
        float rate = std::clamp(f.speed / natural, 0.3f, 2.2f);
        // The phase is a fraction of the cycle, not seconds, so clips of different lengths can
        // share it. At rate 2, a frame of 0.1 s in a 1 s clip adds 0.2.
        gaitPhase_ = std::fmod(gaitPhase_ + dt * rate / gait->length, 1.0f);
    }
    if (const ModelClip* c = loco(Crouch); c && c->length > 0 && c->speed > 0)
        crouchPhase_ = std::fmod(crouchPhase_ + dt * std::min(f.speed / c->speed, 2.0f) / c->length, 1.0f);
    idleTime_ += dt;
    shootTime_ += dt;
    if (reloadTime_ >= 0) reloadTime_ += dt;
    hitTime_ += dt;
    if (dead_) {
        deathTime_ = std::min(deathTime_ + dt, deathLength_);
        deathWeight_ = approach(deathWeight_, 1, dt);
    }

    // locomotion, cross-faded
    pose_ = rest_;
    float total = 0;
    for (int i = 0; i < LocoCount; ++i) {
        const ModelClip* c = loco(i);
        if (!c || weights_[i] <= 0) continue;
        scratch_ = rest_;
        float t = i == Idle ? std::fmod(idleTime_, std::max(c->length, 1e-3f))
                : i == Crouch ? crouchPhase_ * c->length
                              : gaitPhase_ * c->length;
        sampleClip(*c, t, scratch_);
        total += weights_[i];
        // Dividing by the running total makes a weighted average of the clips. With idle at 0.25
        // and walk at 0.75, idle goes in at 0.25 / 0.25 = 1 and replaces the rest pose, then walk
        // goes in at 0.75 / 1.
        blendPose(pose_, scratch_, weights_[i] / total);
    }

    // the upper body: a reload, a shot, or the aim
    const ModelClip* upper = nullptr;
    float upperTime = 0;
    if (reloadTime_ >= 0 && reload_) {
        upper = reload_;
        // Stretches the clip over the weapon's reload time: one second into a 2 s reload, a 3 s
        // clip is sampled at 1.5 s.
        upperTime = reloadTime_ / std::max(f.reloadSeconds, 0.1f) * reload_->length;
    } else if (shoot_ && shootTime_ < shoot_->length) {
        upper = shoot_;
        upperTime = shootTime_;
    } else if (aim_ && (f.aiming || f.animState == 3)) {
        upper = aim_;
        upperTime = std::fmod(idleTime_, std::max(aim_->length, 1e-3f));
    }
    upperWeight_ = approach(upperWeight_, upper && !dead_ ? 1.0f : 0.0f, dt);
    if (upper) {
        // Starts from the locomotion pose, so upper-body nodes the clip does not move follow the
        // legs' clip.
        scratch_ = pose_;
        sampleClip(*upper, upperTime, scratch_);
        blendPose(pose_, scratch_, upperWeight_, &upperMask_);
    }

    // a hit's flinch, added to whatever the body is doing
    if (hit_ && hitTime_ < hit_->length) {
        scratch_ = hitRest_;
        sampleClip(*hit_, hitTime_, scratch_);
        for (std::size_t i = 0; i < pose_.size(); ++i) {
            // The turn from the flinch's first frame to now, applied in the node's own axes after
            // its current rotation.
            pose_[i].rotation = pose_[i].rotation * (glm::inverse(hitRest_[i].rotation) * scratch_[i].rotation);
            pose_[i].translation += scratch_[i].translation - hitRest_[i].translation;
        }
    }

    // death over everything; it holds its last key, so the body stays down
    if (dead_ && death_) {
        // Starts from rest rather than the live pose, so nodes without death keys settle instead
        // of walking on once the weight reaches 1.
        scratch_ = rest_;
        sampleClip(*death_, deathTime_, scratch_);
        blendPose(pose_, scratch_, deathWeight_);
    }
}

}  // namespace sk::desktop

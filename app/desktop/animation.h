#pragma once
// Part animation of the models: clips sampled into local poses and blended, and the
// soldier's animator, which turns what a soldier is doing in the game (moving, crouching,
// aiming, shooting, reloading, being hit, dying) into a layered pose that cross-fades in
// about 0.2 s: locomotion for the whole body, an upper-body layer for aim, shots and
// reloads, the flinch of a hit added on top, and death over everything, held at its end.

#include <vector>

#include <glm/glm.hpp>

#include "app/desktop/model.h"

namespace sk::desktop {

inline constexpr float kBlendSeconds = 0.2f;

struct PartPose {
    vec3 translation{0};
    quat rotation = kIdentity;
};
using Pose = std::vector<PartPose>;  // one per model node, local to its parent

Pose restPose(const Model& m);
// Writes the clip's channels at `time` seconds (clamped to the clip) into `pose`.
void sampleClip(const ModelClip& clip, float time, Pose& pose);
// pose = mix(pose, other, weight) for the nodes `mask` lets through (all when null).
void blendPose(Pose& pose, const Pose& other, float weight, const std::vector<bool>* mask = nullptr);
// Model-space matrices of every node.
std::vector<glm::mat4> modelSpace(const Model& m, const Pose& pose);

// What the game shows of a soldier in one frame.
struct SoldierFacts {
    float speed = 0;        // measured ground speed, m/s
    int animState = 0;      // the state machine's "AnimState": 0 idle, 1 walk, 2 run, 3 attack
    bool crouched = false;
    bool aiming = false;
    int shots = 0;          // shots fired since the last frame
    bool reloading = false;
    float reloadSeconds = 1.5f;
    bool hit = false;       // hit points dropped since the last frame
    bool dead = false;
};

class SoldierAnimator {
public:
    explicit SoldierAnimator(const Model& model);

    // One frame of `dt` scaled seconds.
    void update(const SoldierFacts& facts, float dt);
    const Pose& pose() const { return pose_; }
    // The locomotion clip in charge ("idle", "walk", "run", "crouch" or "death").
    const char* locomotion() const;
    float upperWeight() const { return upperWeight_; }
    bool lyingDown() const { return dead_ && deathTime_ >= deathLength_; }

private:
    enum Loco { Idle, Walk, Run, Crouch, LocoCount };
    const ModelClip* loco(int i) const { return loco_[i]; }
    Loco choose(const SoldierFacts& f) const;

    const ModelClip* loco_[LocoCount] = {};
    const ModelClip *aim_ = nullptr, *shoot_ = nullptr, *reload_ = nullptr, *hit_ = nullptr, *death_ = nullptr;
    std::vector<bool> upperMask_;
    Pose rest_, pose_, scratch_, hitRest_;

    float weights_[LocoCount] = {1, 0, 0, 0};
    float gaitPhase_ = 0;  // shared by walk and run so a change of pace keeps the feet in step
    float idleTime_ = 0, crouchPhase_ = 0;
    float upperWeight_ = 0;
    float shootTime_ = 1e9f, reloadTime_ = -1;
    float hitTime_ = 1e9f;
    bool dead_ = false;
    float deathTime_ = 0, deathWeight_ = 0, deathLength_ = 1;
    Loco current_ = Idle;
};

}  // namespace sk::desktop

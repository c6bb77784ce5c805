#include "app/autopilot/fighter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace sk::app {

namespace {

constexpr float kDegrees = 57.29577951f;

vec3 flat(vec3 v) { return {v.x, 0, v.z}; }
float flatDistance(vec3 a, vec3 b) { return glm::length(flat(a - b)); }

float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// Where a body part shows: the middle of its collider, else the part itself.
vec3 partPoint(const LocationDamage& part) {
    if (auto* c = part.getComponent<Collider>()) return c->bounds().center();
    return part.position();
}

DamageReceiver* receiverOf(const Entity& e) {
    if (auto* r = e.getComponent<DamageReceiver>()) return r;
    if (auto* r = e.getComponentInChildren<DamageReceiver>()) return r;
    return e.getComponentInParent<DamageReceiver>();
}

}  // namespace

void Fighter::frame(World& world) {
    Player p;
    if (!findPlayer(world, p)) return;
    ScriptedInput& keys = controls(*p.input);
    if (p.controller && p.controller->dead) {
        keys.releaseAll();
        return;
    }
    // perceive
    perceive(world, p);
    const SeenEnemy* target = pickTarget();
    target_ = target ? target->entity : Ref<Entity>();
    // decide and move
    std::optional<vec3> goal = pickGoal(world, p, target);
    vec3 dir = walk(world, p, goal);
    // aim and shoot
    aim(world, p, target, dir);
    shoot(world, p, target);
}

void Fighter::release() {
    if (keys_ && mapper_ && mapper_->backend() == keys_.get()) keys_->releaseAll();
    path_.clear();
    pathGoal_.reset();
    cover_.reset();
}

bool Fighter::findPlayer(World& world, Player& p) {
    p.motor = world.findObjectOfType<PlayerMotor>();
    if (!p.motor) return false;
    p.controller = p.motor->getComponent<PlayerController>();
    p.look = p.motor->mouseLook ? p.motor->mouseLook.get() : world.findObjectOfType<MouseLook>();
    p.input = p.motor->input ? p.motor->input.get() : p.motor->getComponent<InputMapper>();
    p.camera = Camera::main(world);
    if (!p.look || !p.input || !p.camera) return false;
    if (p.controller && p.controller->weaponObj)
        if (auto* inv = p.controller->weaponObj->getComponent<WeaponInventory>()) p.weapon = inv->current();
    p.feet = p.motor->transform().position() - kUp * (p.motor->capsuleHeight() * 0.5f);
    p.eye = p.camera->transform().position();
    return true;
}

ScriptedInput& Fighter::controls(InputMapper& input) {
    if (auto* scripted = dynamic_cast<ScriptedInput*>(input.backend())) {
        // share the scripted controls the program already gave the player
        if (!keys_ || keys_.get() != scripted) keys_ = std::shared_ptr<ScriptedInput>(std::shared_ptr<void>(), scripted);
    } else {
        keys_ = std::make_shared<ScriptedInput>();
        input.setBackend(keys_);
    }
    mapper_ = &input;
    return *keys_;
}

void Fighter::perceive(World& world, const Player& p) {
    enemies_.clear();
    LayerMask mask = p.weapon ? p.weapon->bulletMask : kDefaultRaycastLayers;
    float range = p.weapon ? p.weapon->range : 300.0f;
    const Transform& shooter = p.motor->transform();
    for (Entity* e : world.findAllWithTag("Finish")) {
        DamageReceiver* receiver = receiverOf(*e);
        if (receiver && receiver->dead()) continue;
        SeenEnemy s;
        s.entity = e;
        s.hitPoints = receiver ? receiver->hitPoints : 0.0f;
        s.feet = e->transform().position();
        s.head = s.feet + kUp * 1.6f;
        s.body = s.feet + kUp * 1.0f;
        const LocationDamage* head = nullptr;
        const LocationDamage* body = nullptr;
        for (LocationDamage* part : e->getComponentsInChildren<LocationDamage>()) {
            bool headPart = static_cast<bool>(part->headshotSound);
            if (!head || headPart || part->damageMultiplier > head->damageMultiplier) head = part;
            if (!body || part->damageMultiplier < body->damageMultiplier) body = part;
        }
        if (head) s.head = partPoint(*head);
        if (body) s.body = partPoint(*body);
        s.distance = glm::distance(p.eye, s.body);
        auto seen = [&](vec3 point) {
            vec3 d = point - p.eye;
            float len = glm::length(d);
            if (len > range) return false;
            auto hit = traceShot(world, p.eye, d, len + 0.5f, mask, shooter);
            return hit && hit->transform && hit->transform->isChildOf(e->transform());
        };
        s.bodyVisible = seen(s.body);
        s.headVisible = seen(s.head);
        enemies_.push_back(s);
    }
    std::sort(enemies_.begin(), enemies_.end(),
              [](const SeenEnemy& a, const SeenEnemy& b) { return a.distance < b.distance; });
}

const SeenEnemy* Fighter::pickTarget() {
    const SeenEnemy* kept = nullptr;
    const SeenEnemy* nearestSeen = nullptr;
    for (const SeenEnemy& s : enemies_) {
        if (target_ && s.entity == target_) kept = &s;
        if (!nearestSeen && s.visible()) nearestSeen = &s;
    }
    // stay on the one in the sights unless another in sight is clearly closer: the near
    // ones are the ones that hit
    if (kept && kept->visible() && kept->distance <= nearestSeen->distance + 3) return kept;
    if (nearestSeen) return nearestSeen;
    // nobody in sight: keep walking toward the one we were after, so the route holds
    if (kept) return kept;
    return enemies_.empty() ? nullptr : &enemies_.front();
}

std::optional<vec3> Fighter::pickGoal(World& world, const Player& p, const SeenEnemy* target) {
    float now = world.clock().time();
    float dt = world.clock().deltaTime();
    float hp = p.controller ? p.controller->hitPoints : 100.0f;
    float maxHp = p.controller ? p.controller->maximumHitPoints : 100.0f;
    if (lastHitPoints_ >= 0 && hp < lastHitPoints_) hurtTotal_ += lastHitPoints_ - hp;
    lastHitPoints_ = hp;
    hurtTotal_ *= std::exp(-dt / 2.0f);
    bool inSight = target && target->visible();

    // back off behind something when a fight goes badly
    if (cover_ && now < coverUntil_) return cover_;
    cover_.reset();
    if (inSight && (hurtTotal_ > 30 || hp < maxHp * 0.35f) && hp < maxHp * 0.5f) {
        hurtTotal_ = 0;
        cover_ = findCover(world, p, *target);
        coverUntil_ = now + 2.0f;
        if (cover_) return cover_;
    }
    if (hp < maxHp * 0.5f && !inSight)
        if (auto health = nearestPickup(world, p, "Health", 40)) return health;
    // shooting from here while the shots land; close in when they stop landing
    if (inSight && target->entity != stalledOn_) {
        float targetHp = target->hitPoints;
        if (targetHp < stallHp_ || target->entity != stallTarget_) {
            stallTarget_ = target->entity;
            stallHp_ = targetHp;
            stallSince_ = now;
        } else if (now - stallSince_ > 3.0f) {
            stalledOn_ = target->entity;
            closeInUntil_ = now + 2.5f;
        }
    }
    if (now >= closeInUntil_) stalledOn_.reset();
    if (inSight && target->distance < engageRange && now >= closeInUntil_) return std::nullopt;
    if (!inSight)
        if (auto cash = nearestPickup(world, p, "Cash", 6)) return cash;
    if (p.weapon && p.weapon->ammo + p.weapon->bulletsLeft < p.weapon->bulletsPerClip)
        if (auto ammo = nearestPickup(world, p, "AmmoCheck", 40)) return ammo;
    if (target) return target->feet;
    return std::nullopt;
}

std::optional<vec3> Fighter::nearestPickup(World& world, const Player& p, const char* tag, float within) {
    std::optional<vec3> best;
    float bestDist = within;
    for (Entity* e : world.findAllWithTag(tag)) {
        vec3 at = e->transform().position();
        float d = glm::distance(at, p.feet);
        // an ammunition crate stays after it refills; standing in it again gives nothing
        if (d < 0.8f && std::string_view(tag) == "AmmoCheck") continue;
        if (d < bestDist) {
            bestDist = d;
            best = at;
        }
    }
    return best;
}

std::optional<vec3> Fighter::findCover(World& world, const Player& p, const SeenEnemy& threat) {
    auto& nav = world.service<NavSystem>();
    auto& physics = world.service<PhysicsWorld>();
    std::optional<vec3> best;
    float bestCost = kInfinity;
    for (float radius : {3.0f, 5.0f, 8.0f}) {
        for (int i = 0; i < 16; ++i) {
            float a = static_cast<float>(i) * (360.0f / 16) / kDegrees;
            auto spot = nav.samplePosition(p.feet + vec3(std::cos(a), 0, std::sin(a)) * radius, 1.5f);
            if (!spot) continue;
            if (!physics.lineTest(threat.head, *spot + kUp * 1.6f)) continue;
            auto route = nav.findPath(p.feet, *spot);
            if (!route || route->empty()) continue;
            float cost = 0;
            for (std::size_t k = 1; k < route->size(); ++k) cost += glm::distance((*route)[k - 1], (*route)[k]);
            if (cost < bestCost) {
                bestCost = cost;
                best = *spot;
            }
        }
        if (best) break;
    }
    return best;
}

vec3 Fighter::walk(World& world, const Player& p, std::optional<vec3> goal) {
    float now = world.clock().time();
    if (!goal) {
        path_.clear();
        pathGoal_.reset();
        progressAt_ = p.feet;
        progressTime_ = now;
        return vec3(0);
    }
    bool replan = path_.empty() || !pathGoal_ || glm::distance(*goal, *pathGoal_) > 1.0f || now - pathTime_ > 1.0f;
    if (replan) {
        auto found = world.service<NavSystem>().findPath(p.feet, *goal);
        path_ = found && !found->empty() ? *found : std::vector<vec3>{p.feet, *goal};
        pathGoal_ = goal;
        pathTime_ = now;
    }
    while (path_.size() > 1 && flatDistance(path_.front(), p.feet) < 0.5f) path_.erase(path_.begin());
    vec3 to = flat(path_.front() - p.feet);
    if (glm::length(to) < 0.3f) return vec3(0);

    // walking but getting nowhere: hop and sidestep, the other way each time
    if (now - progressTime_ > 1.5f) {
        if (flatDistance(p.feet, progressAt_) < 0.5f) {
            unstickUntil_ = now + 0.6f;
            unstickSide_ = -unstickSide_;
            jumpHeld_ = true;
            pathTime_ = -100;
        }
        progressAt_ = p.feet;
        progressTime_ = now;
    }
    return glm::normalize(to);
}

void Fighter::aim(World& world, const Player& p, const SeenEnemy* target, vec3 moveDir) {
    ScriptedInput& keys = *keys_;
    float now = world.clock().time();

    // move axes are the body's, and the body faces the view's heading
    float h = p.look->heading / kDegrees;
    vec3 fwd(std::sin(h), 0, std::cos(h));
    vec3 right(std::cos(h), 0, -std::sin(h));
    float mx = glm::dot(moveDir, right), my = glm::dot(moveDir, fwd);
    if (now < unstickUntil_) mx = std::clamp(mx + unstickSide_, -1.0f, 1.0f);
    keys.setAxis(Axis::MoveX, mx);
    keys.setAxis(Axis::MoveY, my);
    keys.set(Action::Jump, jumpHeld_);
    jumpHeld_ = false;

    bool inSight = target && target->visible();
    bool farWalk = target && !inSight && target->distance > 20;
    keys.set(Action::Sprint, !inSight && my > 0.7f && (farWalk || !target));

    vec3 look(0);
    if (inSight) {
        // the head takes a third of the shots the body does, but it is a small mark far off
        bool head = target->headVisible && (target->distance < headRange || !target->bodyVisible);
        look = (head ? target->head : target->body) - p.eye;
    } else if (target && !farWalk) {
        look = target->body - p.eye;  // ready for the corner it will step out of
    } else if (glm::length(moveDir) > 0) {
        look = moveDir;
    }
    float lx = 0, ly = 0;
    if (glm::length(look) > 1e-3f) {
        float yaw = std::atan2(look.x, look.z) * kDegrees;
        float pitch = std::atan2(look.y, glm::length(flat(look))) * kDegrees;
        if (!inSight && !(target && !farWalk)) pitch = 0;
        float dyaw = wrap180(yaw - (p.look->heading + p.look->recoilX));
        float dpitch = pitch - (p.look->pitch + p.look->recoilY);
        float dt = world.clock().unscaledDeltaTime() > 0 ? world.clock().unscaledDeltaTime() : 1.0f / 60;
        float maxStep = turnRate * dt;
        float sens = p.look->sensitivity != 0 ? p.look->sensitivity : 1.0f;
        lx = std::clamp(dyaw, -maxStep, maxStep) / sens;
        ly = std::clamp(dpitch, -maxStep, maxStep) / sens;
    }
    keys.setAxis(Axis::LookX, lx);
    keys.setAxis(Axis::LookY, ly);
}

void Fighter::shoot(World& world, const Player& p, const SeenEnemy* target) {
    ScriptedInput& keys = *keys_;
    bool inSight = target && target->visible();
    ActiveWeapon* w = p.weapon;
    keys.set(Action::Zoom, inSight && !(w && w->reloading));

    bool onTarget = w && !w->reloading && crosshairOnEnemy(world, p);
    if (w && !w->automatic) fireHeld_ = onTarget && !fireHeld_;  // each shot wants its own press
    else fireHeld_ = onTarget;
    keys.set(Action::Fire, fireHeld_);

    // top up the magazine while nobody is in sight
    bool wantReload = w && !inSight && !w->reloading && w->ammo > 0 && w->bulletsLeft < w->bulletsPerClip / 3;
    keys.set(Action::Reload, wantReload && !reloadHeld_);
    reloadHeld_ = wantReload && !reloadHeld_;

    // nothing left in this gun at all: take the next one
    keys.set(Action::NextWeapon, w && w->bulletsLeft <= 0 && w->ammo <= 0 && !keys.held(Action::NextWeapon));
}

bool Fighter::crosshairOnEnemy(World& world, const Player& p) {
    const Transform& view = p.camera->transform();
    LayerMask mask = p.weapon ? p.weapon->bulletMask : kDefaultRaycastLayers;
    float range = p.weapon ? p.weapon->range : 300.0f;
    auto hit = traceShot(world, view.position(), view.forward(), range, mask, p.motor->transform());
    if (!hit || !hit->transform) return false;
    for (const SeenEnemy& s : enemies_)
        if (s.entity && hit->transform->isChildOf(s.entity->transform())) return true;
    return false;
}

} // namespace sk::app

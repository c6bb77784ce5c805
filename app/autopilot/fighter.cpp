#include "app/autopilot/fighter.h"

#include <algorithm>
#include <cmath>

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace sk::app {

namespace {

// Soldiers of this side fight with the player; every other side shoots at it.
constexpr int kPlayerSide = 1;
// Number keys 1 to 6 take the weapon in that slot.
constexpr int kWeaponKeys = 6;
// Where a soldier's shots go: the middle of the player's body, this high above the feet.
constexpr float kBodyHeight = 1.5f;
// The marks a shot aims at: half a soldier's chest, and its head.
constexpr float kBodyHalfWidth = 0.3f;
constexpr float kHeadRadius = 0.16f;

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

bool standing(const Entity& soldier) {
    DamageReceiver* receiver = receiverOf(soldier);
    return !receiver || !receiver->dead();
}

// Nav mesh spots on rings around a point, nearest ring first.
template <class Visit>
void ringSpots(NavSystem& nav, vec3 around, std::initializer_list<float> radii, int perRing, float snap, Visit visit) {
    for (float radius : radii) {
        for (int i = 0; i < perRing; ++i) {
            float a = glm::radians(static_cast<float>(i) * (360.0f / static_cast<float>(perRing)));
            if (auto spot = nav.samplePosition(around + vec3(std::cos(a), 0, std::sin(a)) * radius, snap)) visit(*spot);
        }
    }
}

float pathLength(const std::vector<vec3>& route) {
    float length = 0;
    for (std::size_t k = 1; k < route.size(); ++k) length += glm::distance(route[k - 1], route[k]);
    return length;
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
    pickWeapon(p, target);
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
    backOff_.reset();
    usedCrate_.reset();
    lastHitPoints_ = -1;  // the next mission starts on fresh health
    hurtTotal_ = 0;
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
        if ((p.inventory = p.controller->weaponObj->getComponent<WeaponInventory>())) p.weapon = p.inventory->current();
    if (p.controller) {
        p.hitPoints = p.controller->hitPoints;
        p.maxHitPoints = p.controller->maximumHitPoints;
    }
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
    for (Entity* e : world.findAllWithTag("Finish"))
        if (standing(*e)) enemies_.push_back(look(world, p, *e));
    // reinforcements are not in the mission's count but shoot all the same: the ones in
    // sight in the other side's uniform are fought too
    if (NpcRegistry* registry = NpcRegistry::find(world)) {
        for (const Ref<NpcAgent>& agent : registry->Npcs) {
            if (!agent || agent->factionNum == kPlayerSide || !agent->isActiveAndEnabled()) continue;
            Entity& e = agent->entity();
            if (e.compareTag("Finish") || !standing(e)) continue;
            SeenEnemy s = look(world, p, e);
            s.counted = false;
            if (s.visible()) enemies_.push_back(s);
        }
    }
    std::sort(enemies_.begin(), enemies_.end(),
              [](const SeenEnemy& a, const SeenEnemy& b) { return a.distance < b.distance; });
}

SeenEnemy Fighter::look(World& world, const Player& p, Entity& soldier) {
    SeenEnemy s;
    s.entity = &soldier;
    DamageReceiver* receiver = receiverOf(soldier);
    s.hitPoints = receiver ? receiver->hitPoints : 0.0f;
    s.feet = soldier.transform().position();
    s.head = s.feet + kUp * 1.6f;
    s.body = s.feet + kUp * 1.0f;
    const LocationDamage* head = nullptr;
    const LocationDamage* body = nullptr;
    std::vector<LocationDamage*> parts = soldier.getComponentsInChildren<LocationDamage>();
    for (LocationDamage* part : parts) {
        bool headPart = static_cast<bool>(part->headshotSound);
        if (!head || headPart || part->damageMultiplier > head->damageMultiplier) head = part;
    }
    // the body mark is the part under the head that takes the most: the chest, not the legs
    for (LocationDamage* part : parts)
        if (part != head && (!body || part->damageMultiplier > body->damageMultiplier)) body = part;
    if (head) s.head = partPoint(*head);
    if (body) s.body = partPoint(*body);
    s.distance = glm::distance(p.eye, s.body);

    LayerMask mask = p.weapon ? p.weapon->bulletMask : kDefaultRaycastLayers;
    float range = p.weapon ? p.weapon->range : 300.0f;
    auto seen = [&](vec3 point) {
        vec3 d = point - p.eye;
        float len = glm::length(d);
        if (len > range) return false;
        auto hit = traceShot(world, p.eye, d, len + 0.5f, mask, p.motor->transform());
        return hit && hit->transform && hit->transform->isChildOf(soldier.transform());
    };
    s.bodyVisible = seen(s.body);
    s.headVisible = seen(s.head);
    return s;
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
    // nobody in sight: keep walking toward the one we were after, so the route holds; only
    // a soldier the mission counts is worth the walk
    if (kept && kept->counted) return kept;
    for (const SeenEnemy& s : enemies_)
        if (s.counted) return &s;
    return nullptr;
}

std::optional<vec3> Fighter::pickGoal(World& world, const Player& p, const SeenEnemy* target) {
    noteDamage(world, p);
    nearCrate_ = false;
    bool inSight = target && target->visible();

    if (auto cover = takeCover(world, p)) return cover;
    if (auto away = keepDistance(world, p)) return away;
    if (p.hitPoints < p.maxHitPoints * 0.5f && !inSight)
        if (auto health = nearestPickup(world, p, "Health", 40)) return health;
    // shooting from here while the shots land; close in when they stop landing
    if (inSight && target->distance < engageRange && !stalled(world, *target)) return std::nullopt;
    if (!inSight)
        if (auto cash = nearestPickup(world, p, "Cash", 6)) return cash;
    if (!inSight)
        if (auto crate = ammoCrate(world, p)) return crate;
    if (target) return target->feet;
    return std::nullopt;
}

void Fighter::noteDamage(World& world, const Player& p) {
    if (lastHitPoints_ >= 0 && p.hitPoints < lastHitPoints_) hurtTotal_ += lastHitPoints_ - p.hitPoints;
    lastHitPoints_ = p.hitPoints;
    hurtTotal_ *= std::exp(-world.clock().deltaTime() / 2.0f);
}

std::optional<vec3> Fighter::takeCover(World& world, const Player& p) {
    float now = world.clock().time();
    // a search stands for a while, found or not: it is dear, and dithering gets us shot
    if (now < coverUntil_) return cover_;
    cover_.reset();
    int inSight = 0, near = 0;
    for (const SeenEnemy& s : enemies_) {
        if (!s.visible()) continue;
        ++inSight;
        if (s.distance < crowdRange) ++near;
    }
    if (inSight == 0) return std::nullopt;
    // hit hard lately, low on health, or two soldiers near enough to come and fire at once:
    // fight them one at a time as they come round the corner instead
    bool beaten = hurtTotal_ > 25 && p.hitPoints < p.maxHitPoints * 0.6f;
    bool weak = p.hitPoints < p.maxHitPoints * 0.35f;
    bool outnumbered = near >= 2;
    if (!beaten && !weak && !outnumbered) return std::nullopt;
    hurtTotal_ = 0;
    cover_ = findCover(world, p);
    coverUntil_ = now + (cover_ ? 2.5f : 1.0f);
    return cover_;
}

std::optional<vec3> Fighter::findCover(World& world, const Player& p) {
    auto& nav = world.service<NavSystem>();
    auto hidden = [&](vec3 spot) {
        for (const SeenEnemy& s : enemies_)
            if (s.visible() && seenFrom(world, p, s.head, spot)) return false;
        return true;
    };
    // the nearest spot out of every visible soldier's sight, by the length of the walk
    std::optional<vec3> best;
    float bestCost = kInfinity;
    for (float radius : {3.0f, 5.0f, 8.0f}) {
        ringSpots(nav, p.feet, {radius}, 16, 1.5f, [&](vec3 spot) {
            if (!hidden(spot)) return;
            auto route = nav.findPath(p.feet, spot);
            if (!route.status.complete() || route.corners.empty()) return;
            if (float cost = pathLength(route.corners); cost < bestCost) {
                bestCost = cost;
                best = spot;
            }
        });
        if (best) break;
    }
    return best;
}

std::optional<vec3> Fighter::keepDistance(World& world, const Player& p) {
    float now = world.clock().time();
    auto nearest = std::find_if(enemies_.begin(), enemies_.end(), [](const SeenEnemy& s) { return s.visible(); });
    if (nearest == enemies_.end() || flatDistance(nearest->feet, p.feet) >= standOff) {
        backOff_.reset();
        return std::nullopt;
    }
    // a soldier in sight is about to open fire: step back, still shooting, to the spot
    // nearby that leaves the most room to it and to the others about
    if (backOff_ && now < backOffUntil_ && flatDistance(*backOff_, p.feet) > 0.7f) return backOff_;
    auto room = [&](vec3 at) {
        float least = kInfinity;
        for (const SeenEnemy& s : enemies_)
            if (s.visible() || flatDistance(s.feet, p.feet) < crowdRange)
                least = std::min(least, flatDistance(at, s.feet));
        return least;
    };
    auto& nav = world.service<NavSystem>();
    float bestRoom = room(p.feet) + 1.5f;
    backOff_.reset();
    ringSpots(nav, p.feet, {4.0f, 7.0f}, 12, 1.0f, [&](vec3 spot) {
        float r = room(spot);
        if (r <= bestRoom) return;
        // a spot behind a wall is no step back but a run round it
        auto route = nav.findPath(p.feet, spot);
        if (!route.status.complete() || route.corners.size() > 3) return;
        bestRoom = r;
        backOff_ = spot;
    });
    backOffUntil_ = now + 0.75f;
    return backOff_;
}

bool Fighter::stalled(World& world, const SeenEnemy& target) {
    float now = world.clock().time();
    if (target.entity != stalledOn_) {
        if (target.hitPoints < stallHp_ || target.entity != stallTarget_) {
            stallTarget_ = target.entity;
            stallHp_ = target.hitPoints;
            stallSince_ = now;
        } else if (now - stallSince_ > 3.0f) {
            stalledOn_ = target.entity;
            closeInUntil_ = now + 2.5f;
        }
    }
    if (now >= closeInUntil_) stalledOn_.reset();
    return now < closeInUntil_;
}

std::optional<vec3> Fighter::ammoCrate(World& world, const Player& p) {
    std::vector<Entity*> crates = world.findAllWithTag("AmmoCheck");
    if (usedCrate_ && flatDistance(*usedCrate_, p.feet) > 3.0f) usedCrate_.reset();
    for (Entity* e : crates)
        if (flatDistance(e->transform().position(), p.feet) < 1.0f) usedCrate_ = e->transform().position();
    if (!shortOfAmmo(p)) return std::nullopt;
    // a crate refills on each step into it: out of the one we stand in, then back in
    if (usedCrate_) {
        nearCrate_ = true;
        vec3 out = flat(p.feet - *usedCrate_);
        out = glm::length(out) > 0.1f ? glm::normalize(out) : vec3(1, 0, 0);
        return world.service<NavSystem>().samplePosition(*usedCrate_ + out * 3.5f, 2.0f);
    }
    std::optional<vec3> best;
    float bestDist = kInfinity;
    for (Entity* e : crates) {
        float d = flatDistance(e->transform().position(), p.feet);
        if (d < bestDist) {
            bestDist = d;
            best = e->transform().position();
        }
    }
    nearCrate_ = bestDist < 8;
    return best;
}

bool Fighter::shortOfAmmo(const Player& p) const {
    float firepower = 0;
    if (WeaponInventory* inv = p.inventory) {
        for (int i = 0; i < inv->slotCount(); ++i)
            if (ActiveWeapon* w = inv->slot(i); w && inv->owned(i))
                firepower += static_cast<float>(w->bulletsLeft + w->ammo) * w->damage;
    } else if (p.weapon) {
        firepower = static_cast<float>(p.weapon->bulletsLeft + p.weapon->ammo) * p.weapon->damage;
    }
    float needed = 0;
    for (const SeenEnemy& s : enemies_)
        if (s.counted) needed += s.hitPoints;
    // what the guns hold against the health bars left, with room for the rounds that miss
    return firepower < needed * 1.5f;
}

std::optional<vec3> Fighter::nearestPickup(World& world, const Player& p, const char* tag, float within) {
    std::optional<vec3> best;
    float bestDist = within;
    for (Entity* e : world.findAllWithTag(tag)) {
        vec3 at = e->transform().position();
        float d = glm::distance(at, p.feet);
        if (d < bestDist) {
            bestDist = d;
            best = at;
        }
    }
    return best;
}

bool Fighter::seenFrom(World& world, const Player& p, vec3 eye, vec3 spot) {
    vec3 d = spot + kUp * kBodyHeight - eye;
    float len = glm::length(d);
    if (len < 1e-3f) return true;
    LayerMask mask = p.weapon ? p.weapon->bulletMask : kDefaultRaycastLayers;
    world.service<PhysicsWorld>().raycastAll(eye, d / len, len, sightHits_, mask);
    // walls and cover block the view; bodies, ours or the soldiers', do not
    for (const RaycastHit& hit : sightHits_) {
        if (!hit.transform || hit.transform->isChildOf(p.motor->transform())) continue;
        if (!hit.transform->entity().getComponentInParent<NpcAgent>()) return false;
    }
    return true;
}

void Fighter::pickWeapon(const Player& p, const SeenEnemy* target) {
    weaponWanted_ = -1;
    WeaponInventory* inv = p.inventory;
    if (!inv || inv->switching) return;
    // a switch costs a moment, so in a fight only when the gun in hand has run dry
    bool dry = !p.weapon || (p.weapon->bulletsLeft <= 0 && p.weapon->ammo <= 0);
    if (target && target->visible() && !dry) return;
    // the gun that deals the most damage per second and still has rounds; stepping into a
    // crate, the best gun empty or not, as the crate fills the gun in hand
    int best = -1;
    float bestRate = 0;
    for (int i = 0; i < std::min(inv->slotCount(), kWeaponKeys); ++i) {
        ActiveWeapon* w = inv->slot(i);
        if (!w || !inv->owned(i) || (w->bulletsLeft + w->ammo <= 0 && !nearCrate_)) continue;
        float rate = w->damage / std::max(w->fireRate, 1.0f / 30);  // a press every other frame at most
        if (rate > bestRate) {
            bestRate = rate;
            best = i;
        }
    }
    if (best >= 0 && best != inv->currentWeapon) weaponWanted_ = best;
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
        path_ = found.status.complete() && !found.corners.empty() ? found.corners : std::vector<vec3>{p.feet, *goal};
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
    float h = glm::radians(p.look->heading);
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
        // the head takes three times what the chest does, but is a small mark far off
        float headRange = std::max(minHeadRange, reach(p, kHeadRadius));
        bool head = target->headVisible && (target->distance < headRange || !target->bodyVisible);
        look = (head ? target->head : target->body) - p.eye;
    } else if (target && !farWalk) {
        look = target->body - p.eye;  // ready for the corner it will step out of
    } else if (glm::length(moveDir) > 0) {
        look = moveDir;
    }
    float lx = 0, ly = 0;
    if (glm::length(look) > 1e-3f) {
        float yaw = glm::degrees(std::atan2(look.x, look.z));
        float pitch = glm::degrees(std::atan2(look.y, glm::length(flat(look))));
        if (!inSight && !(target && !farWalk)) pitch = 0;
        // steer by the crosshair, where the view really points: recoil and the bob of the
        // walk swing it off the mouse's own heading
        vec3 view = p.camera->transform().forward();
        float viewYaw = glm::degrees(std::atan2(view.x, view.z));
        float viewPitch = glm::degrees(std::atan2(view.y, glm::length(flat(view))));
        float dyaw = wrap180(yaw - viewYaw);
        float dpitch = pitch - viewPitch;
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

    // the number key of the gun pickWeapon chose, down for as long as the switch is wanted
    for (int i = 0; i < kWeaponKeys; ++i)
        keys.set(static_cast<Action>(static_cast<int>(Action::Weapon1) + i), i == weaponWanted_);
}

bool Fighter::crosshairOnEnemy(World& world, const Player& p) {
    const Transform& view = p.camera->transform();
    LayerMask mask = p.weapon ? p.weapon->bulletMask : kDefaultRaycastLayers;
    // past the distance where the gun's spread grows wider than a chest most rounds miss,
    // and rounds are what the last soldiers of a level are won with
    auto hit = traceShot(world, view.position(), view.forward(), reach(p, kBodyHalfWidth), mask, p.motor->transform());
    if (!hit || !hit->transform) return false;
    for (const SeenEnemy& s : enemies_)
        if (s.entity && hit->transform->isChildOf(s.entity->transform())) return true;
    return false;
}

float Fighter::reach(const Player& p, float markHalfWidth) const {
    if (!p.weapon) return 300.0f;
    // the cone a round may stray in, about the crosshair
    float cone = p.controller && p.controller->zoomed ? p.weapon->aimSpread : p.weapon->spread;
    float within = cone > 0 ? markHalfWidth / std::tan(glm::radians(cone)) : kInfinity;
    return std::min(within, p.weapon->range);
}

} // namespace sk::app

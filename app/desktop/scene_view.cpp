/*
 * Turns the state of the game world into what is drawn each frame: level geometry as one vertex
 * list, and soldiers, weapons, pickups, doors and props as model instances. SceneView::update
 * refills frame_ on each call, while bodies_, doors_ and the environment cache carry over, so that
 * animation, corpses and unchanged geometry persist. The drawing steps also fill muzzles_, which
 * the effects read to find where a shooter's barrel is, so effects come after them. soldiersInView
 * and animatorOf answer from the bodies the latest update left.
 */
#include "app/desktop/scene_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"
#include "platform/physics/colliders.h"

namespace sk::desktop {

namespace {

constexpr float kSoldierHeight = 1.86f;  // the model's, helmet to boots
constexpr float kAimAfterShot = 2;       // a soldier keeps its aim this long after a shot
constexpr const char* kSoldierModel = "soldier";

bool partOfCharacter(const Collider& c) {
    return c.entity().getComponentInParent<NpcAgent>() || c.entity().getComponentInParent<PlayerController>() ||
           c.entity().getComponentInParent<PlayerMotor>();
}

// A character's vertical extent: its own capsule; else the box around its hit parts (a
// soldier is built from a head, a torso and legs); else about 1.8 m around its centre.
void extentOf(const Entity& e, float& feet, float& height) {
    // The segment's ends may come in either order, so the lower one gives the feet. Ends at 0.4
    // and 1.4 with a radius of 0.4 give feet at 0 and a height of 1.8.
    if (const CapsuleCollider* c = e.getComponent<CapsuleCollider>(); c && c->enabled()) {
        CapsuleCollider::Segment s = c->worldSegment();
        feet = std::min(s.bottom.y, s.top.y) - s.radius;
        height = std::abs(s.top.y - s.bottom.y) + 2 * s.radius;
        return;
    }
    Bounds parts = Bounds::empty();
    for (const Collider* c : collidersUnder(e.transform()))
        if (!c->actsAsTrigger()) parts.encapsulate(c->bounds());
    // A box of half a metre or less is no whole character, so it falls through to the fixed size
    // below.
    if (!parts.isEmpty() && parts.size().y > 0.5f) {
        feet = parts.min.y;
        height = parts.size().y;
        return;
    }
    feet = e.transform().position().y - 0.9f;
    height = 1.8f;
}

// Feet at the ground under the character, turned to its heading only (bodies stay upright).
glm::mat4 standingAt(vec3 feet, vec3 forward, float scale) {
    // Dropping y before taking the angle keeps a body upright when its forward points up or down.
    // Forward along +z gives a yaw of 0 and along +x gives 90 degrees. A forward that is almost
    // vertical has no heading, and yaw stays 0.
    vec3 flat{forward.x, 0, forward.z};
    float yaw = glm::length(flat) > 1e-4f ? glm::degrees(std::atan2(flat.x, flat.z)) : 0;
    return glm::scale(glm::translate(glm::mat4(1), feet) * glm::mat4_cast(angleAxis(yaw, kUp)), vec3(scale));
}

// Built from position and rotation only, so a scale on the camera's transform cannot stretch
// offsets given in camera space.
glm::mat4 cameraToWorld(const Camera& cam) {
    const Transform& t = cam.transform();
    return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

// Returns 0 when there is no animator or its controller lacks the parameter, which is looked up
// before it is read.
int animState(const Entity& e) {
    const Animator* a = e.getComponent<Animator>();
    if (!a || a->controller().parameterIndex("AnimState") < 0) return 0;
    return a->getInteger("AnimState");
}

const char* pickupModel(const std::string& tag) {
    if (tag == "Cash") return "cash";
    if (tag == "Health") return "health";
    if (tag == "AmmoCheck") return "ammo";
    return nullptr;
}

// Soldiers carry rifles of two kinds, by name, so a squad does not look cloned.
std::string soldierWeapon(const Entity& e) {
    // The hash depends on the name alone, so a soldier keeps its rifle kind for the whole run.
    // Roughly one name in three gets the first kind.
    return std::hash<std::string>{}(e.name()) % 3 == 0 ? "weapons/raptor" : "weapons/jackal";
}

}  // namespace

// The values are sRGB; the callers here pass them through srgbToLinear before using them as a
// tint.
vec3 factionColor(int factionNum) {
    switch (factionNum) {
        case 1: return {0.32f, 0.44f, 0.66f};  // the player's side: steel blue
        case 2: return {0.66f, 0.33f, 0.24f};  // hostile: brick brown
        case 3: return {0.90f, 0.60f, 0.15f};
        default: return {0.60f, 0.35f, 0.70f};
    }
}

// Triggers are left out because they mark volumes rather than surfaces, and character parts
// because those are drawn as soldier models.
bool isEnvironment(const Collider& c) { return !c.actsAsTrigger() && !partOfCharacter(c); }

// Keeps the triangles of each box or mesh collider in entries_ and rebuilds only those whose
// shape, matrix or mesh version changed. The joined vertices_ list is put together again only if
// something differed, so a still level costs a comparison per collider.
void EnvironmentMesh::update(const World& world, int mode, const std::vector<const Entity*>& skip) {
    // Surface patterns and colours depend on the mode, so nothing cached under the old one can be
    // kept.
    if (mode != mode_) {
        entries_.clear();
        mode_ = mode;
    }
    bool changed = false;
    std::vector<std::uint64_t> seen;
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        if (!c->enabled() || !isEnvironment(*c)) continue;
        if (std::find(skip.begin(), skip.end(), &c->entity()) != skip.end()) continue;
        ShapeKind kind = c->shape().kind;
        if (kind != ShapeKind::Box && kind != ShapeKind::Mesh) continue;
        std::uint64_t id = c->objectId();
        seen.push_back(id);
        const auto* mesh = dynamic_cast<const MeshCollider*>(c);
        ShapeKey key = c->shapeKey();
        const glm::mat4& matrix = c->transform().localToWorld();
        std::uint32_t meshVersion = mesh ? mesh->meshVersion() : 0;
        auto [it, fresh] = entries_.try_emplace(id);
        Entry& e = it->second;
        // fresh is tested first because a new entry holds only default values, which must not pass
        // for a finished build.
        if (!fresh && e.key == key && e.matrix == matrix && e.meshVersion == meshVersion) continue;
        changed = true;
        e.key = key;
        e.matrix = matrix;
        e.meshVersion = meshVersion;
        e.vertices.clear();

        std::vector<vec3> verts;
        std::vector<int> tris;
        c->appendTriangles(verts, tris);
        const std::string& name = c->entity().name();
        SurfaceLook look = surfaceFor(name, mode);
        look.side = withWindows(look.side, c->bounds().size().y);
        const bool ground = name == "Ground";
        e.ground = ground;
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            vec3 a = verts[tris[i]], b = verts[tris[i + 1]], d = verts[tris[i + 2]];
            vec3 n = glm::cross(b - a, d - a);
            float len = glm::length(n);
            // A triangle without area has no normal, and dividing by its length would spread
            // invalid numbers into the vertices.
            if (len < 1e-12f) continue;
            n /= len;
            // A normal with y above 0.7 leans less than about 45 degrees from straight up, so
            // gentle ramps get the top look and steeper faces the side look.
            const bool top = n.y > 0.7f;
            const Pattern pattern = top ? look.top : look.side;
            const vec3 color = top ? look.topColor : look.sideColor;
            const float tile = patternLook(pattern).metresPerTile;
            // texture along the face's own plane, in metres, so every face tiles alike
            int axis = std::abs(n.x) > std::abs(n.y) ? (std::abs(n.x) > std::abs(n.z) ? 0 : 2) : (std::abs(n.y) > std::abs(n.z) ? 1 : 2);
            for (vec3 v : {a, b, d}) {
                vec2 uv = axis == 0 ? vec2(v.z, v.y) : axis == 1 ? vec2(v.x, v.z) : vec2(v.x, v.y);
                // a darker foot where walls meet the ground, as light reaches it less
                float occlusion = ground || top ? 1.0f : 0.7f + 0.3f * std::clamp(v.y / 2.5f, 0.0f, 1.0f);
                Vertex vx;
                vx.position = v;
                vx.normal = n;
                // For walls the factor grows from 0.7 at height 0 to 1 at 2.5 m and above; at 1.25
                // m it is 0.85. Ground and top faces keep their full colour.
                vx.color = color * occlusion;
                // Positions are in metres, so a wall 6 m long with 2 m tiles repeats its pattern
                // three times.
                vx.uv = uv / tile;
                vx.surface = {static_cast<float>(pattern), look.gloss, look.metal, 0};
                e.vertices.push_back(vx);
            }
        }
    }
    // Catches a collider that went away or was switched off while the others stayed the same, and
    // also a change in their order.
    if (seen != order_) changed = true;
    if (!changed) return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = std::find(seen.begin(), seen.end(), it->first) == seen.end() ? entries_.erase(it) : std::next(it);
    order_ = std::move(seen);
    vertices_.clear();
    // Ground goes last so that the first casters_ vertices are everything except the ground, and
    // one count is enough to tell the two ranges apart.
    for (bool ground : {false, true}) {
        for (std::uint64_t id : order_) {
            const Entry& e = entries_[id];
            if (e.ground == ground) vertices_.insert(vertices_.end(), e.vertices.begin(), e.vertices.end());
        }
        if (!ground) casters_ = vertices_.size();
    }
    // Moves only when vertices_ was rebuilt, so a holder of an older number can tell that its copy
    // is out of date.
    ++version_;
}

// The environment is not reset here, since its own update notices colliders that came or went.
void SceneView::clear() {
    bodies_.clear();
    doors_.clear();
    effects_.clear();
    weapon_.reset();
}

// The order matters: muzzles_ is emptied first, then filled by the bodies and the held weapon,
// then read by the effects. The scope is taken after heldWeapon, which is what updates weapon_.
void SceneView::update(World& world, const SceneLook& look) {
    if (world.scenes().loadCount() != loadCount_) {
        loadCount_ = world.scenes().loadCount();
        clear();  // the corpses and marks of the last scene go with it
    }
    const float now = world.clock().time();
    // A clock that jumped back gives 0 instead of a negative step, and a long stall counts as a
    // quarter second at most, so animations do not leap.
    const float dt = std::clamp(now - lastTime_, 0.0f, 0.25f);
    lastTime_ = now;

    frame_.models.clear();
    frame_.effects = {};
    frame_.mode = look.mode;
    frame_.atmosphere = atmosphereFor(look.mode);
    frame_.markers = look.markers;
    muzzles_.clear();

    std::vector<const Entity*> skip;
    // Entities drawn as props have a model of their own, so their colliders must not show up as
    // level geometry too.
    for (const SceneProp& p : look.props)
        if (p.entity) skip.push_back(p.entity);
    environment_.update(world, look.mode, skip);

    // Each drawing step marks the bodies it finds. What is still unmarked afterwards is dropped,
    // unless it is dead and so stays as a corpse.
    for (auto& [id, b] : bodies_) b.seen = false;
    soldiers(world, dt);
    playerBody(world, dt);
    std::erase_if(bodies_, [](const auto& kv) { return !kv.second.seen && !kv.second.dead; });
    heldWeapon(world, dt);
    pickups(world);
    doors(world, dt);
    props(world, look);

    // Shooters are looked up by the id stored with their weapon or attack component. One that was
    // not drawn this frame has no muzzle and yields nullopt.
    effects_.update(world, [&](std::uint64_t shooter) -> std::optional<vec3> {
        auto it = muzzles_.find(shooter);
        if (it == muzzles_.end()) return std::nullopt;
        return it->second;
    });
    effects_.appendTo(frame_.effects, world.clock().realTime());
    frame_.scope = weapon_.scope();
}

// Advances the body's animation by dt and adds the body, and its weapon if there is one, to
// frame_.models. The caller must have set the placement, tint and weapon name in b. Without the
// soldier model nothing is drawn and no muzzle is recorded.
void SceneView::drawBody(Body& b, const SoldierFacts& facts, float dt) {
    const Model* soldier = models_.find(kSoldierModel);
    if (!soldier) return;
    // Made on first use and kept in the body, so the animation runs on from frame to frame.
    if (!b.animator) b.animator = std::make_unique<SoldierAnimator>(*soldier);
    b.animator->update(facts, dt);
    std::vector<glm::mat4> parts = modelSpace(*soldier, b.animator->pose());
    ModelInstance body{soldier, b.world, parts, b.tint, InstanceKind::Soldier};
    body.owner = b.entity ? b.entity->objectId() : 0;
    frame_.models.push_back(body);
    const int hand = soldier->node("Weapon");
    if (const Model* gun = models_.find(b.weaponModel); gun && hand >= 0) {
        // The weapon follows the posed hand: the hand's matrix is in the model's space, and
        // b.world carries it into the level.
        ModelInstance w{gun, b.world * parts[hand], {}, vec3(1), InstanceKind::Weapon};
        w.owner = body.owner;
        if (b.shooter && !b.dead) {
            const int muzzle = gun->node("Muzzle");
            // The muzzle's origin is taken from the gun's rest pose into world space. Dead
            // shooters are left out, so no shot starts at a corpse.
            if (muzzle >= 0) muzzles_[b.shooter] = vec3(w.world * gun->restPose()[muzzle] * vec4(0, 0, 0, 1));
        }
        frame_.models.push_back(std::move(w));
    }
}

void SceneView::soldiers(World& world, float dt) {
    const float now = world.clock().time();
    for (NpcAgent* a : world.findObjectsOfType<NpcAgent>(true)) {
        Entity& e = a->entity();
        const DamageReceiver* health = e.getComponent<DamageReceiver>();
        const bool dead = health && health->dead();
        // a soldier switched off alive is gone from the level; one switched off dead is a body
        if (!dead && (!e.activeInHierarchy() || !a->enabled())) continue;
        // The key is the entity's id, which animatorOf relies on. A fresh body gets its rifle once
        // and keeps it.
        auto [it, fresh] = bodies_.try_emplace(e.objectId());
        Body& b = it->second;
        b.seen = true;
        b.entity = &e;
        if (fresh) {
            b.weaponModel = soldierWeapon(e);
            b.tint = srgbToLinear(factionColor(a->factionNum));
        }
        SoldierFacts f;
        f.dead = dead;
        // A dead soldier stays where it was last placed, whatever its entity does. One that is
        // already dead when first seen still has to be placed once.
        if (!dead || !b.placed) {
            float feet = 0, height = kSoldierHeight;
            extentOf(e, feet, height);
            vec3 at = e.transform().position();
            vec3 ground{at.x, feet, at.z};
            // Speed is measured from the ground distance covered and eased towards the new value,
            // so uneven steps do not make the walk flicker. With dt at 0.1 s the factor is about
            // 0.63, so going from rest to 5 m/s reads about 3.2 after one step. A paused clock
            // would divide by zero, hence the test on dt.
            if (b.placed && dt > 0) {
                float moved = glm::length(vec2(at.x - b.lastPosition.x, at.z - b.lastPosition.z)) / dt;
                b.speed += (moved - b.speed) * (1 - std::exp(-dt * 10));
            }
            b.lastPosition = at;
            b.placed = true;
            // The model is stretched to the character's height within limits: 1.8 m gives a scale
            // of about 0.97, while a 1 m capsule is held at 0.85.
            b.world = standingAt(ground, e.transform().forward(), std::clamp(height / kSoldierHeight, 0.85f, 1.2f));
            b.tint = srgbToLinear(factionColor(a->factionNum));
        }
        f.speed = dead ? 0 : b.speed;
        f.animState = animState(e);
        if (const NpcAttack* unit = e.getComponent<NpcAttack>()) {
            b.shooter = unit->objectId();
            // shotsFired is a running total, so the shots of this frame are the difference. A
            // negative lastShots means no total has been noted yet, and older shots are not
            // replayed as a burst.
            if (b.lastShots >= 0) f.shots = unit->shotsFired - b.lastShots;
            b.lastShots = unit->shotsFired;
            f.reloading = unit->reloading;
            f.reloadSeconds = unit->reloadTime;
        }
        if (f.shots > 0) b.lastShotTime = now;
        // With kAimAfterShot at 2, a shot at time 10 keeps the soldier aiming until just before
        // 12.
        f.aiming = now - b.lastShotTime < kAimAfterShot;
        if (health) {
            // Only a drop in hit points counts as a hit; healing or the first reading does not.
            f.hit = b.lastHitPoints >= 0 && health->hitPoints < b.lastHitPoints;
            b.lastHitPoints = health->hitPoints;
        }
        b.dead = dead;
        drawBody(b, f, dt);
    }
    // the bodies of soldiers whose entity is gone stay where they fell
    for (auto& [id, b] : bodies_) {
        if (b.seen || !b.dead || !b.animator) continue;
        b.seen = true;
        SoldierFacts f;
        f.dead = true;
        drawBody(b, f, dt);
    }
}

void SceneView::playerBody(World& world, float dt) {
    for (PlayerBody* pb : world.findObjectsOfType<PlayerBody>()) {
        Entity* model = pb->bodyModel.get();
        if (!model || !model->activeInHierarchy()) continue;
        // Prefers the model's own capsule for measuring height and position, and otherwise takes
        // the entity that holds the PlayerBody.
        const Entity& shape = model->getComponent<CapsuleCollider>() ? *model : pb->entity();
        auto [it, fresh] = bodies_.try_emplace(pb->objectId());
        Body& b = it->second;
        b.seen = true;
        b.entity = &pb->entity();
        b.tint = srgbToLinear(factionColor(1));
        float feet = 0, height = kSoldierHeight;
        extentOf(shape, feet, height);
        vec3 at = shape.transform().position();
        const PlayerMotor* motor = world.findObjectOfType<PlayerMotor>();
        const PlayerController* player = world.findObjectOfType<PlayerController>();
        SoldierFacts f;
        if (motor) {
            // Vertical speed is left out, so falling or jumping does not look like running.
            f.speed = glm::length(vec2(motor->velocity.x, motor->velocity.z));
            f.crouched = motor->crouched || motor->prone;
            // For the player the state comes from the motor, not an animator: 0 standing, 1
            // moving, 2 sprinting.
            f.animState = motor->moving ? (motor->sprinting ? 2 : 1) : 0;
            if (motor->crouched || motor->prone) height = kSoldierHeight;  // the crouch is the pose's, not a squash
        }
        if (player) {
            f.aiming = player->zoomed;
            f.dead = player->dead;
            f.hit = b.lastHitPoints >= 0 && player->hitPoints < b.lastHitPoints;
            b.lastHitPoints = player->hitPoints;
        }
        const WeaponInventory* inv = world.findObjectOfType<WeaponInventory>();
        if (const ActiveWeapon* w = inv ? inv->current() : nullptr) {
            b.weaponModel = weaponModelName(*w);
            b.shooter = w->objectId();
            if (b.lastShots >= 0) f.shots = w->shotsFired - b.lastShots;
            b.lastShots = w->shotsFired;
            f.reloading = w->reloading;
            f.reloadSeconds = w->reloadTime;
        }
        // If the model's forward is nearly vertical it gives no heading, so the main camera's
        // direction is used instead.
        vec3 facing = model->transform().forward();
        if (const Camera* cam = Camera::main(world); cam && glm::length(vec2(facing.x, facing.z)) < 1e-3f)
            facing = cam->transform().forward();
        b.world = standingAt({at.x, feet, at.z}, facing, std::clamp(height / kSoldierHeight, 0.85f, 1.2f));
        drawBody(b, f, dt);
    }
}

// Draws the first-person weapon. It runs after playerBody, so where both record a muzzle under the
// same weapon id, the one seen in the view wins.
void SceneView::heldWeapon(World& world, float dt) {
    weapon_.update(world, dt);
    const HeldWeapon* held = weapon_.held();
    const Camera* cam = Camera::main(world);
    if (!held || !cam) return;
    ModelInstance w{held->model, held->cameraSpace, held->parts, vec3(1), InstanceKind::Weapon};
    // The matrix is relative to the camera rather than the level, and inView marks it as such. It
    // casts no shadow, having no real place in the world.
    w.inView = true;
    w.castsShadow = false;
    frame_.models.push_back(std::move(w));
    // Effects work in world space, so the muzzle is carried there with the camera's position and
    // rotation.
    if (auto muzzle = weapon_.muzzleInCamera()) muzzles_[held->weaponId] = vec3(cameraToWorld(*cam) * vec4(*muzzle, 1));
}

void SceneView::pickups(World& world) {
    const float t = world.clock().realTime();
    for (const auto& e : world.entities()) {
        if (!e->activeInHierarchy() || e->destroyed()) continue;
        const char* name = pickupModel(e->tag());
        const Model* m = name ? models_.find(name) : nullptr;
        if (!m) continue;
        // pickups turn and bob, so they read as something to take
        vec3 at = e->transform().position() + kUp * (0.06f * std::sin(t * 2.5f + static_cast<float>(e->objectId())));
        glm::mat4 world4 = glm::translate(glm::mat4(1), at) * glm::mat4_cast(angleAxis(t * 70.0f, kUp));
        ModelInstance p{m, world4, {}, vec3(1), InstanceKind::Pickup};
        p.owner = e->objectId();
        frame_.models.push_back(std::move(p));
    }
}

void SceneView::doors(World& world, float dt) {
    const Model* m = models_.find("door");
    if (!m) return;
    const int leaf = m->node("Leaf");
    for (Animator* a : world.findObjectsOfType<Animator>()) {
        Entity& e = a->entity();
        // A door is a usable object whose animator has an Open parameter; other animated things
        // are passed over.
        if (!e.compareTag("Usable") || a->controller().parameterIndex("Open") < 0) continue;
        Door& d = doors_[e.objectId()];
        const bool open = a->currentStateInfo().isName("open");
        // The leaf takes 0.6 s for the full way in either direction, so a 0.15 s step moves open
        // by 0.25. Turning back midway continues from where the leaf is.
        d.open = std::clamp(d.open + (open ? dt : -dt) / 0.6f, 0.0f, 1.0f);
        // the leaf hangs 1.1 m up in its door; the door's frame stands on the ground
        Transform* frame = e.transform().parent();
        glm::mat4 root = frame ? frame->localToWorld() : glm::translate(e.transform().localToWorld(), vec3(0, -1.1f, 0));
        std::vector<glm::mat4> parts = m->restPose();
        // Eases in and out over 1.2 m of travel: a quarter open slides about 0.19 m, half open 0.6
        // m.
        float slide = d.open * d.open * (3 - 2 * d.open) * 1.2f;
        // The shift is multiplied from the left, so the leaf moves along the door's x axis however
        // the leaf itself is turned.
        if (leaf >= 0) parts[leaf] = glm::translate(glm::mat4(1), vec3(slide, 0, 0)) * parts[leaf];
        ModelInstance door{m, root, std::move(parts), vec3(1), InstanceKind::Door};
        door.owner = e.objectId();
        frame_.models.push_back(std::move(door));
    }
}

void SceneView::props(World& world, const SceneLook& look) {
    const float t = world.clock().realTime();
    for (const SceneProp& p : look.props) {
        if (!p.entity || !p.entity->activeInHierarchy()) continue;
        const Model* m = models_.find(p.model);
        if (!m) continue;
        std::vector<glm::mat4> parts = m->restPose();
        // Each rotor turns about its own up axis at 1500 degrees a second, a little over four
        // turns. The node index adds 40 degrees apiece so that blades do not line up, and fmod
        // keeps the angle small as time grows.
        for (std::size_t i = 0; i < m->nodes.size(); ++i)
            if (m->nodes[i].name.starts_with("Rotor"))
                parts[i] = parts[i] * glm::mat4_cast(angleAxis(std::fmod(t * 1500.0f + static_cast<float>(i) * 40, 360.0f), kUp));
        // aircraft hang in the air with a slow sway
        const float phase = static_cast<float>(p.entity->objectId() % 7);
        // The bob is applied last, in world space, so it stays vertical. The tilt is applied
        // first, about the prop's own axes. The phase from the object id keeps several aircraft
        // from swaying together.
        glm::mat4 at = glm::translate(glm::mat4(1), vec3(0, 0.25f * std::sin(t * 1.4f + phase), 0)) *
                       p.entity->transform().localToWorld() *
                       glm::mat4_cast(eulerToQuat(vec3(2.5f * std::sin(t * 0.9f + phase), 0, 3 * std::sin(t * 0.7f + phase))));
        ModelInstance prop{m, at, std::move(parts), vec3(1), InstanceKind::Prop};
        prop.owner = p.entity->objectId();
        frame_.models.push_back(std::move(prop));
    }
}

// Null when the entity has no body, or has one that was never drawn.
const SoldierAnimator* SceneView::animatorOf(const Entity& soldier) const {
    auto it = bodies_.find(soldier.objectId());
    return it == bodies_.end() ? nullptr : it->second.animator.get();
}

// Counts living soldiers whose chest is on screen and in clear sight. It reads the placements made
// by the last update, so call it after that.
int SceneView::soldiersInView(World& world, const ViewSpec& view, float aspect) const {
    const glm::mat4 vp = projectionMatrix(view, aspect) * viewMatrix(view);
    const Camera* cam = Camera::main(world);
    int count = 0;
    for (const auto& [id, b] : bodies_) {
        if (b.dead || !b.entity) continue;
        const NpcAgent* agent = b.entity->getComponent<NpcAgent>();
        if (!agent) continue;
        // The point is 1.25 m up in the model's space, so it scales and moves with the body.
        vec3 chest = vec3(b.world * vec4(0, 1.25f, 0, 1));
        vec3 ndc;
        // Staying within 0.95 of the screen's half width and height leaves out soldiers who only
        // just touch the edge.
        if (!projectToNdc(vp, chest, ndc) || std::abs(ndc.x) > 0.95f || std::abs(ndc.y) > 0.95f || ndc.z > 1) continue;
        vec3 toward = chest - view.position;
        float distance = glm::length(toward);
        if (distance < 1e-3f) continue;
        const Transform& self = cam ? cam->transform().root() : b.entity->transform();
        auto hit = traceShot(world, view.position, toward / distance, distance, kDefaultRaycastLayers, self);
        // A trace that meets nothing before the chest counts as clear, and so does one that stops
        // on this soldier's own parts. A wall or another soldier in between does not.
        if (!hit || (hit->collider && hit->collider->entity().getComponentInParent<NpcAgent>() == agent)) ++count;
    }
    return count;
}

}  // namespace sk::desktop

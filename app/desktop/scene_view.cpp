#include "app/desktop/scene_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/camera.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/shot.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/colliders.h"

namespace sk::desktop {

namespace {

constexpr float kHeadScale = 0.62f;     // head radius to body radius
constexpr float kTracerCap = 120;       // a shot into the sky still ends somewhere visible

// Modes: dusty training ground, forest, snow, city; -1 (menu, splash) a neutral set.
const std::array<Palette, 5> kPalettes{{
    {{0.55f, 0.55f, 0.52f}, {0.62f, 0.60f, 0.58f}, {0.45f, 0.55f, 0.68f}},
    {{0.72f, 0.62f, 0.42f}, {0.66f, 0.52f, 0.38f}, {0.78f, 0.72f, 0.58f}},
    {{0.32f, 0.50f, 0.26f}, {0.45f, 0.40f, 0.30f}, {0.55f, 0.70f, 0.80f}},
    {{0.86f, 0.88f, 0.92f}, {0.58f, 0.62f, 0.68f}, {0.74f, 0.80f, 0.88f}},
    {{0.38f, 0.38f, 0.40f}, {0.56f, 0.50f, 0.46f}, {0.52f, 0.58f, 0.66f}},
}};

// The shortest turn that takes unit vector a onto unit vector b.
quat turnOnto(vec3 a, vec3 b) {
    float d = glm::dot(a, b);
    if (d > 0.99999f) return kIdentity;
    if (d < -0.99999f) return angleAxis(180, std::abs(a.x) < 0.9f ? kRight : kForward);
    vec3 axis = glm::cross(a, b);
    return glm::normalize(quat(1 + d, axis.x, axis.y, axis.z));
}

glm::mat4 poseMatrix(vec3 position, quat rotation, vec3 size) {
    return glm::scale(glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation), size);
}

// A cylinder from a to b (its unit axis is y) and the two end spheres.
void addCapsule(SceneFrame& f, vec3 a, vec3 b, float radius, vec3 color) {
    vec3 axis = b - a;
    float length = glm::length(axis);
    quat turn = length > 1e-4f ? turnOnto(kUp, axis / length) : kIdentity;
    f.solids.push_back({Shape::Cylinder, poseMatrix((a + b) * 0.5f, turn, {2 * radius, length, 2 * radius}), color});
    f.solids.push_back({Shape::Sphere, poseMatrix(a, kIdentity, vec3(2 * radius)), color});
    f.solids.push_back({Shape::Sphere, poseMatrix(b, kIdentity, vec3(2 * radius)), color});
}

// The body's own capsule; else the box around its hit parts (a soldier is built from a
// head, a torso and legs), upright; else about 1.8 m around the entity's centre.
CapsuleCollider::Segment segmentFor(const Entity& e) {
    if (const CapsuleCollider* c = e.getComponent<CapsuleCollider>(); c && c->enabled()) return c->worldSegment();
    Bounds parts = Bounds::empty();
    for (const Collider* c : collidersUnder(e.transform()))
        if (!c->actsAsTrigger()) parts.encapsulate(c->bounds());
    if (!parts.isEmpty() && parts.size().y > 0.5f) {
        vec3 ext = parts.extents();
        float r = std::clamp(std::max(ext.x, ext.z), 0.2f, 0.5f);
        vec3 c = parts.center();
        return {{c.x, parts.min.y + r, c.z}, {c.x, parts.max.y - r, c.z}, r};
    }
    const Transform& t = e.transform();
    return {t.position() - t.up() * 0.5f, t.position() + t.up() * 0.5f, 0.4f};
}

// A body with a head on top and a visor that shows which way it faces.
void addCharacter(SceneFrame& f, const Entity& e, vec3 color) {
    CapsuleCollider::Segment s = segmentFor(e);
    vec3 up = s.top - s.bottom;
    up = glm::length(up) > 1e-4f ? glm::normalize(up) : kUp;
    float bodyRadius = s.radius * 0.85f;
    addCapsule(f, s.bottom, s.top - up * (s.radius * 0.8f), bodyRadius, color);
    float head = s.radius * kHeadScale;
    vec3 headAt = s.top + up * (head * 0.35f);
    f.solids.push_back({Shape::Sphere, poseMatrix(headAt, kIdentity, vec3(2 * head)), color * 1.15f});
    const Transform& t = e.transform();
    vec3 fwd = t.forward();
    f.solids.push_back({Shape::Box, poseMatrix(headAt + fwd * (head * 0.75f), t.rotation(), {head * 1.2f, head * 0.35f, head * 0.5f}),
                        vec3(0.1f, 0.1f, 0.12f)});
}

float nameShade(const std::string& name) {
    std::size_t h = std::hash<std::string_view>{}(name);
    return 0.86f + static_cast<float>(h % 1000) / 1000.0f * 0.24f;
}

bool partOfCharacter(const Collider& c) {
    return c.entity().getComponentInParent<NpcAgent>() || c.entity().getComponentInParent<PlayerController>() ||
           c.entity().getComponentInParent<PlayerMotor>();
}

bool isPickupTag(const std::string& tag) { return tag == "Cash" || tag == "Health" || tag == "AmmoCheck"; }

vec3 pickupColor(const std::string& tag) {
    if (tag == "Cash") return {0.95f, 0.80f, 0.15f};
    if (tag == "Health") return {0.90f, 0.20f, 0.20f};
    return {0.35f, 0.45f, 0.20f};
}

glm::mat4 cameraToWorld(const Camera& cam) {
    const Transform& t = cam.transform();
    return glm::translate(glm::mat4(1), t.position()) * glm::mat4_cast(t.rotation());
}

void addEnvironmentShapes(SceneFrame& f, const World& world, const Palette& p) {
    // round shapes of the level; boxes and meshes go through the environment mesh
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        if (!c->enabled() || !isEnvironment(*c)) continue;
        ColliderShape s = c->shape();
        if (s.kind == ShapeKind::Sphere) {
            f.solids.push_back({Shape::Sphere, poseMatrix(c->worldPosition(), c->worldRotation(), vec3(2 * s.radius)), p.wall});
        } else if (s.kind == ShapeKind::Capsule) {
            vec3 axis{0};
            axis[s.axis] = s.segment * 0.5f;
            vec3 half = c->worldRotation() * axis;
            addCapsule(f, c->worldPosition() - half, c->worldPosition() + half, s.radius, p.wall);
        }
    }
}

}  // namespace

const Palette& paletteFor(int mode) { return kPalettes[mode >= 0 && mode < 4 ? mode + 1 : 0]; }

vec3 factionColor(int factionNum) {
    switch (factionNum) {
        case 1: return {0.25f, 0.45f, 0.85f};
        case 2: return {0.80f, 0.22f, 0.18f};
        case 3: return {0.90f, 0.55f, 0.10f};
        default: return {0.60f, 0.30f, 0.70f};
    }
}

bool isEnvironment(const Collider& c) { return !c.actsAsTrigger() && !partOfCharacter(c); }

void EnvironmentMesh::update(const World& world, int mode) {
    if (mode != mode_) {
        entries_.clear();
        mode_ = mode;
    }
    const Palette& p = paletteFor(mode);
    bool changed = false;
    std::vector<std::uint64_t> seen;
    for (Collider* c : world.findObjectsOfType<Collider>()) {
        if (!c->enabled() || !isEnvironment(*c)) continue;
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
        if (!fresh && e.key == key && e.matrix == matrix && e.meshVersion == meshVersion) continue;
        changed = true;
        e.key = key;
        e.matrix = matrix;
        e.meshVersion = meshVersion;
        e.vertices.clear();

        std::vector<vec3> verts;
        std::vector<int> tris;
        c->appendTriangles(verts, tris);
        const float shade = nameShade(c->entity().name());
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            vec3 a = verts[tris[i]], b = verts[tris[i + 1]], d = verts[tris[i + 2]];
            vec3 n = glm::cross(b - a, d - a);
            float len = glm::length(n);
            if (len < 1e-12f) continue;
            n /= len;
            vec3 color = (std::abs(n.y) > 0.7f ? p.ground : p.wall) * shade;
            for (vec3 v : {a, b, d}) e.vertices.push_back({v, n, color});
        }
    }
    if (seen != order_) changed = true;
    if (!changed) return;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = std::find(seen.begin(), seen.end(), it->first) == seen.end() ? entries_.erase(it) : std::next(it);
    order_ = std::move(seen);
    vertices_.clear();
    for (std::uint64_t id : order_) {
        const auto& v = entries_[id].vertices;
        vertices_.insert(vertices_.end(), v.begin(), v.end());
    }
    ++version_;
}

void ShotEffects::update(World& world) {
    const float now = world.clock().realTime();
    std::erase_if(effects_, [&](const Effect& e) { return now - e.born > showSeconds; });

    for (ActiveWeapon* w : world.findObjectsOfType<ActiveWeapon>()) {
        int& seen = counts_.try_emplace(w->objectId(), w->shotsFired).first->second;
        if (w->shotsFired == seen) continue;
        seen = w->shotsFired;
        const Camera* cam = Camera::main(world);
        if (!cam) continue;
        const Transform& view = cam->transform();
        vec3 fwd = view.forward();
        vec3 muzzle = vec3(weaponInView(cameraToWorld(*cam), false) * vec4(0, 0, 0.5f, 1));
        float reach = std::min(w->range, kTracerCap);
        auto hit = traceShot(world, view.position(), fwd, reach, w->bulletMask, w->transform().root());
        effects_.push_back({muzzle, hit ? hit->point : view.position() + fwd * reach, now, true});
    }
    for (NpcAttack* unit : world.findObjectsOfType<NpcAttack>()) {
        int& seen = counts_.try_emplace(unit->objectId(), unit->shotsFired).first->second;
        if (unit->shotsFired == seen) continue;
        seen = unit->shotsFired;
        const NpcAgent* agent = unit->AIComponent ? unit->AIComponent.get() : unit->entity().getComponent<NpcAgent>();
        if (!agent) continue;
        vec3 eye = agent->eyePoint();
        vec3 toward = agent->lastVisibleTargetPosition - eye;
        vec3 dir = glm::length(toward) > 1e-4f ? glm::normalize(toward) : agent->transform().forward();
        effects_.push_back({eye + dir * 0.5f, agent->lastVisibleTargetPosition, now, false});
    }
}

void ShotEffects::appendTo(SceneFrame& f, float realTime) const {
    for (const Effect& e : effects_) {
        float fade = 1 - std::clamp((realTime - e.born) / showSeconds, 0.0f, 1.0f);
        f.lines.push_back({e.muzzle, e.end, {1.0f, 0.9f, 0.5f, 0.4f + 0.6f * fade}});
        float size = e.player ? 0.12f : 0.25f;
        Solid flash{Shape::Sphere, poseMatrix(e.muzzle, kIdentity, vec3(size)), {1.0f, 0.85f, 0.35f}, true, false};
        f.solids.push_back(flash);
    }
}

glm::mat4 weaponInView(const glm::mat4& cameraToWorld, bool zoomed) {
    // far enough ahead that its back end stays clear of the near plane
    vec3 at = zoomed ? vec3(0, -0.14f, 0.62f) : vec3(0.20f, -0.20f, 0.62f);
    return glm::scale(glm::translate(cameraToWorld, at), {0.05f, 0.08f, 0.42f});
}

SceneFrame collectScene(World& world, const SceneLook& look) {
    SceneFrame f;
    const Palette& palette = paletteFor(look.mode);
    f.sky = palette.sky;
    addEnvironmentShapes(f, world, palette);

    for (NpcAgent* a : world.findObjectsOfType<NpcAgent>())
        if (a->enabled()) addCharacter(f, a->entity(), factionColor(a->factionNum));

    for (PlayerBody* body : world.findObjectsOfType<PlayerBody>()) {
        Entity* model = body->bodyModel.get();
        if (!model || !model->activeInHierarchy()) continue;
        const Entity& shape = model->getComponent<CapsuleCollider>() ? *model : body->entity();
        addCharacter(f, shape, {0.30f, 0.55f, 0.30f});
    }

    const float spin = world.clock().realTime() * 90.0f;
    for (const auto& e : world.entities()) {
        if (!e->activeInHierarchy() || e->destroyed() || !isPickupTag(e->tag())) continue;
        quat turn = angleAxis(spin, kUp);
        f.solids.push_back({Shape::Box, poseMatrix(e->transform().position(), turn, vec3(0.4f)), pickupColor(e->tag())});
    }

    for (vec3 dot : look.markers) f.solids.push_back({Shape::Sphere, poseMatrix(dot, kIdentity, vec3(0.08f)), {1, 0.1f, 0.1f}, true});

    const Camera* cam = Camera::main(world);
    const CameraRigLink* rig = CameraRigLink::find(world);
    if (cam && rig && !rig->thirdPersonActive) {
        for (WeaponInventory* inv : world.findObjectsOfType<WeaponInventory>()) {
            if (!inv->current()) continue;
            const PlayerController* player = world.findObjectOfType<PlayerController>();
            bool zoomed = player && player->zoomed;
            f.solids.push_back({Shape::Box, weaponInView(cameraToWorld(*cam), zoomed), {0.18f, 0.18f, 0.20f}, false, true});
            break;
        }
    }
    return f;
}

}  // namespace sk::desktop

#include "platform/physics/collider.h"

#include <typeinfo>

#include <array>
#include <cmath>

#include "platform/core/world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace sk {

Collider::~Collider() {
    // onDisable always comes first; this only guards a collider torn down some other way
    if (part_)
        if (auto* physics = world().findService<PhysicsWorld>()) physics->remove(*this);
}

void Collider::onEnable() { world().service<PhysicsWorld>().add(*this); }

void Collider::onDisable() {
    if (auto* physics = world().findService<PhysicsWorld>()) physics->remove(*this);
}

void Collider::onDestroy() {
    if (auto* physics = world().findService<PhysicsWorld>()) physics->forget(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // Asked for every hit: an exact type test (Rigidbody is final), not a cast per component.
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& c : t->entity().components())
            if (typeid(*c) == typeid(Rigidbody)) return static_cast<Rigidbody*>(c.get());
    return nullptr;
}

namespace {

// The eight corners of a box in the collider's frame, taken to world space.
std::array<vec3, 8> boxCorners(vec3 position, quat rotation, vec3 half) {
    std::array<vec3, 8> out;
    for (int i = 0; i < 8; ++i) {
        vec3 local{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
        out[i] = position + rotation * local;
    }
    return out;
}

// The box that holds a shape, in the collider's frame.
vec3 holdingHalfExtents(const ColliderShape& s) {
    switch (s.kind) {
        case ShapeKind::Box: return s.halfExtents;
        case ShapeKind::Sphere: return vec3(s.radius);
        case ShapeKind::Capsule: {
            vec3 h(s.radius);
            h[s.axis] += s.segment * 0.5f;
            return h;
        }
        case ShapeKind::Mesh: break;
    }
    return vec3(0);
}

}  // namespace

Bounds Collider::bounds() const {
    Bounds b = Bounds::empty();
    ColliderShape s = shape();
    if (s.kind == ShapeKind::Mesh) {
        std::vector<vec3> verts;
        std::vector<int> tris;
        appendTriangles(verts, tris);
        for (vec3 v : verts) b.encapsulate(v);
        return b;
    }
    for (vec3 corner : boxCorners(worldPosition(), worldRotation(), holdingHalfExtents(s))) b.encapsulate(corner);
    return b;
}

void Collider::appendTriangles(std::vector<vec3>& verts, std::vector<int>& tris) const {
    // Corner i has bit 0 for +x, bit 1 for +y, bit 2 for +z; each face lists its corners
    // counter-clockwise seen from outside, so cross(b - a, c - a) points outward.
    static constexpr int kFaces[6][4] = {
        {0, 4, 6, 2},  // -x
        {1, 3, 7, 5},  // +x
        {0, 1, 5, 4},  // -y
        {2, 6, 7, 3},  // +y
        {0, 2, 3, 1},  // -z
        {4, 5, 7, 6},  // +z
    };
    auto corners = boxCorners(worldPosition(), worldRotation(), holdingHalfExtents(shape()));
    const int base = static_cast<int>(verts.size());
    verts.insert(verts.end(), corners.begin(), corners.end());
    for (const auto& f : kFaces) {
        tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
        tris.insert(tris.end(), {base + f[0], base + f[2], base + f[3]});
    }
}

std::vector<Collider*> collidersUnder(const Transform& root) {
    std::vector<Collider*> out;
    for (Collider* c : root.entity().getComponentsInChildren<Collider>())
        if (c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

} // namespace sk

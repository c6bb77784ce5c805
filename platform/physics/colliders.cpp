/*
 * Turns the authored sizes of box, sphere, capsule and mesh colliders into shapes in world units.
 * Box, sphere and capsule take absolute sizes and scales, so a mirrored entity still gives
 * non-negative dimensions. The keys leave scale out, since a change of it shows in the entity's
 * world matrix. Mesh triangles bypass the shape and go straight from local vertices to world
 * space.
 */
#include "platform/physics/colliders.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sk {

namespace {
vec3 absScale(const Collider& c) { return glm::abs(c.transform().lossyScale()); }
}  // namespace

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ShapeKind::Box;
    s.halfExtents = glm::abs(size) * absScale(*this) * 0.5f;
    return s;
}

ShapeKey BoxCollider::shapeKey() const { return {vec4(size, 0), 0}; }

ColliderShape SphereCollider::shape() const {
    vec3 scale = absScale(*this);
    ColliderShape s;
    s.kind = ShapeKind::Sphere;
    // The sphere stays round under uneven scale: radius 0.5 at scale (1, 2, 3) gives 1.5.
    s.radius = std::abs(radius) * std::max({scale.x, scale.y, scale.z});
    return s;
}

ShapeKey SphereCollider::shapeKey() const { return {vec4(radius, 0, 0, 0), 0}; }

ColliderShape CapsuleCollider::shape() const {
    const vec3 scale = absScale(*this);
    // Clamped before it indexes scale: direction 5 becomes 2, the z axis.
    const int axis = std::clamp(direction, 0, 2);
    const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    ColliderShape s;
    s.kind = ShapeKind::Capsule;
    s.axis = axis;
    s.radius = std::abs(radius) * across;
    // Radius 0.5, height 2, axis y and scale (1, 3, 2) give across 2, radius 1 and segment 6 - 2 =
    // 4; a height below the diameter gives 0, a sphere.
    s.segment = std::max(0.0f, std::abs(height) * scale[axis] - 2 * s.radius);
    return s;
}

ShapeKey CapsuleCollider::shapeKey() const {
    return {vec4(radius, height, static_cast<float>(direction), 0), 0};
}

std::string CapsuleCollider::authoredProblem() const {
    if (direction >= 0 && direction <= 2) return {};
    return "CapsuleCollider direction " + std::to_string(direction) + " is not 0 (x), 1 (y) or 2 (z); using " +
           std::to_string(std::clamp(direction, 0, 2));
}

CapsuleCollider::Segment CapsuleCollider::worldSegment() const {
    ColliderShape s = shape();
    vec3 along(0);
    along[s.axis] = s.segment * 0.5f;
    const vec3 centre = worldPosition();
    const vec3 offset = worldRotation() * along;
    return {centre - offset, centre + offset, s.radius};
}

ColliderShape MeshCollider::shape() const {
    ColliderShape s;
    s.kind = ShapeKind::Mesh;
    // the collider's frame is the entity's rotation at its centre, so what is left of the
    // world matrix is scale (and any shear a scaled parent adds)
    s.linear = glm::mat3_cast(glm::inverse(worldRotation())) * glm::mat3(transform().localToWorld());
    return s;
}

ShapeKey MeshCollider::shapeKey() const {
    // Moving a vertex in place keeps both counts, so only a new meshVersion_ makes the key differ.
    return {vec4(static_cast<float>(vertices.size()), static_cast<float>(indices.size()), 0, 0), meshVersion_};
}

std::size_t MeshCollider::validTriangleCount() const {
    std::size_t n = 0;
    const int count = static_cast<int>(vertices.size());
    // An incomplete last triple is ignored: seven indices give two candidate triangles.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        if (std::all_of(&indices[i], &indices[i] + 3, [&](int v) { return v >= 0 && v < count; })) ++n;
    return n;
}

void MeshCollider::appendTriangles(std::vector<vec3>& verts, std::vector<int>& tris) const {
    const glm::mat4& m = transform().localToWorld();
    const int base = static_cast<int>(verts.size());
    const int count = static_cast<int>(vertices.size());
    // Unused vertices are appended too, so base + index stays right when a triangle is skipped
    // below.
    for (vec3 v : vertices) verts.push_back(vec3(m * vec4(v + center, 1)));
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        if (!std::all_of(&indices[i], &indices[i] + 3, [&](int v) { return v >= 0 && v < count; })) continue;
        tris.insert(tris.end(), {base + indices[i], base + indices[i + 1], base + indices[i + 2]});
    }
}

} // namespace sk

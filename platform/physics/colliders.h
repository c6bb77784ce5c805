#pragma once
// The collider shapes: box, sphere, capsule, and a static triangle mesh for level geometry.
// Sizes are in the entity's local units; the entity's lossy scale stretches them.

#include <cstdint>
#include <vector>

#include "platform/physics/collider.h"

namespace sk {

class BoxCollider : public Collider {
public:
    vec3 size{1};

    ColliderShape shape() const override;
    ShapeKey shapeKey() const override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        Collider::describe(t);
        t.field("size", &T::size);
    }
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    // The largest axis of the lossy scale scales the radius, so the sphere stays round.
    ColliderShape shape() const override;
    ShapeKey shapeKey() const override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        Collider::describe(t);
        t.field("radius", &T::radius);
    }
};

class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2;   // end to end, caps included; below 2 × radius it is a sphere
    int direction = 1;  // axis of its length: 0 x, 1 y, 2 z

    // Scale along `direction` stretches the height; the larger of the other two the radius.
    ColliderShape shape() const override;
    ShapeKey shapeKey() const override;

    // The centres of the two end spheres in world space, and the world radius: what a
    // character motor hands to PhysicsWorld::sweepCapsule and overlapCapsule.
    struct Segment {
        vec3 bottom{0};
        vec3 top{0};
        float radius = 0;
    };
    Segment worldSegment() const;
    std::string authoredProblem() const override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        Collider::describe(t);
        t.field("radius", &T::radius);
        t.field("height", &T::height);
        t.field("direction", &T::direction);
    }
};

// Level geometry: triangles in local space, three indices each. The physics world reads
// the mesh when the collider is enabled; after changing `vertices` or `indices` in place,
// call meshChanged() so the next query rebuilds it. Static: it may move, but each move
// of a large mesh costs a tree refit, so keep level geometry still.
class MeshCollider : public Collider {
public:
    std::vector<vec3> vertices;
    std::vector<int> indices;

    ColliderShape shape() const override;
    ShapeKey shapeKey() const override;
    void appendTriangles(std::vector<vec3>& verts, std::vector<int>& tris) const override;
    bool canBeTrigger() const override { return false; }

    void meshChanged() { ++meshVersion_; }
    std::uint32_t meshVersion() const { return meshVersion_; }
    // Triangles whose three indices name vertices; the rest are skipped (and logged once,
    // with the entity's path, when the mesh is built).
    std::size_t validTriangleCount() const;

    template <class T>
    static void describe(FieldTable<T>& t) {
        Collider::describe(t);
        t.field("vertices", &T::vertices);
        t.field("indices", &T::indices);
    }

private:
    std::uint32_t meshVersion_ = 0;
};

} // namespace sk

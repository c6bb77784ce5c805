#pragma once
// Colliders: the shapes the physics world knows. A collider registers with the world's
// PhysicsWorld when it is enabled and leaves it when disabled, so only enabled colliders on
// active entities are ever hit or reported. It follows its entity's world transform (and
// lossy scale); the physics world picks up moves before every query, so a query sees
// positions set earlier in the same frame.
//
// Its layer is its entity's layer. Its rigid body is the nearest Rigidbody up its hierarchy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/physics/bounds.h"

namespace sk {

class PhysicsWorld;
class Rigidbody;
struct PhysicsPart;

enum class ShapeKind : std::uint8_t { Box, Sphere, Capsule, Mesh };

// A collider's shape in world units, in the collider's own frame (centre and rotation
// given by worldPosition() and worldRotation()). Scale is already applied.
struct ColliderShape {
    ShapeKind kind = ShapeKind::Box;
    vec3 halfExtents{0};  // box
    float radius = 0;     // sphere, capsule
    float segment = 0;    // capsule: distance between the centres of its two end spheres
    int axis = 1;         // capsule: 0 x, 1 y, 2 z
    glm::mat3 linear{1};  // mesh: takes a local vertex into the collider's frame
    bool operator==(const ColliderShape&) const = default;
};

// The authored values a shape is built from; the physics world rebuilds a collider's shape
// when they (or its entity's world matrix) change.
struct ShapeKey {
    vec4 values{0};
    std::uint32_t version = 0;
    bool operator==(const ShapeKey&) const = default;
};

class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;       // see actsAsTrigger()
    vec3 center{0};              // local offset of the shape from the entity's origin
    bool navigationStatic = false;  // the nav mesh builder bakes it into the walkable surface

    int layer() const { return entity().layer(); }
    // Mesh colliders are always solid, whatever their flag says.
    bool actsAsTrigger() const { return isTrigger && canBeTrigger(); }
    virtual bool canBeTrigger() const { return true; }
    Rigidbody* attachedRigidbody() const;

    // World-space box around the shape, from the entity's current transform.
    Bounds bounds() const;
    vec3 worldPosition() const { return transform().transformPoint(center); }
    quat worldRotation() const { return transform().rotation(); }
    virtual ColliderShape shape() const = 0;
    virtual ShapeKey shapeKey() const = 0;

    // World-space triangles of the shape, appended; indices are three per triangle and count
    // from the start of `verts`. Faces wind so that cross(b - a, c - a) points out of the
    // solid (for meshes: as authored). Boxes and meshes are exact; spheres and capsules are
    // given as the box that holds them, which is all the nav mesh needs of them.
    virtual void appendTriangles(std::vector<vec3>& verts, std::vector<int>& tris) const;

    // What is wrong with the authored values, if anything (logged, with the entity's path,
    // when the collider registers); empty when they will do.
    virtual std::string authoredProblem() const { return {}; }

    // Registered with the physics world (enabled, entity active, not yet disabled).
    bool registered() const { return part_ != nullptr; }

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("isTrigger", &T::isTrigger);
        t.field("center", &T::center);
        t.field("navigationStatic", &T::navigationStatic);
    }

    // Subclasses that override these must call them.
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsPart* part_ = nullptr;  // owned by the physics world while registered
};

// Enabled colliders on active entities at or below `root`, depth-first, triggers included.
std::vector<Collider*> collidersUnder(const Transform& root);

} // namespace sk

#pragma once
// A world with a physics service and helpers that place colliders in one line each.

#include <string>

#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "tests/support/world_fixture.h"

namespace sk::testing {

class PhysicsTest : public WorldTest {
protected:
    PhysicsWorld& physics() { return world->service<PhysicsWorld>(); }

    // `position` is local to the parent when there is one.
    Entity& entity(const std::string& name, vec3 position, Transform* parent = nullptr) {
        Entity& e = world->createEntity(name, parent);
        e.transform().setLocalPosition(position);
        return e;
    }
    BoxCollider& box(const std::string& name, vec3 position, vec3 size = vec3(1), int layer = 0) {
        Entity& e = entity(name, position);
        e.setLayer(layer);
        auto& c = e.addComponent<BoxCollider>();
        c.size = size;
        return c;
    }
    SphereCollider& sphere(const std::string& name, vec3 position, float radius, bool trigger = false) {
        auto& c = entity(name, position).addComponent<SphereCollider>();
        c.radius = radius;
        c.isTrigger = trigger;
        return c;
    }
};

} // namespace sk::testing

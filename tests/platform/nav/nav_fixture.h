#pragma once
// A level for nav tests: a root entity with a NavMeshSurface over boxes built in code.

#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/colliders.h"
#include "tests/support/world_fixture.h"

namespace sk::testing {

class NavTest : public WorldTest {
protected:
    NavSystem& nav() { return world->service<NavSystem>(); }

    // A box whose top face lies at top.y, centred on top.x/top.z.
    BoxCollider& box(Entity& parent, vec3 top, vec3 size, bool navigationStatic = true) {
        Entity& e = world->createEntity("Box", &parent.transform());
        e.transform().setPosition(top - vec3(0, size.y / 2, 0));
        auto& c = e.addComponent<BoxCollider>();
        c.size = size;
        c.navigationStatic = navigationStatic;
        return c;
    }

    // The entity that holds a surface; its boxes are added before the surface so that it
    // bakes them when enabled, unless a test builds the other way round.
    Entity& level(const char* name = "Level") { return world->createEntity(name); }

    // A 20 x 20 floor with its top at y = 0, under a surface.
    NavMeshSurface& floorLevel(Entity*& root) {
        root = &level();
        box(*root, {0, 0, 0}, {20, 1, 20});
        return root->addComponent<NavMeshSurface>();
    }

    NavAgent& agent(vec3 at, const char* name = "Soldier") {
        Entity& e = world->createEntity(name);
        e.transform().setPosition(at);
        return e.addComponent<NavAgent>();
    }

    vec3 pos(const NavAgent& a) const { return a.transform().position(); }
};

} // namespace sk::testing

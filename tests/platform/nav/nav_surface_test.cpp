// NavMeshSurface: what it bakes, when, and what the nav system answers over it.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/nav/nav_types.h"
#include "tests/platform/nav/nav_fixture.h"

namespace sk::testing {
namespace {

using NavSurfaceTest = NavTest;

TEST_F(NavSurfaceTest, EnabledSurfaceHasAMeshAndDisabledOneDropsIt) {
    Entity* root = nullptr;
    NavMeshSurface& surface = floorLevel(root);
    NavAgent& soldier = agent({2, 0, 2});

    ASSERT_NE(surface.navMesh(), nullptr);
    EXPECT_TRUE(soldier.isOnNavMesh());
    EXPECT_TRUE(nav().samplePosition({0, 0.3f, 0}, 1));

    surface.setEnabled(false);
    EXPECT_EQ(surface.navMesh(), nullptr);
    EXPECT_FALSE(soldier.isOnNavMesh());
    EXPECT_FALSE(nav().samplePosition({0, 0, 0}, 1));
    int triangles = 0;
    nav().forEachTriangle([&](vec3, vec3, vec3) { ++triangles; });
    EXPECT_EQ(triangles, 0);

    // Switching it back on gives the agent standing there its mesh again.
    surface.setEnabled(true);
    EXPECT_TRUE(soldier.isOnNavMesh());
}

TEST_F(NavSurfaceTest, SwitchingOnAnEnvironmentBakesTheCollidersEnabledWithIt) {
    // The surface sits on the environment's root and is enabled before its child floor:
    // the bake waits for the whole switch-on.
    Entity& env = level("Environment");
    env.setActive(false);
    env.addComponent<NavMeshSurface>();
    box(env, {0, 0, 0}, {20, 1, 20});
    NavAgent& soldier = agent({0, 0, 0});
    frames(1);
    EXPECT_FALSE(soldier.isOnNavMesh());

    env.setActive(true);
    frames(1);
    EXPECT_TRUE(soldier.isOnNavMesh());
}

TEST_F(NavSurfaceTest, OnlyNavigationStaticSolidCollidersAreBaked) {
    struct Case {
        bool navigationStatic;
        bool trigger;
        bool baked;
    };
    for (Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        Entity& root = level();
        box(root, {0, 0, 0}, {20, 1, 20}, c.navigationStatic).isTrigger = c.trigger;
        auto& surface = root.addComponent<NavMeshSurface>();
        EXPECT_EQ(surface.navMesh() != nullptr, c.baked) << c.navigationStatic << c.trigger;
        EXPECT_EQ(logs->contains("Level: NavMeshSurface has no navigation-static colliders"), !c.baked);
        world->destroy(root);
        frames(1);
        logs->clear();
    }
}

TEST_F(NavSurfaceTest, BadSettingsAreLoggedWithTheSurfacesPath) {
    Entity& root = level();
    box(root, {0, 0, 0}, {20, 1, 20});
    auto& surface = root.addComponent<NavMeshSurface>();
    surface.cellSize = 0;
    surface.rebuild();
    EXPECT_EQ(surface.navMesh(), nullptr);
    EXPECT_TRUE(logs->contains("Level: NavMeshSurface build failed: cell size"));
}

TEST_F(NavSurfaceTest, PathsAndSamplesUseTheNearestOfSeveralSurfaces) {
    Entity& root = level();
    box(root, {0, 0, 0}, {20, 1, 20});
    box(root, {0, 3, 0}, {1, 3, 14});  // a wall across the middle, open at both ends
    auto& near = root.addComponent<NavMeshSurface>();
    Entity& far = level("Far");  // a second surface, apart from the first
    box(far, {40, 1, 0}, {10, 1, 10});
    far.addComponent<NavMeshSurface>();

    auto path = nav().findPath({-5, 0, 0}, {5, 0, 0});
    ASSERT_TRUE(path.status.complete());
    ASSERT_GE(path.corners.size(), 3u);
    float length = 0;
    for (std::size_t i = 1; i < path.corners.size(); ++i) length += distance(path.corners[i - 1], path.corners[i]);
    EXPECT_GT(length, 2 * std::hypot(5.0f, 7.5f) - 0.5f);  // out round the wall's end and back

    EXPECT_EQ(nav().findPath({0, 0, 0}, {40, 1, 0}).status.kind, NavPathStatus::NoGoal);  // meshes are not joined
    EXPECT_TRUE(nav().findPath({38, 1, 0}, {42, 1, 2}).status.complete());

    struct Case {
        vec3 at;
        float maxDistance;
        bool found;
        float y;
    };
    for (Case c : {Case{{-5, 0.5f, 0}, 1, true, 0}, Case{{40, 1.5f, 0}, 1, true, 1}, Case{{-5, 6, 0}, 1, false, 0},
                   Case{{0, 0, 0}, 0.3f, false, 0}}) {  // inside the wall: the mesh is 1 m away
        auto p = nav().samplePosition(c.at, c.maxDistance);
        ASSERT_EQ(p.has_value(), c.found) << c.at.x << " " << c.at.y;
        if (p) {
            EXPECT_NEAR(p->y, c.y, 0.15f);
        }
    }

    // An agent stands on the mesh under it, whichever surface that is, and does not care
    // about the others.
    NavAgent& soldier = agent({40, 1, 0});
    ASSERT_TRUE(soldier.isOnNavMesh());
    ASSERT_TRUE(soldier.setDestination({42, 1, 2}));
    near.setEnabled(false);
    EXPECT_TRUE(soldier.isOnNavMesh());
    EXPECT_TRUE(soldier.hasPath());
}

TEST_F(NavSurfaceTest, TypesRegisterWithTheirFields) {
    TypeRegistry registry;
    registerNavTypes(registry);
    for (auto [type, field, value] : {std::tuple{"NavMeshSurface", "agentRadius", 0.5f},
                                      std::tuple{"NavMeshSurface", "cellSize", 0.25f},
                                      std::tuple{"NavAgent", "speed", 3.5f},
                                      std::tuple{"NavAgent", "stoppingDistance", 0.0f}}) {
        const TypeInfo* info = registry.find(type);
        ASSERT_NE(info, nullptr) << type;
        const FieldInfo* f = info->field(field);
        ASSERT_NE(f, nullptr) << type << "." << field;
        auto made = info->create();
        EXPECT_FLOAT_EQ(f->write(*made).get<float>(), value) << type << "." << field;
    }
}

} // namespace
} // namespace sk::testing

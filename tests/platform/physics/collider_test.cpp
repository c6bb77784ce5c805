// What the nav mesh builder reads off colliders: world-space triangles facing out of the
// solid, bounds, and the enabled colliders under a root.

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/physics/physics_fixture.h"

namespace sk {
namespace {

using ColliderTest = testing::PhysicsTest;

Bounds grown(const Bounds& b) { return {b.min - vec3(1e-4f), b.max + vec3(1e-4f)}; }

vec3 triangleNormal(const std::vector<vec3>& v, const std::vector<int>& t, std::size_t i) {
    return glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
}

TEST_F(ColliderTest, BoxTrianglesAreInWorldSpaceAndFaceOutward) {
    BoxCollider& crate = box("Crate", {3, 1, -2}, {2, 1, 4});
    crate.center = {0, 0.5f, 0};
    crate.transform().setEulerAngles({0, 30, 0});
    crate.transform().setLocalScale({1, 2, 1});

    std::vector<vec3> verts{vec3(99)};  // appended after what is already there
    std::vector<int> tris;
    crate.appendTriangles(verts, tris);
    ASSERT_EQ(verts.size(), 9u);
    ASSERT_EQ(tris.size(), 36u);

    const vec3 middle = crate.transform().transformPoint(crate.center);
    int up = 0;
    for (std::size_t i = 0; i < tris.size(); i += 3) {
        EXPECT_GE(*std::min_element(&tris[i], &tris[i] + 3), 1);
        const vec3 n = triangleNormal(verts, tris, i);
        const vec3 mid = (verts[tris[i]] + verts[tris[i + 1]] + verts[tris[i + 2]]) / 3.0f;
        EXPECT_GT(glm::dot(n, mid - middle), 0) << "triangle " << i / 3 << " faces inward";
        if (glm::normalize(n).y > 0.99f) ++up;
    }
    EXPECT_EQ(up, 2);  // the top face, walkable

    // the top lies at y = 1 + (0.5 + 0.5) * 2; bounds agree with the triangles
    const Bounds b = crate.bounds();
    EXPECT_NEAR(b.max.y, 3, 1e-4);
    EXPECT_NEAR(b.min.y, 1, 1e-4);
    for (std::size_t i = 1; i < verts.size(); ++i) EXPECT_TRUE(grown(b).contains(verts[i]));
}

TEST_F(ColliderTest, MeshTrianglesFollowTheFullMatrixAndSkipBadIndices) {
    auto& ground = entity("Ground", {10, 0, 0}).addComponent<MeshCollider>();
    ground.transform().setLocalScale({2, 1, 2});
    ground.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    ground.indices = {0, 1, 2, 0, 1, 7};  // the second triangle names a vertex that is not there
    ground.meshChanged();

    std::vector<vec3> verts;
    std::vector<int> tris;
    ground.appendTriangles(verts, tris);
    ASSERT_EQ(tris.size(), 3u);
    EXPECT_EQ(verts[tris[2]], vec3(12, 0, 0));
    EXPECT_GT(triangleNormal(verts, tris, 0).y, 0);  // as authored: this one faces up

    // queries see the same triangle, and the bad one is named once in the log
    auto hit = physics().raycast({11, 5, 0.5f}, -kUp);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5, 1e-3);
    EXPECT_FALSE(physics().raycast({12.5f, 5, 0.5f}, -kUp));
    EXPECT_EQ(logs->count("MeshCollider at Ground: 1 triangle(s) with missing vertices are skipped"), 1u);
}

TEST_F(ColliderTest, CollidersUnderARootAreTheEnabledOnesOnActiveEntities) {
    Entity& level = entity("Level", {0, 0, 0});
    auto& floor = entity("Floor", {0, 0, 0}, &level.transform()).addComponent<BoxCollider>();
    floor.navigationStatic = true;
    Entity& hidden = entity("Hidden", {0, 0, 0}, &level.transform());
    hidden.addComponent<BoxCollider>();
    hidden.setActive(false);
    entity("Off", {0, 0, 0}, &level.transform()).addComponent<SphereCollider>().setEnabled(false);
    auto& zone = entity("Zone", {0, 0, 0}, &level.transform()).addComponent<SphereCollider>();
    zone.isTrigger = true;
    box("Elsewhere", {0, 0, 0});

    EXPECT_EQ(collidersUnder(level.transform()), (std::vector<Collider*>{&floor, &zone}));
}

} // namespace
} // namespace sk

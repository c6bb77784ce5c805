/*
 * Pushes known world points through projectionMatrix times viewMatrix and projectToNdc, then
 * checks where they land in normalized device coordinates. The table of cases turns the camera
 * about each axis and compares only the side of centre on which a point falls. The remaining tests
 * pin exact values at the depth planes and at the top and right edges.
 */
#include "app/desktop/view_math.h"

#include <gtest/gtest.h>

namespace sk::desktop {
namespace {

struct Case {
    const char* what;
    vec3 euler;     // camera rotation
    vec3 point;     // world point, camera at (1, 2, 3)
    bool visible;
    float x, y;     // expected NDC sign: -1, 0 (centre), +1
};

class Projection : public ::testing::TestWithParam<Case> {};

// Left-handed: +x right, +y up, +z forward; positive pitch looks down; yaw 90 faces +x.
TEST_P(Projection, PointsLandWhereTheEngineConventionPutsThem) {
    const Case& c = GetParam();
    ViewSpec v{{1, 2, 3}, eulerToQuat(c.euler), 60, 0.1f, 100};
    glm::mat4 vp = projectionMatrix(v, 16.0f / 9.0f) * viewMatrix(v);
    vec3 ndc;
    ASSERT_EQ(projectToNdc(vp, c.point, ndc), c.visible) << c.what;
    if (!c.visible) return;
    // Values under 1e-4 count as centre, because rotations and the tangent in the pitch case leave
    // rounding noise instead of an exact 0.
    auto sign = [](float f) { return std::abs(f) < 1e-4f ? 0.0f : (f > 0 ? 1.0f : -1.0f); };
    EXPECT_EQ(sign(ndc.x), c.x) << c.what << " x=" << ndc.x;
    EXPECT_EQ(sign(ndc.y), c.y) << c.what << " y=" << ndc.y;
    EXPECT_GT(ndc.z, -1) << c.what;
    EXPECT_LT(ndc.z, 1) << c.what;
}

// The pitch case drops its point by tan(30°) * 10, about 5.77, over 10 units of depth, which puts
// it on the tilted view axis and so at the centre.
INSTANTIATE_TEST_SUITE_P(
    Cases, Projection,
    ::testing::Values(Case{"ahead", {0, 0, 0}, {1, 2, 13}, true, 0, 0},
                      Case{"right of the view", {0, 0, 0}, {3, 2, 13}, true, 1, 0},
                      Case{"above the view", {0, 0, 0}, {1, 4, 13}, true, 0, 1},
                      Case{"behind", {0, 0, 0}, {1, 2, -7}, false, 0, 0},
                      Case{"yaw 90 faces +x", {0, 90, 0}, {11, 2, 3}, true, 0, 0},
                      Case{"yaw 90: +z world is on the left", {0, 90, 0}, {11, 2, 8}, true, -1, 0},
                      Case{"pitch 30 looks down", {30, 0, 0}, {1, 2 - std::tan(glm::radians(30.0f)) * 10, 13}, true, 0, 0},
                      Case{"roll 90 turns the right of the view to world up", {0, 0, 90}, {1, 4, 13}, true, 1, 0}));

TEST(Projection, DepthRunsFromNearToFarPlane) {
    ViewSpec v{{0, 0, 0}, kIdentity, 60, 0.5f, 50};
    glm::mat4 vp = projectionMatrix(v, 1) * viewMatrix(v);
    vec3 nearPoint, farPoint;
    ASSERT_TRUE(projectToNdc(vp, {0, 0, 0.5f}, nearPoint));
    ASSERT_TRUE(projectToNdc(vp, {0, 0, 50}, farPoint));
    EXPECT_NEAR(nearPoint.z, -1, 1e-4f);
    EXPECT_NEAR(farPoint.z, 1, 1e-4f);
}

TEST(Projection, FieldOfViewIsVertical) {
    // At 90 degrees the half-height at depth 10 is 10, and aspect 2 makes the half-width 20. Were
    // the angle horizontal, both points would land at 2 instead of 1.
    ViewSpec v{{0, 0, 0}, kIdentity, 90, 0.1f, 100};
    glm::mat4 vp = projectionMatrix(v, 2) * viewMatrix(v);
    vec3 top, side;
    ASSERT_TRUE(projectToNdc(vp, {0, 10, 10}, top));   // 45 degrees up: the top edge
    ASSERT_TRUE(projectToNdc(vp, {20, 0, 10}, side));  // twice as wide: the right edge
    EXPECT_NEAR(top.y, 1, 1e-4f);
    EXPECT_NEAR(side.x, 1, 1e-4f);
}

}  // namespace
}  // namespace sk::desktop

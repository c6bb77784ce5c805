// The engine's math conventions: Euler order and range, look rotation, lerp/slerp clamps,
// smooth-damp figures.

#include <gtest/gtest.h>

#include "platform/core/math.h"

namespace sk {
namespace {

// The tolerance applies to each component separately, and the same default serves unit vectors and
// angles in degrees. It also covers expected values rounded to three places, such as 0.866 for the
// cosine of 30 degrees.
void expectNear(vec3 a, vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(MathTest, EulerAxesFollowTheEngineConvention) {
    struct Case {
        vec3 euler, forward, up;
    };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // yaw right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // roll about forward
        {{30, 90, 0}, {0.866f, -0.5f, 0}, {0.5f, 0.866f, 0}},  // pitch happens in the yawed frame
    };
    for (const Case& c : cases) {
        quat q = eulerToQuat(c.euler);
        // Both axes are needed: a roll leaves forward at (0, 0, 1), so only the up vector can show
        // it.
        expectNear(q * kForward, c.forward);
        expectNear(q * kUp, c.up);
    }
}

TEST(MathTest, EulerRoundTripsIntoZeroTo360) {
    // The last case goes beyond a full turn: a yaw of 725 is the same as 5, and a roll of -370 the
    // same as 350.
    const vec3 cases[] = {{10, 20, 30}, {-10, -20, -30}, {80, 350, 5}, {0, 0, 0}, {45, 725, -370}};
    for (vec3 e : cases) {
        vec3 back = quatToEuler(eulerToQuat(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        quat a = eulerToQuat(e), b = eulerToQuat(back);
        // A quaternion and its negation are the same rotation, so the absolute dot product is
        // compared with 1. Comparing rotations also allows different Euler triples for the same
        // orientation.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4f) << e.x << "," << e.y << "," << e.z;
    }
    expectNear(quatToEuler(eulerToQuat({-10, -20, -30})), {350, 340, 330});
}

TEST(MathTest, LookRotationPointsForwardAndKeepsUp) {
    quat q = lookRotation({1, 0, 1});
    expectNear(q * kForward, glm::normalize(vec3(1, 0, 1)));
    expectNear(q * kUp, kUp);
    expectNear(quatToEuler(q), {0, 45, 0});
    expectNear(quatToEuler(lookRotation({0, -1, 1})), {45, 0, 0});
    // A zero vector has no direction to normalise, so the identity is expected instead of NaNs.
    EXPECT_EQ(lookRotation(vec3(0)), kIdentity);
}

TEST(MathTest, LerpAndSlerpClampTheirFraction) {
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(lerp(0.0f, 10.0f, 0.25f), 2.5f);
    quat a = kIdentity, b = eulerToQuat({0, 90, 0});
    expectNear(quatToEuler(slerp(a, b, 5.0f)), {0, 90, 0});
    expectNear(quatToEuler(slerp(a, b, 0.5f)), {0, 45, 0});
}

TEST(MathTest, SmoothDampIsTheCriticallyDampedSpring) {
    float v = 0;
    // The velocity is passed by reference and carries the spring's state from one call to the
    // next, so a caller keeps one per smoothed value.
    float x = smoothDamp(0.0f, 10.0f, v, 0.3f, kInfinity, 1.0f / 60.0f);
    EXPECT_NEAR(x, 0.0559f, 1e-3f);
    EXPECT_NEAR(v, 6.629f, 1e-2f);
    // settles without overshoot
    for (int i = 0; i < 600; ++i) {
        x = smoothDamp(x, 10.0f, v, 0.3f, kInfinity, 1.0f / 60.0f);
        EXPECT_LE(x, 10.0f);
    }
    EXPECT_NEAR(x, 10.0f, 1e-3f);
    // a zero step changes nothing, not even the velocity
    float v2 = 3;
    EXPECT_FLOAT_EQ(smoothDamp(1.0f, 5.0f, v2, 0.1f, kInfinity, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(v2, 3.0f);
    // a capped speed
    float v3 = 0;
    float capped = 0;
    // One second at a cap of 2 units per second covers about 2 units, with 0.05 allowed as slack.
    // Uncapped, a 0.5 s smoothing time would cover most of the 100.
    for (int i = 0; i < 60; ++i) capped = smoothDamp(capped, 100.0f, v3, 0.5f, 2.0f, 1.0f / 60.0f);
    EXPECT_LE(capped, 2.05f);
}

TEST(MathTest, AngleBetweenAndRemainder) {
    EXPECT_NEAR(angleBetween({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-4f);
    // A zero-length vector yields 0 degrees, not NaN from a division by its length.
    EXPECT_FLOAT_EQ(angleBetween({0, 0, 0}, {0, 0, 1}), 0.0f);
    EXPECT_FLOAT_EQ(floatRemainder(370.0f, 360.0f), 10.0f);
    // The remainder keeps the sign of the dividend: -370 gives -10, not 350, so wrapping into 0 to
    // 360 needs a further step.
    EXPECT_FLOAT_EQ(floatRemainder(-370.0f, 360.0f), -10.0f);
}

TEST(MathTest, TransformPointsAndDirections) {
    // moveTowards lands on the target when within reach
    EXPECT_FLOAT_EQ(moveTowards(0.0f, 1.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(moveTowards(0.0f, 10.0f, 2.0f), 2.0f);
    // The vector form limits the distance moved along the line to the target, here 3 of the 10
    // units.
    expectNear(moveTowards(vec3(0), vec3(0, 0, 10), 3.0f), {0, 0, 3});
}

} // namespace
} // namespace sk

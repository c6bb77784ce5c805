/*
 * Builds and reads rotations, and moves values towards targets, in degrees at the interface and
 * radians inside. Euler conversion and angleAxis share kDeg, and quatToEuler undoes the matrix
 * that eulerToQuat's product stands for. The functions hold no state: smoothDamp's velocity
 * belongs to the caller, who must pass the same variable on every step.
 */
#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace sk {

namespace {
constexpr float kDeg = 3.14159265358979323846f / 180.0f;

float wrapDegrees(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder such as -1e-9 rounds to exactly 360 when 360 is added, so it is
    // brought back to 0 to keep the range half open.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

quat angleAxis(float degrees, vec3 axis) { return glm::angleAxis(degrees * kDeg, glm::normalize(axis)); }

quat eulerToQuat(vec3 d) {
    return angleAxis(d.y, kUp) * angleAxis(d.x, kRight) * angleAxis(d.z, kForward);
}

vec3 quatToEuler(quat q) {
    // R = Ry(y) Rx(x) Rz(z); glm matrices are column-major, so R(row, col) = m[col][row].
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto R = [&](int row, int col) { return m[col][row]; };
    // R(1, 2) is -sin(x). Rounding can push it just past 1, where asin would give NaN.
    float sx = std::clamp(-R(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(R(0, 2), R(2, 2));
        z = std::atan2(R(1, 0), R(1, 1));
    } else {  // looking straight up or down: roll folds into yaw
        // Here only yaw and roll combined can be recovered. At pitch 90, yaw 30 with roll 10 reads
        // back as yaw 20 and roll 0, which is the same rotation.
        y = std::atan2(-R(2, 0), R(0, 0));
        z = 0;
    }
    return {wrapDegrees(x / kDeg), wrapDegrees(y / kDeg), wrapDegrees(z / kDeg)};
}

quat lookRotation(vec3 forward, vec3 up) {
    float len = glm::length(forward);
    if (len < 1e-6f) return kIdentity;
    vec3 z = forward / len;
    vec3 x = glm::cross(up, z);
    if (glm::length(x) < 1e-6f) {
        // forward parallel to up: pick any right that is perpendicular
        x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
    }
    x = glm::normalize(x);
    vec3 y = glm::cross(z, x);
    glm::mat3 m(x, y, z);  // columns: where right, up and forward go
    return glm::normalize(glm::quat_cast(m));
}

float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * clamp01(t); }
vec2 lerp(vec2 a, vec2 b, float t) { return a + (b - a) * clamp01(t); }
quat slerp(quat a, quat b, float t) { return glm::normalize(glm::slerp(a, b, clamp01(t))); }

float moveTowards(float current, float target, float maxDelta) {
    // Landing on the target exactly stops it from swinging around the target: with a step of 3,
    // going to 10 from 0 gives 3, and from 8 gives 10.
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

vec3 moveTowards(vec3 current, vec3 target, float maxDelta) {
    vec3 d = target - current;
    float len = glm::length(d);
    if (len <= maxDelta || len == 0.0f) return target;
    return current + d / len * maxDelta;
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float dt) {
    // Written as a negation so that a NaN step also returns here, before the velocity is touched.
    if (!(dt > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limits the pull: with maxSpeed 10 and smoothTime 0.5, a target 100 away pulls as if it were
    // 5 away.
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((originalTo - current > 0.0f) == (out > originalTo)) {  // never overshoot
        out = originalTo;
        velocity = (out - originalTo) / dt;
    }
    return out;
}

vec3 smoothDamp(vec3 current, vec3 target, vec3& velocity, float smoothTime, float maxSpeed, float dt) {
    if (!(dt > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * dt;
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    vec3 change = current - target;
    vec3 originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    float len = glm::length(change);
    // Shortens the whole vector rather than each component, so the direction of travel is kept.
    if (len > maxChange && len > 0.0f) change = change / len * maxChange;
    target = current - change;
    vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    vec3 out = target + (change + temp) * e;
    // A positive dot product means the result lies beyond the target as seen from the start.
    if (glm::dot(originalTo - current, out - originalTo) > 0.0f) {  // never overshoot
        out = originalTo;
        velocity = (out - originalTo) / dt;
    }
    return out;
}

float angleBetween(vec3 a, vec3 b) {
    float denom = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denom < 1e-15f) return 0.0f;
    // Rounding can take the cosine of parallel vectors just past 1, which acos cannot accept.
    float c = std::clamp(glm::dot(a, b) / denom, -1.0f, 1.0f);
    return std::acos(c) / kDeg;
}

float floatRemainder(float a, float b) { return std::fmod(a, b); }
float distance(vec3 a, vec3 b) { return glm::length(a - b); }

} // namespace sk

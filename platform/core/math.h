#pragma once
// Math on glm with the engine's conventions: x right, y up, z forward (left-handed).
// Euler angles are degrees; a rotation from Euler (x, y, z) turns by z about forward, then
// x about right, then y about up (yaw · pitch · roll); positive pitch looks down. Angles
// read back from a rotation fall in [0, 360). Lerp and slerp clamp their fraction.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>

namespace sk {

using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

inline constexpr vec3 kRight{1, 0, 0};
inline constexpr vec3 kUp{0, 1, 0};
inline constexpr vec3 kForward{0, 0, 1};
inline const quat kIdentity{1, 0, 0, 0};

quat eulerToQuat(vec3 degrees);
vec3 quatToEuler(quat q);  // each angle in [0, 360)
quat angleAxis(float degrees, vec3 axis);
// The rotation whose forward is `forward` and whose up is as close to `up` as it can be.
// A zero forward gives the identity.
quat lookRotation(vec3 forward, vec3 up = kUp);

float lerp(float a, float b, float t);
vec3 lerp(vec3 a, vec3 b, float t);
vec2 lerp(vec2 a, vec2 b, float t);
quat slerp(quat a, quat b, float t);
float clamp01(float t);
float moveTowards(float current, float target, float maxDelta);
vec3 moveTowards(vec3 current, vec3 target, float maxDelta);

// Critically damped spring toward target; velocity is kept by the caller between calls.
// A step of 0 or less changes nothing.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime);
vec3 smoothDamp(vec3 current, vec3 target, vec3& velocity, float smoothTime, float maxSpeed, float deltaTime);

// Unsigned angle in degrees between two directions; 0 when either is (almost) zero.
float angleBetween(vec3 a, vec3 b);
// Floating remainder with the sign of the dividend (C's fmod).
float floatRemainder(float a, float b);
float distance(vec3 a, vec3 b);

inline constexpr float kInfinity = 3.402823466e+38f;

} // namespace sk

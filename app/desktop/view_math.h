#pragma once
// The view and projection of the main camera, in the engine's left-handed convention
// (x right, y up, z forward): clip space keeps OpenGL's -1..1 depth, and a point ahead of
// the camera lands in front of the near plane.

#include <glm/glm.hpp>

#include "platform/core/math.h"

namespace sk {
class Camera;
class Transform;
}  // namespace sk

namespace sk::desktop {

struct ViewSpec {
    vec3 position{0};
    quat rotation = kIdentity;
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.05f;
    float farClip = 1000;
};

ViewSpec viewOf(const Camera& camera);

glm::mat4 viewMatrix(const ViewSpec& v);
glm::mat4 projectionMatrix(const ViewSpec& v, float aspect);

// Where a world point lands in normalised device coordinates; false when it is behind
// the camera.
bool projectToNdc(const glm::mat4& viewProjection, vec3 world, vec3& ndc);

}  // namespace sk::desktop

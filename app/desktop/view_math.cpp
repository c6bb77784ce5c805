/*
 * Turns a camera's pose and lens settings into view and projection matrices, and carries world
 * points through their product to normalised device coordinates.
 */
#include "app/desktop/view_math.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/camera.h"

namespace sk::desktop {

ViewSpec viewOf(const Camera& camera) {
    const Transform& t = camera.transform();
    return {t.position(), t.rotation(), camera.fieldOfView, camera.nearClip, camera.farClip};
}

glm::mat4 viewMatrix(const ViewSpec& v) {
    // Rotation applies first, then translation, which places the camera in the world; the inverse
    // brings world points to the camera.
    glm::mat4 cameraToWorld = glm::translate(glm::mat4(1), v.position) * glm::mat4_cast(v.rotation);
    return glm::inverse(cameraToWorld);
}

glm::mat4 projectionMatrix(const ViewSpec& v, float aspect) {
    // a degenerate window (minimised) still gets a usable matrix
    float a = aspect > 0 ? aspect : 1.0f;
    float nearClip = v.nearClip > 0 ? v.nearClip : 0.01f;
    // Keeps the depth range above zero: near 5 with far 3 gives far 6.
    float farClip = v.farClip > nearClip ? v.farClip : nearClip + 1;
    return glm::perspectiveLH_NO(glm::radians(v.fieldOfView), a, nearClip, farClip);
}

bool projectToNdc(const glm::mat4& viewProjection, vec3 world, vec3& ndc) {
    vec4 clip = viewProjection * vec4(world, 1);
    // A w of zero or less cannot be divided into a point in view; ndc stays untouched.
    if (clip.w <= 0) return false;
    ndc = vec3(clip) / clip.w;
    return true;
}

}  // namespace sk::desktop

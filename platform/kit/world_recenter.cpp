/*
 * Measures the entity's distance from the origin in x and z on each update and, past the
 * threshold, moves the roots back, leaving heights alone.
 */
#include "platform/kit/world_recenter.h"

#include "platform/core/world.h"

namespace sk {

void WorldRecenter::update() {
    vec3 p = transform().position();
    if (glm::length(vec2(p.x, p.z)) > threshold) recenter();
}

void WorldRecenter::recenter() {
    vec3 p = transform().position();
    vec3 shift(-p.x, 0, -p.z);
    for (Entity* root : world().rootEntities()) root->transform().setPosition(root->transform().position() + shift);
    totalShift += shift;
    lastRecenterTime = world().clock().time();
}

}  // namespace sk

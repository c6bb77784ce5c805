/*
 * Keeps an entity's local position easing toward a goal built from its rest position, the side and
 * raise offsets, and a clamped shift against this frame's look motion. Enabling captures rest once
 * and snaps there; each later update moves part of the remaining way.
 */
#include "platform/kit/gun_sway.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kit/mouse_look.h"

namespace sk {

void GunSway::onEnable() {
    // Captured on the first enable only; a later enable would otherwise take a swayed position as
    // rest, and the error would build up.
    if (!restTaken_) {
        restPosition = transform().localPosition();
        restTaken_ = true;
    }
    // Back from third person: start from rest rather than from where the sway was left.
    transform().setLocalPosition(restPosition + vec3(sideOffset, raiseOffset, 0));
}

void GunSway::start() {
    if (!mouseLook) mouseLook = world().findObjectOfType<MouseLook>();
}

void GunSway::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;
    float dx = mouseLook ? std::clamp(-mouseLook->horizontalDelta * swayAmount, -maxSway, maxSway) : 0.0f;
    float dy = mouseLook ? std::clamp(-mouseLook->verticalDelta * swayAmount, -maxSway, maxSway) : 0.0f;
    vec3 goal = restPosition + vec3(sideOffset + dx, raiseOffset + dy, 0);
    transform().setLocalPosition(lerp(transform().localPosition(), goal, dt * smooth));
}

}  // namespace sk

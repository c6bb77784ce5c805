/*
 * Accumulates look input into heading and pitch, fades recoil separately, and applies the combined
 * rotation only in first person without idle rotation. Because recoil is added in viewRotation(),
 * its settling leaves the aimed angles alone.
 */
#include "platform/kit/mouse_look.h"

#include <algorithm>

#include "platform/core/world.h"
#include "platform/kit/input_mapper.h"

namespace sk {

void MouseLook::start() {
    if (!input) input = world().findObjectOfType<InputMapper>();
    vec3 e = transform().eulerAngles();
    heading = e.y;
    // Euler angles may come as 0 to 360: 350 becomes -10, then pitch 10, which looks up.
    pitch = -(e.x > 180 ? e.x - 360 : e.x);
}

void MouseLook::addRecoil(float vertical, float horizontal) {
    recoilY += vertical;
    recoilX += horizontal;
}

quat MouseLook::viewRotation() const {
    return baseRotation * headingRotation * pitchRotation * eulerToQuat({-(pitch + recoilY), heading + recoilX, 0});
}

void MouseLook::update() {
    float dt = world().clock().deltaTime();
    if (dt <= 0) return;  // paused: the view holds
    horizontalDelta = input ? input->axis(Axis::LookX) * sensitivity : 0.0f;
    verticalDelta = input ? input->axis(Axis::LookY) * sensitivity : 0.0f;
    heading += horizontalDelta;
    pitch = std::clamp(pitch + verticalDelta, minPitch, maxPitch);

    // Recovery 8 at dt 0.02 removes 16 percent of the remaining recoil.
    float settle = clamp01(recoilRecovery * dt);
    recoilX = lerp(recoilX, 0.0f, settle);
    recoilY = lerp(recoilY, 0.0f, settle);

    if (!thirdPerson && !idleRotate) transform().setRotation(viewRotation());
}

}  // namespace sk

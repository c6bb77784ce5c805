/*
 * Looks for the rig link on the main camera's entity first, then through its parents; null when
 * there is no main camera or no link.
 */
#include "platform/kit/camera_rig_link.h"

#include "platform/core/camera.h"
#include "platform/core/world.h"

namespace sk {

CameraRigLink* CameraRigLink::find(const World& world) {
    Camera* cam = Camera::main(world);
    if (!cam) return nullptr;
    if (auto* link = cam->getComponent<CameraRigLink>()) return link;
    return cam->entity().getComponentInParent<CameraRigLink>();
}

}  // namespace sk

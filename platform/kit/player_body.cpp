#include "platform/kit/player_body.h"

#include "platform/core/world.h"
#include "platform/kit/camera_rig_link.h"

namespace sk {

void PlayerBody::start() {
    if (CameraRigLink* cam = CameraRigLink::find(world())) {
        cam->PlayerCharacterComponent = this;
        cam->PlayerCharacterObj = &entity();
    }
}

void PlayerBody::update() {
    CameraRigLink* cam = CameraRigLink::find(world());
    if (!cam) return;
    cam->constantLooking = alwaysFaceView;
    // The body shows once the third-person camera has pulled back past the player's head.
    float now = world().clock().time();
    bool show = cam->thirdPersonActive && now > cam->tpPressTime + showDelay + cam->lerpSpeedAmt;
    if (Entity* model = bodyModel.get(); model && model->activeSelf() != show) model->setActive(show);
}

}  // namespace sk

/*
 * Enters CameraControl in the type registry it is handed. The string is the registered name and
 * does not follow the C++ identifier, so renaming the class alone leaves the registered name
 * unchanged.
 */
#include "game/camera/register.h"

#include "game/camera/camera_control.h"
#include "platform/core/field_codecs.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/kit/world_recenter.h"
#include "platform/media/animator.h"
#include "platform/media/legacy_animation.h"
#include "platform/physics/layer_mask_codec.h"

namespace game {

void registerCameraTypes(sk::TypeRegistry& types) {
    types.add<CameraControl>("CameraControl");
}

}  // namespace game

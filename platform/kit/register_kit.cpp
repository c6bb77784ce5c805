/*
 * Adds the kit's component classes to the registry it is given, pairing each class with a text
 * name. The name is a separate string, so renaming a class in C++ does not change what scene files
 * must write. Because add is a template taking the class itself, a new component needs both its
 * header included here and a line in the function.
 */
#include "platform/kit/register_kit.h"

#include "platform/core/field_codecs.h"
#include "platform/physics/layer_mask_codec.h"
#include "platform/core/reflect.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/player_mover.h"
#include "platform/kit/trigger_sound.h"
#include "platform/kit/water_zone.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/kit/world_recenter.h"

namespace sk {

void registerKitTypes(TypeRegistry& types) {
    // For PlayerMotor and PlayerController, the describe tables leave out run-time state such as
    // grounded or dead, and also the input reference, which each finds on its own entity.
    types.add<PlayerMotor>("PlayerMotor");
    types.add<PlayerController>("PlayerController");
    types.add<WeaponInventory>("WeaponInventory");
    types.add<ActiveWeapon>("ActiveWeapon");
    types.add<DamageReceiver>("DamageReceiver");
    types.add<LocationDamage>("LocationDamage");
    types.add<NpcAttack>("NpcAttack");
    types.add<NpcRegistry>("NpcRegistry");
    types.add<NpcSpawner>("NpcSpawner");
    types.add<WaypointGroup>("WaypointGroup");
    types.add<IronSights>("IronSights");
    types.add<MouseLook>("MouseLook");
    types.add<InputMapper>("InputMapper");
    types.add<GunSway>("GunSway");
    types.add<CameraWeaponAnimator>("CameraWeaponAnimator");
    types.add<WorldRecenter>("WorldRecenter");
    types.add<PlayerBody>("PlayerBody");
    types.add<PlayerMover>("PlayerMover");
    types.add<WaterZone>("WaterZone");
    types.add<TriggerSound>("TriggerSound");
}

}  // namespace sk

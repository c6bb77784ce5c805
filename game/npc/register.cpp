/*
 * Ties three component classes to the strings that scene data uses for them, in one call on the
 * registry passed in.
 */
#include "game/npc/register.h"

#include "game/npc/ai.h"
#include "game/npc/laser_pointer.h"
#include "game/npc/npc_attack.h"
#include "platform/physics/raycast_hit_codec.h"
#include "platform/core/field_codecs.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_group.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/media/legacy_animation.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/layer_mask_codec.h"

namespace game {

// The string, not the C++ name, is what scene data has to match: a class can be renamed freely,
// but a string changed here has to change in the scenes too.
void registerNpcTypes(sk::TypeRegistry& types) {
    types.add<AI>("AI");
    types.add<NPCAttack>("NPCAttack");
    types.add<LaserPointer>("LaserPointer");
}

}  // namespace game

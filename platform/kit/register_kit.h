#pragma once
// Registers the shooter kit's component types so scene files can author them, under
// their class names: PlayerMotor, PlayerController, WeaponInventory, ActiveWeapon,
// DamageReceiver, LocationDamage, NpcAttack, NpcRegistry, NpcSpawner, WaypointGroup,
// IronSights, MouseLook, InputMapper, GunSway, CameraWeaponAnimator, WorldRecenter,
// PlayerBody, PlayerMover and WaterZone.

namespace sk {

class TypeRegistry;

void registerKitTypes(TypeRegistry& types);

}  // namespace sk

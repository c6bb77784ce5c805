#include "tests/support/player_rig.h"

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/colliders.h"

namespace sk::testing {

PlayerRig buildPlayerRig(World& world, vec3 feet, const PlayerRigParts& parts) {
    PlayerRig r;
    r.keys = std::make_shared<ScriptedInput>();

    Entity& player = world.createEntity("Player");
    player.setTag("Player");
    player.setLayer(parts.playerLayer);
    player.transform().setPosition(feet + vec3(0, 1, 0));  // the capsule's centre
    r.player = &player;
    auto& capsule = player.addComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 2;
    r.input = &player.addComponent<InputMapper>();
    r.input->setBackend(r.keys);
    r.motor = &player.addComponent<PlayerMotor>();
    r.controller = parts.controller ? &parts.controller(player) : &player.addComponent<PlayerController>();
    r.controller->reloadSceneAfterFade = false;
    r.sights = &player.addComponent<IronSights>();
    Entity& lean = world.createEntity("Lean Point", &player.transform());
    r.motor->leanObj = &lean.transform();

    Entity& pivot = world.createEntity("Camera Rig");
    pivot.transform().setPosition(feet + vec3(0, 1.8f, 0));
    r.pivot = &pivot;
    r.look = &pivot.addComponent<MouseLook>();
    r.anims = &pivot.addComponent<CameraWeaponAnimator>();

    Entity& cam = world.createEntity("Main Camera", &pivot.transform());
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    r.camera = &cam;
    r.link = &parts.cameraLink(cam);

    Entity& weapons = world.createEntity("Weapons", &cam.transform());
    r.weapons = &weapons;
    r.controller->weaponObj = &weapons;
    r.sway = &weapons.addComponent<GunSway>();
    r.inventory = parts.inventory ? &parts.inventory(weapons) : &weapons.addComponent<WeaponInventory>();
    Entity& rifle = world.createEntity("Rifle", &weapons.transform());
    r.rifle = &rifle.addComponent<ActiveWeapon>();
    r.rifle->owned = true;
    if (parts.pistol) {
        Entity& pistol = world.createEntity("Pistol", &weapons.transform());
        r.pistol = &pistol.addComponent<ActiveWeapon>();
        r.pistol->damage = 15;
        r.pistol->automatic = false;
        r.pistol->owned = true;
    }
    return r;
}

} // namespace sk::testing

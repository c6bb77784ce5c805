#include "tests/platform/kit/kit_fixture.h"

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"

namespace sk::testing {

Routine TestAgent::SpawnNPC() {
    ++spawnRuns;
    co_await wait(0.1f);
}


Entity& KitTest::makeFloor(vec3 centre, vec3 size) {
    Entity& floor = world->createEntity("Floor");
    floor.transform().setPosition(centre);
    floor.addComponent<BoxCollider>().size = size;
    return floor;
}

NpcRegistry& KitTest::makeRegistry() {
    Entity& mgr = world->createEntity(kNpcManagerName);
    registry = &mgr.addComponent<NpcRegistry>();
    return *registry;
}

Soldier KitTest::makeSoldier(const std::string& name, int faction, vec3 feet) {
    Soldier s;
    Entity& e = world->createEntity(name);
    e.setTag("Finish");
    e.transform().setPosition(feet);
    s.entity = &e;
    s.agent = &e.addComponent<TestAgent>();
    s.agent->factionNum = faction;
    s.agent->eyeHeight = 1.6f;
    s.agent->searchMask = LayerMask::everything();
    s.voice = &e.addComponent<AudioSource>();
    s.agent->vocalFx = s.voice;
    e.addComponent<NavAgent>();
    s.receiver = &e.addComponent<DamageReceiver>();
    s.attack = &e.addComponent<NpcAttack>();
    if (registry) {
        s.agent->NPCRegistryComponent = registry;
        registry->registerAgent(*s.agent);
    }

    Entity& body = world->createEntity("Body", &e.transform());
    body.transform().setLocalPosition({0, 0.9f, 0});
    body.addComponent<BoxCollider>().size = vec3(0.6f, 1.2f, 0.4f);
    s.body = &body.addComponent<LocationDamage>();

    Entity& head = world->createEntity("Head", &e.transform());
    head.transform().setLocalPosition({0, 1.7f, 0});
    head.addComponent<SphereCollider>().radius = 0.15f;
    s.head = &head.addComponent<LocationDamage>();
    s.head->damageMultiplier = 3;
    return s;
}

PlayerRig KitTest::makePlayer(vec3 feet) {
    PlayerRig r;
    r.keys = std::make_shared<ScriptedInput>();

    Entity& player = world->createEntity("Player");
    player.setTag("Player");
    player.transform().setPosition(feet + vec3(0, 1, 0));  // the capsule's centre
    r.player = &player;
    auto& capsule = player.addComponent<CapsuleCollider>();
    capsule.radius = 0.4f;
    capsule.height = 2;
    r.input = &player.addComponent<InputMapper>();
    r.input->setBackend(r.keys);
    r.motor = &player.addComponent<PlayerMotor>();
    r.controller = addController ? &addController(player) : &player.addComponent<PlayerController>();
    r.controller->reloadSceneAfterFade = false;
    r.sights = &player.addComponent<IronSights>();
    Entity& lean = world->createEntity("Lean Point", &player.transform());
    r.motor->leanObj = &lean.transform();

    Entity& pivot = world->createEntity("Camera Rig");
    pivot.transform().setPosition(feet + vec3(0, 1.8f, 0));
    r.pivot = &pivot;
    r.look = &pivot.addComponent<MouseLook>();
    r.anims = &pivot.addComponent<CameraWeaponAnimator>();

    Entity& cam = world->createEntity("Main Camera", &pivot.transform());
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    r.camera = &cam;
    r.link = &cam.addComponent<TestCamera>();

    Entity& weapons = world->createEntity("Weapons", &cam.transform());
    r.weapons = &weapons;
    r.controller->weaponObj = &weapons;
    r.sway = &weapons.addComponent<GunSway>();
    r.inventory = addInventory ? &addInventory(weapons) : &weapons.addComponent<WeaponInventory>();
    Entity& rifle = world->createEntity("Rifle", &weapons.transform());
    r.rifle = &rifle.addComponent<ActiveWeapon>();
    Entity& pistol = world->createEntity("Pistol", &weapons.transform());
    r.pistol = &pistol.addComponent<ActiveWeapon>();
    r.pistol->damage = 15;
    r.pistol->automatic = false;
    r.rifle->owned = true;
    r.pistol->owned = true;
    return r;
}

}  // namespace sk::testing

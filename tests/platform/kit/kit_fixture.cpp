/*
 * Builds the actors that the kit's tests share: a floor, a registry, soldiers with separate body
 * and head hit zones, and the player's rig. The registry pointer ties the builders together: a
 * soldier is registered only if makeRegistry ran before makeSoldier, so a test of the target
 * search has to call them in that order.
 */
#include "tests/platform/kit/kit_fixture.h"

#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/colliders.h"

namespace sk::testing {

// The count rises ahead of the wait, so a start shows in spawnRuns without the 0.1 s having to
// pass.
Routine TestAgent::SpawnNPC() {
    ++spawnRuns;
    co_await wait(0.1f);
}


Entity& KitTest::makeFloor(vec3 centre, vec3 size) {
    Entity& floor = world->createEntity("Floor");
    floor.transform().setPosition(centre);
    // The box reaches half its size each way from the centre: with the defaults its top is at -0.5
    // + 1 / 2 = 0, level with feet placed at y = 0.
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
    s.receiver->countedTag = "Finish";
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
    // The sphere spans heights 1.55 to 1.85 and the body's box 0.3 to 1.5, so the two zones don't
    // overlap.
    head.addComponent<SphereCollider>().radius = 0.15f;
    s.head = &head.addComponent<LocationDamage>();
    s.head->damageMultiplier = 3;
    return s;
}

PlayerRig KitTest::makePlayer(vec3 feet) {
    PlayerRigParts parts;
    parts.cameraLink = [](Entity& camera) -> CameraRigLink& { return camera.addComponent<TestCamera>(); };
    parts.controller = addController;
    parts.inventory = addInventory;
    parts.pistol = true;
    return buildPlayerRig(*world, feet, parts);
}

}  // namespace sk::testing

#include "tests/platform/kit/kit_fixture.h"

#include <stdexcept>

#include "platform/core/camera.h"
#include "platform/core/scene_file.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/register_kit.h"
#include "platform/media/audio_source.h"
#include "platform/media/register_media.h"
#include "platform/nav/nav_types.h"
#include "platform/physics/colliders.h"
#include "platform/physics/register_physics.h"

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

KitTest::KitTest() { readyWorld(); }

void KitTest::readyWorld() {
    TypeRegistry& types = world->types();
    registerPhysicsTypes(types);
    registerNavTypes(types);
    registerMediaTypes(types);
    registerKitTypes(types);
    if (!types.find("Camera")) types.add<Camera>("Camera");
    world->service<Content>().setRoot(KIT_CONTENT);
}

Soldier KitTest::makeSoldier(const std::string& name, int faction, vec3 feet) {
    // In the open build (a spawner's), or one of its own: the agent comes to life with the
    // parts, as the game's does.
    const bool ownBuild = !world->building();
    if (ownBuild) world->beginBuild(world->activeSceneId());
    Result<Entity*> made = instantiatePrefab(*world, "prefabs/kit/soldier_parts.json", nullptr, feet);
    if (!made) {
        if (ownBuild) world->abandon(world->endBuild());
        throw std::runtime_error(made.status().message());
    }
    Soldier s;
    Entity& e = **made;
    e.setName(name);
    s.entity = &e;
    s.agent = &e.addComponent<TestAgent>();
    s.agent->factionNum = faction;
    s.agent->eyeHeight = 1.6f;
    s.agent->searchMask = LayerMask::everything();
    s.voice = e.getComponent<AudioSource>();
    s.agent->vocalFx = s.voice;
    s.receiver = e.getComponent<DamageReceiver>();
    s.receiver->countedTag = "Finish";  // the game's content names the tag it counts
    s.attack = e.getComponent<NpcAttack>();
    s.body = e.transform().find("Body")->entity().getComponent<LocationDamage>();
    s.head = e.transform().find("Head")->entity().getComponent<LocationDamage>();
    if (registry) {
        s.agent->NPCRegistryComponent = registry;
        registry->registerAgent(*s.agent);
    }
    if (ownBuild) world->commit(world->endBuild());
    return s;
}

PlayerRig KitTest::makePlayer(vec3 feet) {
    KitRigParts parts;
    parts.cameraLink = [](Entity& camera) -> CameraRigLink& { return camera.addComponent<TestCamera>(); };
    parts.types = rigTypes;
    Result<PlayerRig> rig = loadKitPlayerRig(*world, feet, parts);
    if (!rig) throw std::runtime_error(rig.status().message());
    rig->controller->reloadSceneAfterFade = false;  // no build list to reload from
    return *rig;
}

}  // namespace sk::testing

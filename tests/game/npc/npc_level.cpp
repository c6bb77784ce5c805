/*
 * Builds the soldiers' test level in one fixed order: types and shipped content, floor and nav
 * mesh surface, an optional hook, the NPC registry, then the player rig. The fixture keeps plain
 * pointers into that world, and the other helpers add to it or act through them. Replacing the
 * world makes those pointers, and any Soldier a test still holds, invalid; the build refills the
 * fixture's own. Time moves only when a test runs frames, so a test can finish its setup before
 * the first one.
 */
#include "tests/game/npc/npc_level.h"

#include <stdexcept>

#include "app/game_setup.h"
#include "game/camera/camera_control.h"
#include "game/npc/npc_attack.h"
#include "platform/core/field_codecs.h"
#include "platform/core/world.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/waypoint_group.h"
#include "platform/media/animator.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_system.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/colliders.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"

namespace npctest {

using namespace sk;

vec3 Soldier::position() const { return entity->transform().position(); }

int Soldier::animState() const { return animator->getInteger("AnimState"); }

// A failed read marks the test as failed but does not stop it; the caller then gets a null JSON
// value.
nlohmann::json Soldier::field(const std::string& name) const {
    auto value = readField(*ai, name, ai->world().types());
    EXPECT_TRUE(value.ok()) << value.status().message();
    return value.ok() ? value.value() : nlohmann::json();
}

NpcLevel::NpcLevel() { build(); }

void NpcLevel::freshLevel(const std::function<void()>& beforePlayer) {
    // The old world is destroyed before the new one is made, so the two never exist side by side.
    world.reset();
    world = std::make_unique<World>();
    logs = std::make_shared<CaptureSink>();
    // The new log has no sink from the old world. This one is attached before the build, so it
    // also catches what the build logs.
    world->log().addSink(logs);
    build(beforePlayer);
}

void NpcLevel::build(const std::function<void()>& beforePlayer) {
    world->clock().markSceneLoaded();
    app::registerGameTypes(world->types());
    EXPECT_TRUE(sk::testing::useShippedContent(*world));

    level = &world->createEntity("Level");
    Entity& floor = world->createEntity("Floor", &level->transform());
    // The box is 1 high and centred at -0.5, so its top lies at y = 0 and feet positions can use 0
    // as ground. It reaches 30 from the origin along x and z.
    floor.transform().setPosition({0, -0.5f, 0});
    auto& ground = floor.addComponent<BoxCollider>();
    ground.size = vec3(60, 1, 60);
    ground.navigationStatic = true;
    level->addComponent<NavMeshSurface>();
    if (beforePlayer) beforePlayer();

    Entity& mgr = world->createEntity(kNpcManagerName);
    registry = &mgr.addComponent<NpcRegistry>();

    Result<sk::testing::PlayerRig> rig = sk::testing::loadShippedPlayer(*world);
    // Everything below reads the rig, so a failed load ends the build with an exception instead of
    // leaving null pointers for the tests.
    if (!rig) throw std::runtime_error(rig.status().message());
    player = rig->player;
    motor = rig->motor;
    controller = rig->controller;
    controller->reloadSceneAfterFade = false;  // the level is no scene of a build list
    keys = rig->keys;
    cam = static_cast<game::CameraControl*>(rig->link);  // the builder checked it is the game's
    inventory = rig->inventory;
    rifle = rig->rifle;
    rifle->readyTime = 0;
}

NpcLevel::~NpcLevel() = default;

Soldier NpcLevel::soldier(const std::string& name, int faction, vec3 feet, float yaw,
                          const std::function<void(game::AI&)>& setup) {
    Soldier s;
    Result<Entity*> made = sk::testing::loadShippedSoldier(*world, nullptr, feet, yaw, [&](Entity& e) {
        e.setName(name);
        e.getComponent<game::NPCAttack>()->damage = 0;  // the player outlives every test
        auto* ai = e.getComponent<game::AI>();
        // Set before `setup` runs, so a test's own setup has the last word on any AI field.
        ai->factionNum = faction;
        if (setup) setup(*ai);
    });
    // A gtest ASSERT cannot be used in a function that returns a value, so a failed load throws.
    if (!made) throw std::runtime_error(made.status().message());
    Entity& e = **made;
    s.entity = &e;
    s.nav = e.getComponent<NavAgent>();
    s.animator = e.getComponent<Animator>();
    s.attack = e.getComponent<game::NPCAttack>();
    s.receiver = e.getComponent<DamageReceiver>();
    s.ai = e.getComponent<game::AI>();
    return s;
}

// `size` is the full extent: a wall centred at z = 12 and 0.4 deep has its near face at 11.8. To
// stand on the floor, its centre must be at half its height.
Entity& NpcLevel::wall(vec3 centre, vec3 size) {
    Entity& w = world->createEntity("Wall", &level->transform());
    w.transform().setPosition(centre);
    auto& box = w.addComponent<BoxCollider>();
    box.size = size;
    box.navigationStatic = true;
    // Before the first frame the surface has yet to pick up the level's boxes, so a rebuild is
    // needed only for a wall added later.
    if (world->clock().frameCount() > 0) level->getComponent<NavMeshSurface>()->rebuild();
    return w;
}

WaypointGroup& NpcLevel::route(const std::vector<vec3>& points) {
    Entity& group = world->createEntity("Route");
    auto& r = group.addComponent<WaypointGroup>();
    for (std::size_t i = 0; i < points.size(); ++i) {
        Entity& wp = world->createEntity("Waypoint" + std::to_string(i), &group.transform());
        wp.transform().setPosition(points[i]);
        r.wayPoints.emplace_back(&wp.transform());
    }
    return r;
}

// Looks the name up first, so a second call with the same name returns the existing clip and its
// `length` has no effect.
ClipRef NpcLevel::clip(const std::string& name, float length) {
    auto& lib = world->service<AudioLibrary>();
    if (ClipRef c = lib.find(name)) return c;
    return lib.add(name, length).value();
}

void NpcLevel::placePlayer(vec3 feet) { motor->warp(feet + vec3(0, 1, 0)); }

void NpcLevel::hold(Action a, bool down) { keys->set(a, down); }

void NpcLevel::playerShoots(bool silenced) {
    rifle->silentShots = silenced;
    // Puts the last shot before the clock's start, so the shot expected below is not held back by
    // a recent one.
    rifle->lastShotTime = -16;
    EXPECT_TRUE(rifle->fire());
}

void NpcLevel::hurt(Soldier& s, float amount, Transform* attacker, bool fromPlayer) {
    Damage d;
    d.amount = amount;
    d.attacker = attacker;
    d.fromPlayer = fromPlayer;
    // Without an attacker the position keeps its default; `fromPlayer` is passed on separately and
    // does not depend on it.
    if (attacker) d.attackerPosition = attacker->position();
    s.receiver->applyDamage(d);
}

// `done` is tested before the time, so a condition that already holds costs no frame. It is called
// once at the start and once after each frame, which lets a test record one sample per frame
// inside it.
bool NpcLevel::runUntil(const std::function<bool()>& done, float limit) {
    float end = now() + limit;
    while (!done()) {
        if (now() >= end) return false;
        frames(1);
    }
    return true;
}

float NpcLevel::now() const { return world->clock().time(); }

std::size_t NpcLevel::played(const std::string& clipName) const {
    return world->service<AudioSystem>().countPlayed(clipName);
}

}  // namespace npctest

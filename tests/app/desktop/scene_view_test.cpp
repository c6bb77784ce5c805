#include "app/desktop/scene_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/npc_attack.h"
#include "platform/physics/colliders.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

class Soldier : public NpcAgent {
public:
    void GoToPosition(vec3, bool) override {}
    void CommandNPC() override {}
    Routine SpawnNPC() override { co_return; }
};

class SceneViewTest : public testing::WorldTest {
protected:
    BoxCollider& box(const char* name, vec3 at, vec3 size) {
        Entity& e = world->createEntity(name);
        e.transform().setPosition(at);
        auto& b = e.addComponent<BoxCollider>();
        b.size = size;
        return b;
    }
    Soldier& soldier(const char* name, vec3 at, int faction) {
        Entity& e = world->createEntity(name);
        e.transform().setPosition(at);
        e.addComponent<CapsuleCollider>();
        auto& s = e.addComponent<Soldier>();
        s.factionNum = faction;
        return s;
    }
    Camera& camera(vec3 at) {
        Entity& e = world->createEntity("Main Camera");
        e.setTag("MainCamera");
        e.transform().setPosition(at);
        return e.addComponent<Camera>();
    }
    static bool hasColor(const SceneFrame& f, vec3 c) {
        return std::any_of(f.solids.begin(), f.solids.end(), [&](const Solid& s) { return s.color == c; });
    }
};

// Level geometry is what stays solid and belongs to no character: a soldier's capsule and
// its hit boxes, and pickups' trigger volumes, are not walls.
TEST_F(SceneViewTest, TheEnvironmentIsTheLevelsSolidCollidersOnly) {
    box("floor", {0, 0, 0}, {20, 1, 20});
    box("pickup volume", {2, 1, 2}, {1, 1, 1}).isTrigger = true;
    Soldier& s = soldier("soldier", {0, 1, 5}, 2);
    Entity& head = world->createEntity("head", &s.transform());
    head.addComponent<BoxCollider>();
    auto& ramp = world->createEntity("ramp").addComponent<MeshCollider>();
    ramp.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    ramp.indices = {0, 1, 2};

    EnvironmentMesh env;
    env.update(*world, 0);
    EXPECT_EQ(env.vertices().size(), 36u + 3u);  // a box's 12 triangles and the ramp's one
}

TEST_F(SceneViewTest, TheEnvironmentIsRebuiltOnlyWhenSomethingChanged) {
    BoxCollider& floor = box("floor", {0, 0, 0}, {20, 1, 20});
    box("crate", {3, 1, 3}, {1, 1, 1});
    EnvironmentMesh env;
    env.update(*world, 1);
    auto first = env.version();
    env.update(*world, 1);
    EXPECT_EQ(env.version(), first);

    floor.transform().setPosition({0, -2, 0});
    env.update(*world, 1);
    EXPECT_EQ(env.version(), first + 1);
    float lowest = 0;
    for (const Vertex& v : env.vertices()) lowest = std::min(lowest, v.position.y);
    EXPECT_FLOAT_EQ(lowest, -2.5f);

    floor.entity().setActive(false);
    env.update(*world, 1);
    EXPECT_EQ(env.vertices().size(), 36u);

    vec3 before = env.vertices().front().color;
    env.update(*world, 2);  // another mode: other colours
    EXPECT_NE(env.vertices().front().color, before);
    EXPECT_GT(env.version(), first + 2);
}

TEST_F(SceneViewTest, SoldiersAreDrawnInTheirFactionsColourWhileTheyCount) {
    soldier("ally", {0, 1, 5}, 1);
    Soldier& enemy = soldier("enemy", {2, 1, 5}, 2);
    Entity& cash = world->createEntity("cash pickup");
    cash.setTag("Cash");
    cash.transform().setPosition({4, 0.5f, 4});

    SceneFrame f = collectScene(*world, {});
    EXPECT_TRUE(hasColor(f, factionColor(1)));
    EXPECT_TRUE(hasColor(f, factionColor(2)));
    bool pickupAtItsPlace = std::any_of(f.solids.begin(), f.solids.end(), [](const Solid& s) {
        return vec3(s.model[3]) == vec3(4, 0.5f, 4);
    });
    EXPECT_TRUE(pickupAtItsPlace);

    enemy.setEnabled(false);  // a dead soldier's agent is switched off
    EXPECT_FALSE(hasColor(collectScene(*world, {}), factionColor(2)));
}

// The game's soldier stands on its feet and has no body capsule, only hit parts: the
// drawn body covers the parts from the ground to the top of the head.
TEST_F(SceneViewTest, ASoldierWithoutACapsuleIsDrawnOverItsHitParts) {
    Entity& e = world->createEntity("Soldier");
    e.transform().setPosition({3, 0, 8});
    e.addComponent<Soldier>().factionNum = 2;
    auto part = [&](const char* name, float y, vec3 size) {
        Entity& p = world->createEntity(name, &e.transform());
        p.transform().setLocalPosition({0, y, 0});
        p.addComponent<BoxCollider>().size = size;
    };
    part("Legs", 0.43f, {0.46f, 0.86f, 0.28f});
    part("Torso", 1.21f, {0.56f, 0.7f, 0.32f});
    part("Head", 1.72f, {0.32f, 0.32f, 0.32f});

    SceneFrame f = collectScene(*world, {});
    Bounds drawn = Bounds::empty();
    for (const Solid& s : f.solids)
        for (float x : {-0.5f, 0.5f})
            for (float y : {-0.5f, 0.5f})
                for (float z : {-0.5f, 0.5f}) drawn.encapsulate(vec3(s.model * vec4(x, y, z, 1)));
    EXPECT_NEAR(drawn.min.y, 0, 0.05f);
    EXPECT_NEAR(drawn.max.y, 1.88f, 0.1f);
    EXPECT_NEAR(drawn.center().x, 3, 0.05f);
    EXPECT_NEAR(drawn.center().z, 8, 0.1f);
}

TEST_F(SceneViewTest, APlayersShotLeavesAFlashAndATracerToWhatItHits) {
    camera({0, 1, 0});
    box("wall", {0, 1, 10}, {10, 10, 1});
    Entity& player = world->createEntity("player");
    auto& gun = world->createEntity("gun", &player.transform()).addComponent<ActiveWeapon>();
    ShotEffects fx;
    fx.update(*world);  // a weapon's first sight counts nothing
    EXPECT_EQ(fx.live(), 0u);

    gun.shotsFired += 1;
    fx.update(*world);
    ASSERT_EQ(fx.live(), 1u);
    SceneFrame f;
    fx.appendTo(f, world->clock().realTime());
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_NEAR(f.lines[0].to.z, 9.5f, 1e-3f);
    EXPECT_TRUE(std::any_of(f.solids.begin(), f.solids.end(), [](const Solid& s) { return s.glow; }));

    frames(10);  // longer than the flash lasts
    fx.update(*world);
    EXPECT_EQ(fx.live(), 0u);
}

TEST_F(SceneViewTest, ASoldiersShotRunsFromItsEyeToItsTarget) {
    Soldier& s = soldier("enemy", {0, 1, 5}, 2);
    s.lastVisibleTargetPosition = {0, 1.5f, -5};
    auto& unit = s.entity().addComponent<NpcAttack>();
    ShotEffects fx;
    fx.update(*world);
    unit.shotsFired = 3;  // a whole burst between two frames still shows
    fx.update(*world);
    SceneFrame f;
    fx.appendTo(f, world->clock().realTime());
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.lines[0].to, s.lastVisibleTargetPosition);
    EXPECT_LT(f.lines[0].from.z, 5.0f);  // leaves the eye toward the target
    EXPECT_NEAR(f.lines[0].from.y, s.eyePoint().y, 0.1f);
}

}  // namespace
}  // namespace sk::desktop

#include "app/desktop/scene_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/game_setup.h"
#include "game/progress/statics.h"
#include "platform/core/camera.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/npc_agent.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/npc_attack.h"
#include "platform/kit/player_body.h"
#include "platform/physics/colliders.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

const ModelLibrary& shippedModels() {
    static ModelLibrary library = [] {
        ModelLibrary l;
        Status s = l.load(SKIRMISH_MODELS_DIR);
        EXPECT_TRUE(s) << s.message();
        return l;
    }();
    return library;
}

class SceneViewTest : public testing::WorldTest {
protected:
    // The shipped soldier and player name the game's types and clips.
    SceneViewTest() {
        app::registerGameTypes(world->types());
        EXPECT_TRUE(testing::useShippedContent(*world));
    }
    ~SceneViewTest() override { game::resetStatics(); }  // a kill pays into the game's score
    BoxCollider& box(const char* name, vec3 at, vec3 size) {
        Entity& e = world->createEntity(name);
        e.transform().setPosition(at);
        auto& b = e.addComponent<BoxCollider>();
        b.size = size;
        return b;
    }
    // The soldier the game ships, its feet at `feet`: no body capsule, a head, a torso and
    // legs to be hit. With no nav mesh here its AI stands where it is put.
    NpcAgent& soldier(const char* name, vec3 feet, int faction) {
        Result<Entity*> made = testing::loadShippedSoldier(*world, nullptr, feet, 0, [&](Entity& e) {
            e.setName(name);
            e.getComponent<NpcAgent>()->factionNum = faction;
        });
        if (!made) throw std::runtime_error(made.status().message());
        return *(*made)->getComponent<NpcAgent>();
    }
    testing::PlayerRig player() {
        Result<testing::PlayerRig> rig = testing::loadShippedPlayer(*world);
        if (!rig) throw std::runtime_error(rig.status().message());
        return *rig;
    }
    Camera& camera(vec3 at) {
        Entity& e = world->createEntity("Main Camera");
        e.setTag("MainCamera");
        e.transform().setPosition(at);
        return e.addComponent<Camera>();
    }
    const ModelInstance* bodyOf(const Entity& e) {
        for (const ModelInstance& m : view.frame().models)
            if (m.kind == InstanceKind::Soldier && m.owner == e.objectId()) return &m;
        return nullptr;
    }
    void step(float s) {
        for (float t = 0; t < s; t += 1.0f / 60) {
            frames(1);
            view.update(*world, {});
        }
    }
    SceneView view{shippedModels()};
};

// Level geometry is what stays solid and belongs to no character: a soldier's hit parts,
// the player's capsule and its guns' volumes, and pickups' trigger volumes, are not walls.
TEST_F(SceneViewTest, TheEnvironmentIsTheLevelsSolidCollidersOnly) {
    box("floor", {0, 0, 0}, {20, 1, 20});
    box("pickup volume", {2, 1, 2}, {1, 1, 1}).isTrigger = true;
    soldier("soldier", {0, 0.5f, 5}, 2);
    player();
    auto& ramp = world->createEntity("ramp").addComponent<MeshCollider>();
    ramp.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    ramp.indices = {0, 1, 2};

    EnvironmentMesh env;
    env.update(*world, 0);
    EXPECT_EQ(env.vertices().size(), 36u + 3u);  // a box's 12 triangles and the ramp's one

    // an entity the game shows as a model of its own leaves the environment
    env.update(*world, 0, {&ramp.entity()});
    EXPECT_EQ(env.vertices().size(), 36u);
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
    env.update(*world, 3);  // another mode: other colours
    EXPECT_NE(env.vertices().front().color, before);
    EXPECT_GT(env.version(), first + 2);
}

// Surfaces say what they are: a crate is planks, a container corrugated sheet, the ground
// of each mode its own, and walls take bricks or plaster by the place.
TEST_F(SceneViewTest, SolidsTakeTheMaterialTheirNameTells) {
    struct Case {
        const char* name;
        int mode;
        Pattern side;
    };
    for (Case c : {Case{"Crate 3", 0, Pattern::Planks}, Case{"Containers 2", 2, Pattern::Corrugated},
                   Case{"Ground", 0, Pattern::Grass}, Case{"Ground", 1, Pattern::Sand}, Case{"Ground", 3, Pattern::Asphalt},
                   Case{"Barracks 1A", 0, Pattern::Bricks}, Case{"Adobe House 2", 1, Pattern::Plaster},
                   Case{"Sandbags 4", 1, Pattern::Fabric}, Case{"Rock 1", 1, Pattern::Rock}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(surfaceFor(c.name, c.mode).side, c.side);
    }
    box("Crate 1", {0, 0.6f, 0}, {2, 1.2f, 2});
    EnvironmentMesh env;
    env.update(*world, 0);
    for (const Vertex& v : env.vertices()) EXPECT_EQ(static_cast<int>(v.surface.x), static_cast<int>(Pattern::Planks));

    // a building a floor high or more has windows in its brick walls; a low one does not
    struct Wall {
        float height;
        Pattern side;
    };
    for (Wall w : {Wall{4, Pattern::BrickFacade}, Wall{2.5f, Pattern::Bricks}}) {
        SCOPED_TRACE(w.height);
        world->createEntity("Crate 1").setActive(false);
        for (Collider* c : world->findObjectsOfType<Collider>()) c->entity().setActive(false);
        box("Barracks 2B", {10, w.height / 2, 0}, {8, w.height, 4});
        EnvironmentMesh walls;
        walls.update(*world, 0);
        bool sideSeen = false;
        for (const Vertex& v : walls.vertices())
            if (std::abs(v.normal.y) < 0.5f) {
                sideSeen = true;
                EXPECT_EQ(static_cast<int>(v.surface.x), static_cast<int>(w.side));
            }
        EXPECT_TRUE(sideSeen);
    }
}

TEST_F(SceneViewTest, SoldiersAreTheSoldierModelInTheirFactionsColourOnTheirFeet) {
    NpcAgent& ally = soldier("ally", {0, 0, 5}, 1);
    NpcAgent& enemy = soldier("enemy", {2, 0, 5}, 2);
    Entity& cash = world->createEntity("cash pickup");
    cash.setTag("Cash");
    cash.transform().setPosition({4, 0.5f, 4});
    step(0.1f);

    const ModelInstance* a = bodyOf(ally.entity());
    const ModelInstance* e = bodyOf(enemy.entity());
    ASSERT_TRUE(a && e);
    EXPECT_EQ(a->model->name, "soldier");
    EXPECT_EQ(a->tint, srgbToLinear(factionColor(1)));
    EXPECT_EQ(e->tint, srgbToLinear(factionColor(2)));
    EXPECT_NEAR(e->world[3].y, 0.01f, 0.005f);  // the legs' foot: 0.44 - 0.86 / 2
    EXPECT_NEAR(e->world[3].x, 2, 1e-4f);
    bool carriesAGun = std::any_of(view.frame().models.begin(), view.frame().models.end(), [&](const ModelInstance& m) {
        return m.kind == InstanceKind::Weapon && m.owner == enemy.entity().objectId();
    });
    EXPECT_TRUE(carriesAGun);
    bool pickupAtItsPlace = std::any_of(view.frame().models.begin(), view.frame().models.end(), [](const ModelInstance& m) {
        return m.kind == InstanceKind::Pickup && m.model->name == "cash" && std::abs(m.world[3].x - 4) < 1e-4f;
    });
    EXPECT_TRUE(pickupAtItsPlace);

    enemy.setEnabled(false);  // switched off alive: gone from the level
    step(0.05f);
    EXPECT_FALSE(bodyOf(enemy.entity()));
}

// The game's soldier has no body capsule, only hit parts: the model stands on the lowest
// part, as tall as the parts reach (legs' foot 0.01 to the head's crown 1.84).
TEST_F(SceneViewTest, ASoldierWithoutACapsuleStandsOnItsHitParts) {
    Entity& e = soldier("Soldier", {3, 0, 8}, 2).entity();
    ASSERT_FALSE(e.getComponent<CapsuleCollider>());
    step(0.05f);

    const ModelInstance* body = bodyOf(e);
    ASSERT_TRUE(body);
    EXPECT_NEAR(body->world[3].y, 0.01f, 0.005f);
    EXPECT_NEAR(glm::length(vec3(body->world[1])) * body->model->bounds.max.y, 1.83f, 0.05f);
}

// The player is the one character with a body capsule: seen from behind, its body stands
// on the capsule's foot in its side's colour.
TEST_F(SceneViewTest, ThePlayersBodyInThirdPersonStandsOnItsCapsule) {
    box("floor", {0, -0.5f, 0}, {20, 1, 20});
    testing::PlayerRig rig = player();
    rig.player->transform().setPosition({2, 1, 3});  // the 2 m capsule's foot on the floor
    step(0.2f);
    EXPECT_FALSE(bodyOf(*rig.player)) << "no body in first person";
    rig.keys->set(Action::CameraToggle, true);
    step(0.1f);
    rig.keys->set(Action::CameraToggle, false);
    step(1.5f);

    const ModelInstance* body = bodyOf(*rig.player);
    ASSERT_TRUE(body);
    const CapsuleCollider::Segment capsule = rig.player->getComponent<CapsuleCollider>()->worldSegment();
    EXPECT_NEAR(body->world[3].y, std::min(capsule.bottom.y, capsule.top.y) - capsule.radius, 0.01f);
    EXPECT_NEAR(body->world[3].y, 0, 0.05f);  // on the floor
    EXPECT_EQ(body->tint, srgbToLinear(factionColor(1)));
}

// A soldier killed is switched off by the kit; its body stays, falls, and lies there.
TEST_F(SceneViewTest, TheDeadFallAndStayDown) {
    NpcAgent& s = soldier("enemy", {0, 0, 5}, 2);
    step(0.2f);
    ASSERT_TRUE(bodyOf(s.entity()));
    Damage kill;
    kill.amount = 1000;
    s.getComponent<DamageReceiver>()->applyDamage(kill);
    ASSERT_FALSE(s.entity().activeSelf());
    step(2);
    const ModelInstance* body = bodyOf(s.entity());
    ASSERT_TRUE(body);
    const SoldierAnimator* anim = view.animatorOf(s.entity());
    ASSERT_TRUE(anim);
    EXPECT_TRUE(anim->lyingDown());
    const int head = body->model->node("Head");
    EXPECT_LT((body->world * body->parts[head])[3].y, 0.5f);  // the head is down by the ground
    step(5);
    EXPECT_TRUE(bodyOf(s.entity()));
}

TEST_F(SceneViewTest, APlayersShotLeavesAFlashATracerAPuffAndAMarkOnTheWall) {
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
    EffectList f;
    fx.appendTo(f, world->clock().realTime());
    ASSERT_EQ(f.flashes.size(), 1u);
    ASSERT_EQ(f.tracers.size(), 1u);
    ASSERT_EQ(f.puffs.size(), 1u);
    EXPECT_NEAR(f.puffs[0].at.z, 9.5f, 1e-3f);  // the wall's face
    ASSERT_EQ(fx.decals(), 1u);
    EXPECT_LT(f.tracers[0].to.z, 9.5f + 1e-3f);

    frames(40);  // longer than flash, tracer and puff last; the mark stays
    fx.update(*world);
    EffectList later;
    fx.appendTo(later, world->clock().realTime());
    EXPECT_TRUE(later.flashes.empty() && later.tracers.empty() && later.puffs.empty());
    EXPECT_EQ(later.decals.size(), 1u);
    EXPECT_GT(later.decals[0].alpha, 0.9f);
}

TEST_F(SceneViewTest, ASoldiersShotRunsFromItsEyeToItsTarget) {
    NpcAgent& s = soldier("enemy", {0, 0, 5}, 2);
    s.lastVisibleTargetPosition = {0, 1.5f, -5};
    auto& unit = *s.getComponent<NpcAttack>();
    ShotEffects fx;
    fx.update(*world);
    unit.shotsFired = 3;  // a whole burst between two frames still shows
    unit.lastShotDirection = glm::normalize(s.lastVisibleTargetPosition - s.eyePoint());
    fx.update(*world);
    EffectList f;
    fx.appendTo(f, world->clock().realTime());
    ASSERT_EQ(f.tracers.size(), 1u);
    EXPECT_LT(f.tracers[0].from.z, 5.0f);  // leaves the eye toward the target
    EXPECT_LT(f.tracers[0].to.z, f.tracers[0].from.z);
    EXPECT_NEAR(f.tracers[0].from.y, s.eyePoint().y, 0.2f);
    EXPECT_EQ(fx.decals(), 0u);  // nothing struck, nothing marked
}

}  // namespace
}  // namespace sk::desktop

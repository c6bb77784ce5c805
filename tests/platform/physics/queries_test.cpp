// Ray, sphere and capsule queries: what they hit, in which masks, and that they see the
// scene as it stands at the moment of the call.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "tests/platform/physics/physics_fixture.h"

namespace sk {
namespace {

using testing::PhysicsTest;

std::vector<std::string> namesOf(const std::vector<RaycastHit>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.collider->name());
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(PhysicsTest, RaycastReportsTheNearestHitWithItsPointNormalAndBody) {
    Entity& enemy = entity("Enemy", {0, 0, 10});
    enemy.addComponent<Rigidbody>();
    Entity& chest = entity("Chest", {0, 0, 0}, &enemy.transform());
    chest.addComponent<BoxCollider>().size = vec3(2);
    box("Wall", {0, 0, 20}, vec3(4));

    auto hit = physics().raycast({0, 0, 0}, {0, 0, 2});  // direction need not be unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, chest.getComponent<BoxCollider>());
    EXPECT_EQ(hit->transform, &chest.transform());
    EXPECT_EQ(hit->rigidbody, enemy.getComponent<Rigidbody>());
    EXPECT_NEAR(hit->distance, 9, 1e-3);
    EXPECT_NEAR(hit->point.z, 9, 1e-3);
    EXPECT_NEAR(hit->normal.z, -1, 1e-3);

    auto wall = physics().raycast({0, 0, 30}, {0, 0, -1});
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->collider->name(), "Wall");
    EXPECT_EQ(wall->rigidbody, nullptr);
}

TEST_F(PhysicsTest, MasksExcludeLayers) {
    box("Default", {0, 0, 5}, vec3(1), 0);
    box("IgnoreRaycast", {0, 0, 3}, vec3(1), kIgnoreRaycastLayer);
    box("Eight", {0, 0, 7}, vec3(1), 8);
    box("OffRange", {0, 0, 2}, vec3(1), 40);  // a bad layer is in no mask

    struct Case {
        LayerMask mask;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {kDefaultRaycastLayers, {"Default", "Eight"}},
        {LayerMask::layer(8), {"Eight"}},
        {LayerMask::layer(2), {"IgnoreRaycast"}},
        {LayerMask::everything().without(0), {"Eight", "IgnoreRaycast"}},
        {LayerMask::nothing(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask.value);
        EXPECT_EQ(namesOf(physics().raycastAll({0, 0, 0}, kForward, 100, c.mask)), c.seen);
    }
    auto first = physics().raycast({0, 0, 0}, kForward);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->collider->name(), "Default");
}

// A soldier's sight ray starts at its eye, inside its head collider, and passes through
// its own arm on the way to the target: the list has the arm, the cover and the target.
TEST_F(PhysicsTest, AllHitsRayListsEveryColliderAlongItOnceIncludingTheCastersOwn) {
    Entity& soldier = entity("Soldier", {0, 0, 0});
    entity("Head", {0, 1.7f, 0}, &soldier.transform()).addComponent<SphereCollider>().radius = 0.2f;
    entity("Arm", {0, 1.7f, 0.6f}, &soldier.transform()).addComponent<BoxCollider>().size = vec3(0.3f);
    box("Cover", {0, 1.7f, 5}, {2, 2, 0.5f});
    box("Player", {0, 1.7f, 10});
    box("BeyondRange", {0, 1.7f, 30});
    auto& fence = entity("Fence", {0.3f, 1.7f, 3}).addComponent<MeshCollider>();
    // two parallel quads of one mesh, both across the ray
    fence.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    fence.indices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

    const vec3 eye{0, 1.7f, 0};
    auto hits = physics().raycastAll(eye, kForward, 10.5f);
    EXPECT_EQ(namesOf(hits), (std::vector<std::string>{"Arm", "Cover", "Fence", "Player"}));
    for (auto& h : hits) {
        EXPECT_NEAR(glm::length(h.point - (eye + kForward * h.distance)), 0, 1e-3) << h.collider->name();
        if (h.collider->name() == "Fence") {
            EXPECT_NEAR(h.distance, 3, 1e-3);  // its nearest crossing
        }
    }
}

TEST_F(PhysicsTest, AllHitsComeNearestFirstAndTiesInTheOrderTheCollidersRegistered) {
    box("Far", {0, 0, 9});
    BoxCollider& first = box("First", {0, 0, 5});
    box("Second", {0, 0, 5});  // the same faces as First
    box("Near", {0, 0, 2});
    auto order = [&] {
        std::vector<std::string> names;
        for (const RaycastHit& h : physics().raycastAll({0, 0, 0}, kForward, 20)) names.push_back(h.collider->name());
        return names;
    };
    EXPECT_EQ(order(), (std::vector<std::string>{"Near", "First", "Second", "Far"}));
    first.setEnabled(false);  // registers again when enabled, after the others
    first.setEnabled(true);
    EXPECT_EQ(order(), (std::vector<std::string>{"Near", "Second", "First", "Far"}));
}

TEST_F(PhysicsTest, AllHitsIntoAKeptListReplacesItsContentsWithTheSameHits) {
    box("Near", {0, 0, 3});
    box("Far", {0, 0, 8});
    std::vector<RaycastHit> kept;
    physics().raycastAll({0, 0, 0}, kForward, 20, kept);
    EXPECT_EQ(namesOf(kept), namesOf(physics().raycastAll({0, 0, 0}, kForward, 20)));
    EXPECT_EQ(kept.size(), 2u);
    physics().raycastAll({0, 0, 0}, kForward, 5, kept);  // the old hits go
    EXPECT_EQ(namesOf(kept), std::vector<std::string>{"Near"});
    physics().raycastAll({0, 0, 0}, vec3(0), 5, kept);  // nothing to cast: empty, not stale
    EXPECT_TRUE(kept.empty());
}

TEST_F(PhysicsTest, RaysThatStartInsideAColliderDoNotReportIt) {
    box("Around", {0, 0, 0}, vec3(4));
    sphere("Ball", {0, 0, 0.5f}, 0.5f);
    box("Ahead", {0, 0, 6});
    EXPECT_EQ(namesOf(physics().raycastAll({0, 0, 0.5f}, kForward, 20)), (std::vector<std::string>{"Ahead"}));
    auto hit = physics().raycast({0, 0, 0.5f}, kForward, 20);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->name(), "Ahead");
}

TEST_F(PhysicsTest, TriggersAreIgnoredUnlessAsked) {
    sphere("Pickup", {0, 0, 3}, 0.5f, true);
    box("Target", {0, 0, 8});
    EXPECT_EQ(physics().raycast({0, 0, 0}, kForward)->collider->name(), "Target");
    EXPECT_EQ(physics().raycast({0, 0, 0}, kForward, 100, kDefaultRaycastLayers, QueryTriggers::Collide)->collider->name(),
              "Pickup");
    EXPECT_FALSE(physics().lineTest({0, 0, 0}, {0, 0, 5}));
    EXPECT_TRUE(physics().lineTest({0, 0, 0}, {0, 0, 5}, kDefaultRaycastLayers, QueryTriggers::Collide));
}

TEST_F(PhysicsTest, LineTestAndRangeLimits) {
    box("Enemy", {0, 0, 12}, vec3(2));
    EXPECT_TRUE(physics().lineTest({0, 0, 0}, {0, 0, 20}));
    EXPECT_TRUE(physics().lineTest({0, 0, 20}, {0, 0, 0}));
    EXPECT_FALSE(physics().lineTest({0, 0, 0}, {0, 0, 10.9f}));
    EXPECT_FALSE(physics().lineTest({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward, 10));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, vec3(0)));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward, -1));
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {NAN, 0, 1}));
    // an endless ray keeps its precision: the hit is where it is, not rounded off
    for (float length : {kInfinity, 100000.0f}) {
        auto hit = physics().raycast({0, 0, -50000}, kForward, length);
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, 50011, 1e-2);
        EXPECT_NEAR(hit->point.z, 11, 1e-2);
    }
}

TEST_F(PhysicsTest, SphereCastReportsTheFirstHitAndHowFarTheCentreTravelled) {
    box("Near", {0, 0, 10}, vec3(2));
    box("Far", {0, 0, 20}, vec3(2));
    box("Side", {1.6f, 0, 5}, vec3(2));  // 0.6 off the line: touched only by wide spheres
    struct Case {
        float radius;
        float maxDistance;
        const char* first;  // nullptr: no hit
        float distance;
    };
    const Case cases[] = {
        {0.5f, 100, "Near", 8.5f},
        {0.5f, 8, nullptr, 0},
        {0.7f, 100, "Side", 4 - std::sqrt(0.7f * 0.7f - 0.6f * 0.6f)},  // meets Side's near edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        auto hit = physics().sphereCast({0, 0, 0}, c.radius, kForward, c.maxDistance);
        ASSERT_EQ(hit.has_value(), c.first != nullptr);
        if (!hit) continue;
        EXPECT_EQ(hit->collider->name(), c.first);
        EXPECT_NEAR(hit->distance, c.distance, 2e-2);  // box edges are rounded by their margin
    }
    // a sphere that starts sunk 0.3 into Near does not report it, but what lies beyond
    auto beyond = physics().sphereCast({0, 0, 8.8f}, 0.5f, kForward);
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->collider->name(), "Far");
    EXPECT_NEAR(beyond->distance, 9.7f, 1e-2);
}

TEST_F(PhysicsTest, CollidersFollowTheirEntityWithinTheFrame) {
    BoxCollider& door = box("Door", {0, 0, 5});
    ASSERT_TRUE(physics().raycast({0, 0, 0}, kForward));

    door.transform().setPosition({10, 0, 5});  // no frame step in between
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
    EXPECT_TRUE(physics().raycast({10, 0, 0}, kForward));

    // moving a parent moves the child collider; scale follows the lossy scale
    Entity& rig = entity("Rig", {0, 0, 0});
    door.transform().setParent(&rig.transform(), false);
    rig.transform().setLocalScale(vec3(4));
    rig.transform().setPosition({-40, 0, -15});  // the door is back at (0, 0, 5)
    auto hit = physics().raycast({0, 0, 0}, kForward);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 3, 1e-3);  // the 1-unit box is now 4 wide around z = 5

    // the centre offset and the shape's own fields are picked up too
    door.center = {0, 0, -1};  // 4 units back, in world terms
    EXPECT_NEAR(physics().raycast({0, 0, -10}, kForward)->distance, 9, 1e-3);
    door.size = vec3(0.5f);
    EXPECT_NEAR(physics().raycast({0, 0, -10}, kForward)->distance, 10, 1e-3);
}

TEST_F(PhysicsTest, ResizedShapesAreHitAtTheirNewSize) {
    // Each step resizes one collider and casts without a frame step in between; the rays
    // off the centre line only meet the shape once it has grown past them, so they also
    // show that its broadphase bounds followed.
    SphereCollider& ball = sphere("Ball", {0, 0, 5}, 1);
    CapsuleCollider& pole = entity("Pole", {20, 0, 5}).addComponent<CapsuleCollider>();
    pole.radius = 0.5f;
    pole.height = 2;
    // built at the same sizes as the ball and the crate: a twin keeps its size as they change
    sphere("Twin ball", {10, 0, 5}, 1);
    BoxCollider& crate = box("Crate", {30, 0, 5});
    box("Twin crate", {40, 0, 5});
    struct Step {
        const char* what;
        std::function<void()> resize;
        vec3 from;
        float distance;  // 0: nothing is hit
    };
    const Step steps[] = {
        {"ball as built", [] {}, {0, 0, 0}, 4},
        {"ball grown", [&] { ball.radius = 2; }, {0, 0, 0}, 3},
        {"twin ball as built", [] {}, {10, 0, 0}, 4},
        {"crate grown", [&] { crate.size = vec3(4); }, {30, 0, 0}, 3},
        {"twin crate as built", [] {}, {40, 0, 0}, 4.5f},
        {"twin crate as built, off centre", [] {}, {41, 0, 0}, 0},
        {"ball grown, off centre", [] {}, {1.5f, 0, 0}, 5 - std::sqrt(4 - 1.5f * 1.5f)},
        {"ball shrunk", [&] { ball.radius = 0.5f; }, {0, 0, 0}, 4.5f},
        {"ball shrunk, off centre", [] {}, {1.5f, 0, 0}, 0},
        {"pole as built", [] {}, {20, 0, 0}, 4.5f},
        {"pole below its top", [] {}, {20, 1.2f, 0}, 0},
        {"pole taller", [&] { pole.height = 4; }, {20, 1.2f, 0}, 4.5f},
        {"pole crouched", [&] { pole.height = 1; }, {20, 0.8f, 0}, 0},
        {"pole laid along z", [&] { pole.direction = 2; pole.height = 4; }, {20, 0, 0}, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.resize();
        auto hit = physics().raycast(s.from, kForward);
        if (s.distance == 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->distance, s.distance, 1e-2);  // Bullet's ray against a capsule is iterative
    }
    // sweeps meet the library's own shapes: the grown crate's, and its twin's as built
    for (auto [x, distance] : {std::pair{30.0f, 3.0f}, std::pair{40.0f, 4.5f}}) {
        auto swept = physics().sphereCast({x, 0, 0}, 0.1f, kForward);
        ASSERT_TRUE(swept) << x;
        EXPECT_NEAR(swept->distance, distance - 0.1f, 2e-2) << x;
    }
}

TEST_F(PhysicsTest, AColliderResizedInPlayShowsFromTheNextFrameAndAtOnceOnceItHasChanged) {
    // Queries compare the fields only of colliders that joined this frame or changed in
    // play before; the rest are compared once a frame, so a query does not grow with them.
    SphereCollider& ball = sphere("Ball", {0, 0, 5}, 1);
    box("Bystander", {20, 0, 5});
    frames(1);
    auto distanceAhead = [&] {
        auto hit = physics().raycast({0, 0, 0}, kForward);
        return hit ? hit->distance : 0.0f;
    };
    EXPECT_NEAR(distanceAhead(), 4, 1e-3);
    ball.radius = 2;
    EXPECT_NEAR(distanceAhead(), 4, 1e-3) << "not compared by a query yet";
    frames(1);
    EXPECT_NEAR(distanceAhead(), 3, 1e-3);
    ball.radius = 0.5f;
    EXPECT_NEAR(distanceAhead(), 4.5f, 1e-3) << "seen changing once: compared by every query";
    // a move reads the fields again, whatever the collider did before
    BoxCollider& door = box("Door", {0, 0, 50});
    frames(1);
    door.size = vec3(4);
    door.transform().setPosition({0, 0, 5});
    ball.transform().setPosition({0, 0, 50});
    EXPECT_NEAR(distanceAhead(), 3, 1e-3);
}

TEST_F(PhysicsTest, OnlyEnabledCollidersOnActiveEntitiesAreHit) {
    BoxCollider& crate = box("Crate", {0, 0, 5});
    Entity& group = entity("Group", {0, 0, 0});
    crate.transform().setParent(&group.transform());

    group.setActive(false);
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
    group.setActive(true);
    EXPECT_TRUE(physics().raycast({0, 0, 0}, kForward));
    crate.setEnabled(false);
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
    crate.setEnabled(true);
    world->destroy(crate.entity());
    frames(1);
    EXPECT_FALSE(physics().raycast({0, 0, 0}, kForward));
    EXPECT_EQ(physics().colliderCount(), 0u);
}

// What a kinematic motor needs: sweep its capsule, stop at walls, slide along the floor it
// stands on, and pass through what it was told to ignore.
TEST_F(PhysicsTest, CapsuleSweepsAndOverlapsForACharacterMotor) {
    box("Floor", {0, -0.5f, 0}, {50, 1, 50});
    box("Wall", {0, 1, 5}, {10, 2, 1});
    Entity& player = entity("Player", {0, 1, 0});
    auto& body = player.addComponent<CapsuleCollider>();  // radius 0.5, height 2: stands on the floor
    Entity& soldier = entity("Soldier", {0, 1, 2.5f});
    auto& soldierBody = soldier.addComponent<CapsuleCollider>();

    auto cap = body.worldSegment();
    EXPECT_NEAR(cap.bottom.y, 0.5f, 1e-5);
    EXPECT_NEAR(cap.top.y, 1.5f, 1e-5);

    auto blocked = physics().sweepCapsule(cap, kForward, 10, &body);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->collider, &soldierBody);
    EXPECT_NEAR(blocked->distance, 1.5f, 1e-2);

    physics().ignoreCollision(body, soldierBody);
    auto wall = physics().sweepCapsule(cap, kForward, 10, &body);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->collider->name(), "Wall");
    EXPECT_NEAR(wall->distance, 4, 1e-2);
    EXPECT_NEAR(wall->normal.z, -1, 1e-2);
    // rays are not subject to the switch
    EXPECT_EQ(physics().raycast({0, 1, 0.6f}, kForward)->collider, &soldierBody);

    // standing on the floor: sideways and upward moves are free, a downward one is not
    EXPECT_FALSE(physics().sweepCapsule(cap, kRight, 3, &body));
    EXPECT_FALSE(physics().sweepCapsule(cap, kUp, 3, &body));
    auto down = physics().sweepCapsule(cap, -kUp, 1, &body);
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->distance, 0, 1e-2);

    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->name());
        return out;
    };
    // a wider capsule sunk 0.1 into the floor between the player and the soldier, which is
    // ignored for this body
    auto sunk = cap;
    sunk.bottom.y -= 0.1f;
    sunk.top.y -= 0.1f;
    sunk.bottom.z = sunk.top.z = 1.25f;
    sunk.radius = 0.8f;
    EXPECT_EQ(names(physics().overlapCapsule(sunk, &body)), std::vector<std::string>{"Floor"});
    EXPECT_EQ(names(physics().overlapCapsule(sunk)), (std::vector<std::string>{"Floor", "Player", "Soldier"}));
    EXPECT_EQ(names(physics().overlapSphere({0, 1, 5}, 0.2f)), std::vector<std::string>{"Wall"});
    EXPECT_TRUE(physics().overlapSphere({0, 3, 5}, 0.5f).empty());

    physics().ignoreCollision(body, soldierBody, false);
    EXPECT_EQ(physics().sweepCapsule(cap, kForward, 10, &body)->collider, &soldierBody);
}

// A big scene goes and a small one comes, twice: the colliders kept across the loads (one
// made before the first big scene, one while the second is loaded) still follow their moves,
// and the small scene's and those made after it are found too.
TEST_F(PhysicsTest, CollidersKeptAcrossALoadFollowTheirMovesOnceABigSceneIsGone) {
    world->scenes().setBuildList({
        {"big", [&](World&) {
             for (int i = 0; i < 300; ++i) box("Crate" + std::to_string(i), {float(i % 20) * 3, 50, float(i / 20) * 3});
             return Status();
         }},
        {"small", [&](World&) {
             box("Door", {0, 0, 30});
             return Status();
         }},
    });
    auto hitAlongX = [&](float x) -> std::string {
        auto hit = physics().raycast({x, 0, -5}, {0, 0, 1}, 100);
        return hit ? hit->collider->name() : "";
    };
    auto bigThenSmall = [&] {
        ASSERT_TRUE(world->scenes().loadNow("big"));
        frames(1);
    };
    auto small = [&] {
        ASSERT_TRUE(world->scenes().loadNow("small"));
        frames(1);
    };
    auto lateBoxes = [&](const std::string& name, float z) {
        for (int i = 0; i < 40; ++i) box(name + std::to_string(i), {30 + float(i) * 3, 0, z});
        frames(1);
        EXPECT_EQ(hitAlongX(30), name + "0");
        EXPECT_EQ(hitAlongX(30 + 39 * 3), name + "39");
    };

    BoxCollider& first = box("First", {0, 0, 10});
    world->keepAcrossLoads(first.entity());
    bigThenSmall();
    small();
    first.transform().setPosition({10, 0, 10});
    EXPECT_EQ(hitAlongX(10), "First");
    EXPECT_EQ(hitAlongX(0), "Door");
    lateBoxes("Late", 40);

    bigThenSmall();
    BoxCollider& last = box("Last", {20, 0, 20});
    world->keepAcrossLoads(last.entity());
    small();
    lateBoxes("Later", 45);
    first.transform().setPosition({0, 0, 5});
    last.transform().setPosition({10, 0, 20});
    EXPECT_EQ(hitAlongX(0), "First");
    EXPECT_EQ(hitAlongX(10), "Last");
    EXPECT_EQ(hitAlongX(20), "");
    EXPECT_EQ(physics().colliderCount(), 43u);
}

} // namespace
} // namespace sk

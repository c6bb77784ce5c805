// The solid parts of one rigid body share one collision object: every query still names
// the part it met, with that part's own layer and switched-off pairs, and parts that move,
// leave or change in play are seen as they are now.

#include <gtest/gtest.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace sk {
namespace {

// A soldier of three hit parts standing at z = 10, facing a player capsule at the origin.
class RigidBodyTest : public testing::PhysicsTest {
protected:
    void SetUp() override {
        soldier = &entity("Soldier", {0, 0, 10});
        soldier->addComponent<Rigidbody>().isKinematic = true;
        head = &part<SphereCollider>("Head", {0, 1.7f, 0});
        head->radius = 0.25f;
        torso = &part<BoxCollider>("Torso", {0, 1.2f, 0});
        torso->size = {0.6f, 0.7f, 0.4f};
        legs = &part<BoxCollider>("Legs", {0, 0.45f, 0});
        legs->size = {0.5f, 0.9f, 0.4f};
        player = &entity("Player", {0, 1, 0}).addComponent<CapsuleCollider>();
    }
    template <class T>
    T& part(const std::string& name, vec3 at) {
        return entity(name, at, &soldier->transform()).addComponent<T>();
    }
    // The part a ray forward at this height and sideways offset meets first, if any.
    std::string ahead(float y, float x = 0) {
        auto hit = physics().raycast({x, y, 0}, kForward, 100);
        return hit ? hit->collider->name() : "";
    }
    static std::vector<std::string> names(const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->name());
        return out;
    }

    Entity* soldier = nullptr;
    SphereCollider* head = nullptr;
    BoxCollider* torso = nullptr;
    BoxCollider* legs = nullptr;
    CapsuleCollider* player = nullptr;
};

TEST_F(RigidBodyTest, EveryQueryNamesThePartItMeets) {
    EXPECT_EQ(physics().colliderCount(), 4u);
    auto hit = physics().raycast({0, 1.2f, 0}, kForward, 100);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, torso);
    EXPECT_EQ(hit->rigidbody, soldier->getComponent<Rigidbody>());
    EXPECT_NEAR(hit->distance, 9.8f, 1e-3);
    EXPECT_EQ(ahead(1.75f), "Head");
    EXPECT_EQ(ahead(0.3f), "Legs");

    // down through the soldier: each part once, top first
    std::vector<std::string> down;
    for (const RaycastHit& h : physics().raycastAll({0, 3, 10}, -kUp, 10)) down.push_back(h.collider->name());
    EXPECT_EQ(down, (std::vector<std::string>{"Head", "Torso", "Legs"}));
    // a part's layer is its own
    head->entity().setLayer(8);
    auto top = physics().raycastAll({0, 3, 10}, -kUp, 10, LayerMask::layer(8));
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].collider, head);

    struct Sphere {
        float y;
        const char* part;
    };
    for (const Sphere& s : {Sphere{1.75f, "Head"}, Sphere{1.2f, "Torso"}, Sphere{0.3f, "Legs"}}) {
        SCOPED_TRACE(s.part);
        auto cast = physics().sphereCast({0, s.y, 0}, 0.05f, kForward, 100);
        ASSERT_TRUE(cast);
        EXPECT_EQ(cast->collider->name(), s.part);
    }

    // the player's sweep skips exactly the parts switched off against it
    const auto capsule = player->worldSegment();
    auto sweep = [&] {
        auto h = physics().sweepCapsule(capsule, kForward, 20, player);
        return h ? h->collider->name() : "";
    };
    EXPECT_NE(sweep(), "");
    physics().ignoreCollision(*player, *legs);
    physics().ignoreCollision(*player, *torso);
    EXPECT_EQ(sweep(), "Head");
    physics().ignoreCollision(*player, *head);
    EXPECT_EQ(sweep(), "");
    physics().ignoreCollision(*player, *torso, false);
    EXPECT_EQ(sweep(), "Torso");

    // overlaps list the parts they reach, in registration order, each filtered for itself
    EXPECT_EQ(names(physics().overlapSphere({0, 1.2f, 10}, 0.1f)), std::vector<std::string>{"Torso"});
    const CapsuleCollider::Segment body{{0, 0.3f, 10}, {0, 1.2f, 10}, 0.1f};
    EXPECT_EQ(names(physics().overlapCapsule(body)), (std::vector<std::string>{"Torso", "Legs"}));
    EXPECT_EQ(names(physics().overlapCapsule(body, player)), std::vector<std::string>{"Torso"});
}

TEST_F(RigidBodyTest, PartsFollowTheirOwnMovesAndLeaveOrRejoinTheBodyInPlay) {
    EXPECT_EQ(ahead(1.75f), "Head");
    head->transform().setLocalPosition({1, 1.7f, 0});  // a part moves in its body
    EXPECT_EQ(ahead(1.75f), "");
    EXPECT_EQ(ahead(1.75f, 1), "Head");
    soldier->transform().setPosition({0, 0, 20});  // the body moves, the parts with it
    EXPECT_NEAR(physics().raycast({0, 1.2f, 0}, kForward, 100)->distance, 19.8f, 1e-3);
    soldier->transform().setRotation(glm::angleAxis(glm::radians(90.0f), kUp));  // the head turns to x = 0
    EXPECT_EQ(ahead(1.75f, 1), "");
    EXPECT_EQ(ahead(1.75f), "Head");

    // off and on again: gone, then back at its place
    torso->setEnabled(false);
    EXPECT_EQ(ahead(1.2f), "");
    torso->setEnabled(true);
    EXPECT_EQ(ahead(1.2f), "Torso");
    // a centre moved in play shows from the next frame: turned with the soldier, local x is
    // world -z, and the box is 0.3 deep along the ray
    torso->center = {1, 0, 0};
    frames(1);
    EXPECT_NEAR(physics().raycast({0, 1.2f, 0}, kForward, 100)->distance, 18.7f, 1e-3);

    // the legs leave for the world, then join another rigid body
    legs->transform().setParent(nullptr);
    soldier->transform().setPosition({0, 0, 30});
    auto loose = physics().raycast({0, 0.3f, 0}, kForward, 100);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->collider, legs);
    EXPECT_EQ(loose->rigidbody, nullptr);
    EXPECT_NEAR(loose->distance, 19.75f, 1e-3);  // turned with the soldier: 0.25 deep now
    Entity& cart = entity("Cart", {0, 0, 5});
    auto& cartBody = cart.addComponent<Rigidbody>();
    legs->transform().setParent(&cart.transform(), false);
    legs->transform().setLocalPosition({0, 0.45f, 0});
    cart.transform().setPosition({0, 0, 7});
    auto joined = physics().raycast({0, 0.3f, 0}, kForward, 100);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->collider, legs);
    EXPECT_EQ(joined->rigidbody, &cartBody);
    EXPECT_NEAR(joined->distance, 6.75f, 1e-3);

    // made a trigger in play: queries that ignore triggers pass it by, at once
    torso->isTrigger = true;
    EXPECT_EQ(ahead(1.2f), "");
    auto asked = physics().raycast({0, 1.2f, 0}, kForward, 100, kDefaultRaycastLayers, QueryTriggers::Collide);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->collider, torso);
    frames(1);
    EXPECT_EQ(ahead(1.2f), "");
    torso->isTrigger = false;
    frames(1);
    EXPECT_EQ(ahead(1.2f), "Torso");

    // a destroyed part goes; the others stay
    world->destroy(head->entity());
    frames(1);
    EXPECT_EQ(ahead(1.75f), "");
    EXPECT_EQ(ahead(1.2f), "Torso");
    EXPECT_EQ(physics().colliderCount(), 3u);
}

// The speed figures race our rays against the library's own on bulletWorld(): a shared
// body is a compound it tests by itself, and it must meet the soldier where ours does.
TEST_F(RigidBodyTest, TheLibrarysOwnRayMeetsASharedBodyWhereOursDoes) {
    physics().syncTransforms();
    for (float y : {1.75f, 1.2f, 0.3f, 2.5f}) {
        SCOPED_TRACE(y);
        const btVector3 from(0, y, 0), to(0, y, 20);
        btCollisionWorld::ClosestRayResultCallback theirs(from, to);
        physics().bulletWorld().rayTest(from, to, theirs);
        auto ours = physics().raycast({0, y, 0}, kForward, 20);
        ASSERT_EQ(theirs.hasHit(), ours.has_value());
        if (ours) {
            EXPECT_NEAR(theirs.m_closestHitFraction * 20, ours->distance, 1e-2);  // its convex cast is within its margin
        }
    }
}

// A crowd of one prefab holds one compound: bodies whose parts sit alike share it, and a
// part moved in one body moves in that body alone.
TEST_F(RigidBodyTest, BodiesWhosePartsSitAlikeShareOneCompoundUntilAPartMovesInOne) {
    // as a prefab makes them: every size set before the parts join the world
    auto make = [&](const std::string& name, float x) {
        soldier = &entity(name, {x, 0, 20});
        soldier->setActive(false);
        soldier->addComponent<Rigidbody>().isKinematic = true;
        auto& head = part<SphereCollider>(name + "Head", {0, 1.7f, 0});
        head.radius = 0.25f;
        part<BoxCollider>(name + "Torso", {0, 1.2f, 0}).size = {0.6f, 0.7f, 0.4f};
        soldier->setActive(true);
        return &head;
    };
    SphereCollider* aHead = make("A", 0);
    make("B", 3);
    physics().syncTransforms();
    auto compounds = [&] {
        std::vector<const btCollisionShape*> out;
        const auto& objects = physics().bulletWorld().getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            const btCollisionShape* shape = objects[i]->getCollisionShape();
            if (shape && shape->isCompound() && std::find(out.begin(), out.end(), shape) == out.end()) out.push_back(shape);
        }
        return out.size();
    };
    const std::size_t before = compounds();
    EXPECT_EQ(before, 2u) << "the fixture's soldier, sized after it joined, has its own; A and B share one";
    EXPECT_EQ(ahead(1.75f, 3), "BHead");

    aHead->transform().setLocalPosition({1, 1.7f, 0});  // a part moves in one body
    EXPECT_EQ(ahead(1.75f, 1), "AHead");
    EXPECT_EQ(ahead(1.75f, 3), "BHead") << "the other soldier's head stays where it was";
    EXPECT_NEAR(physics().raycast({3, 1.7f, 0}, kForward, 100)->distance, 19.75f, 1e-3);
    EXPECT_EQ(compounds(), before + 1);
    // and a sweep meets the other soldier's parts where they stand
    auto swept = physics().sweepCapsule({{3, 0.9f, 0}, {3, 1.3f, 0}, 0.2f}, kForward, 100, player);
    ASSERT_TRUE(swept);
    EXPECT_EQ(swept->collider->entity().name(), "BTorso");
}

// A scale on the rigid body's entity reaches its parts: each grows and moves out with it,
// though no part's own transform changed.
TEST_F(RigidBodyTest, AScaleOnTheRigidBodyResizesAndMovesItsParts) {
    EXPECT_EQ(ahead(1.75f), "Head");
    soldier->transform().setPosition({0, 0, 12});  // moved first: the parts ride along
    EXPECT_NEAR(physics().raycast({0, 1.7f, 0}, kForward, 100)->distance, 11.75f, 1e-3);
    soldier->transform().setLocalScale(vec3(2));
    auto head = physics().raycast({0, 3.4f, 0}, kForward, 100);  // its centre at 1.7 x 2
    ASSERT_TRUE(head);
    EXPECT_EQ(head->collider->name(), "Head");
    EXPECT_NEAR(head->distance, 12 - 0.5f, 1e-3);  // its radius 0.25 x 2
    EXPECT_EQ(ahead(1.75f), "Torso");  // where the head was, the grown torso stands
}

// A non-finite part is left out (and named in the log) while the rest of its body stays.
TEST_F(RigidBodyTest, ANonFinitePartLeavesItsBodyAndComesBack) {
    EXPECT_EQ(ahead(1.75f), "Head");
    head->transform().setLocalPosition({std::nanf(""), 1.7f, 0});
    EXPECT_EQ(ahead(1.75f), "");
    EXPECT_EQ(ahead(1.2f), "Torso");
    EXPECT_TRUE(logs->contains("Soldier/Head has a non-finite transform"));
    head->transform().setLocalPosition({0, 1.7f, 0});
    EXPECT_EQ(ahead(1.75f), "Head");
}

} // namespace
} // namespace sk

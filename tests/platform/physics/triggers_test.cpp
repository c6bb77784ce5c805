// Trigger enters and leaves: once per pair, on both sides, and a leave whenever a collider
// stops being inside for any reason.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace sk {
namespace {

// Writes "<entity> enter|exit <other entity>" for every report it gets.
class TriggerProbe : public Component {
public:
    explicit TriggerProbe(std::vector<std::string>& journal) : journal_(journal) {}
    void onTriggerEnter(Collider& other) override {
        journal_.push_back(name() + " enter " + other.name());
        if (onEnter) onEnter(other);
    }
    void onTriggerExit(Collider& other) override { journal_.push_back(name() + " exit " + other.name()); }
    std::function<void(Collider&)> onEnter;

private:
    std::vector<std::string>& journal_;
};

class TriggerTest : public testing::PhysicsTest {
protected:
    // A door volume at the origin and a player walking in from z = -5.
    void SetUp() override {
        door = &box("Door", {0, 0, 0}, vec3(2));
        door->isTrigger = true;
        doorProbe = &door->entity().addComponent<TriggerProbe>(journal);
        player = &entity("Player", {0, 0, -5}).addComponent<CapsuleCollider>();
        playerProbe = &player->entity().addComponent<TriggerProbe>(journal);
    }
    // The world's teardown sends the leaves of whatever is still inside, to probes that
    // write into this fixture's journal: it has to go first.
    void TearDown() override { world.reset(); }

    void walkIn() {
        player->transform().setPosition({0, 0, 0});
        frames(1);
    }
    void walkOut() {
        player->transform().setPosition({0, 0, -5});
        frames(1);
    }
    std::vector<std::string> take() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    BoxCollider* door = nullptr;
    CapsuleCollider* player = nullptr;
    TriggerProbe* doorProbe = nullptr;
    TriggerProbe* playerProbe = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(TriggerTest, EnterAndLeaveArriveOnceEachOnBothSides) {
    frames(2);
    EXPECT_TRUE(take().empty());
    walkIn();
    EXPECT_EQ(take(), (Events{"Door enter Player", "Player enter Door"}));
    frames(5);  // staying inside reports nothing more
    EXPECT_TRUE(take().empty());
    walkOut();
    EXPECT_EQ(take(), (Events{"Door exit Player", "Player exit Door"}));
    frames(5);
    EXPECT_TRUE(take().empty());
}

// The door closes when the first of the player's colliders leaves: each collider is its
// own pair.
TEST_F(TriggerTest, EachColliderOfAnEntityIsItsOwnPair) {
    auto& feet = entity("Feet", {0, -0.5f, 0}, &player->transform()).addComponent<SphereCollider>();
    feet.radius = 0.3f;
    walkIn();
    EXPECT_EQ(take(), (Events{"Door enter Player", "Player enter Door", "Door enter Feet"}));
    feet.transform().setLocalPosition({0, -5, 0});
    frames(1);
    EXPECT_EQ(take(), (Events{"Door exit Feet"}));
}

TEST_F(TriggerTest, AColliderThatGoesAwayInsideLeavesAtOnce) {
    struct Case {
        const char* how;
        std::function<void()> goAway;
    };
    const Case cases[] = {
        {"disabled", [&] { player->setEnabled(false); }},
        {"deactivated", [&] { player->entity().setActive(false); }},
        {"trigger disabled", [&] { door->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        walkIn();
        take();
        c.goAway();
        EXPECT_EQ(take(), (Events{"Door exit Player", "Player exit Door"}));  // before any frame
        frames(2);
        EXPECT_TRUE(take().empty());
        // back on, still inside: a new enter
        player->entity().setActive(true);
        player->setEnabled(true);
        door->setEnabled(true);
        frames(1);
        EXPECT_EQ(take(), (Events{"Door enter Player", "Player enter Door"}));
        walkOut();
        take();
    }
}

TEST_F(TriggerTest, DestroyingAnEntityInsideSendsItsLeaveWhileItIsStillAlive) {
    walkIn();
    take();
    Collider* seen = nullptr;
    struct LeaveCheck : Component {
        Collider** seen;
        explicit LeaveCheck(Collider** s) : seen(s) {}
        void onTriggerExit(Collider& other) override {
            *seen = &other;
            EXPECT_EQ(other.name(), "Player");  // readable: not freed yet
        }
    };
    door->entity().addComponent<LeaveCheck>(&seen);
    world->destroy(player->entity());
    frames(1);
    EXPECT_EQ(take(), (Events{"Door exit Player", "Player exit Door"}));
    EXPECT_NE(seen, nullptr);
    frames(1);
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, SwitchedOffPairsAreNotReported) {
    physics().ignoreCollision(*door, *player);
    walkIn();
    EXPECT_TRUE(take().empty());
    physics().ignoreCollision(*door, *player, false);
    frames(1);
    EXPECT_EQ(take(), (Events{"Door enter Player", "Player enter Door"}));
    // switching off while inside is a leave at the next trigger step
    physics().ignoreCollision(*player, *door);
    frames(1);
    EXPECT_EQ(take(), (Events{"Door exit Player", "Player exit Door"}));
    // the switch survives disable and enable
    player->setEnabled(false);
    player->setEnabled(true);
    frames(1);
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, CollidersOfOneBodyOrOneEntityNeverTriggerEachOther) {
    player->entity().addComponent<Rigidbody>();
    auto& pickupZone = entity("PickupZone", {0, 0, 0}, &player->transform()).addComponent<SphereCollider>();
    pickupZone.isTrigger = true;
    auto& own = player->entity().addComponent<SphereCollider>();
    own.isTrigger = true;
    frames(2);
    EXPECT_TRUE(take().empty());
    walkIn();
    // the door meets the capsule and both trigger spheres (two triggers meet too), in the
    // order the colliders were made; the zone's entity has nobody listening
    EXPECT_EQ(take(), (Events{"Door enter Player", "Player enter Door", "Door enter PickupZone", "Door enter Player",
                              "Player enter Door"}));
}

// A trigger that meets a rigid body hears of the parts it overlaps, and a part made a
// trigger in play reports as one, but never to its own body.
TEST_F(TriggerTest, ATriggerMeetsThePartsOfARigidBodyItOverlaps) {
    Entity& soldier = entity("Soldier", {0, 0, 10});
    soldier.addComponent<Rigidbody>();
    auto& head = entity("Head", {0, 1.7f, 0}, &soldier.transform()).addComponent<SphereCollider>();
    head.radius = 0.25f;
    head.entity().addComponent<TriggerProbe>(journal);
    entity("Legs", {0, 0.45f, 0}, &soldier.transform()).addComponent<BoxCollider>().size = {0.5f, 0.9f, 0.4f};
    box("Crate", {0, 2.3f, 0}, vec3(0.4f));  // where the head will be
    frames(1);
    EXPECT_TRUE(take().empty());
    soldier.transform().setPosition({0, 0.3f, 0});  // the legs reach into the door, the head into the crate
    frames(1);
    EXPECT_EQ(take(), (Events{"Door enter Legs"}));
    head.isTrigger = true;
    frames(1);
    EXPECT_EQ(take(), (Events{"Head enter Crate"}));
    soldier.transform().setPosition({0, 0, 10});
    frames(1);
    EXPECT_EQ(take(), (Events{"Door exit Legs", "Head exit Crate"}));
}

// A hook that switches the other side off must not leave that side with half a pair.
TEST_F(TriggerTest, AHookThatDisablesTheOtherSideLeavesNoHalfPair) {
    doorProbe->onEnter = [&](Collider& other) { other.setEnabled(false); };
    walkIn();
    EXPECT_EQ(take(), (Events{"Door enter Player", "Door exit Player"}));
    frames(3);
    EXPECT_TRUE(take().empty());
}

TEST_F(TriggerTest, DisabledComponentsGetNoReports) {
    playerProbe->setEnabled(false);
    walkIn();
    EXPECT_EQ(take(), (Events{"Door enter Player"}));
}

} // namespace
} // namespace sk

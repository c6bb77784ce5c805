// Transform listeners (what the spatial indexes of the registry and the physics world stand
// on) and the main camera looked up through its tag.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

// Notes each notice as kind, entity name and key, so one string shows which transform spoke and
// under which registration.
struct Journal final : TransformListener {
    std::vector<std::string> notes;
    void transformMoved(Transform& t, std::uint32_t key) override {
        notes.push_back("moved " + t.entity().name() + " " + std::to_string(key));
    }
    void transformGone(Transform& t, std::uint32_t key) override {
        notes.push_back("gone " + t.entity().name() + " " + std::to_string(key));
    }
    // Hands over the notes and leaves the list empty, so each check sees just the notices since
    // the one before.
    std::vector<std::string> take() { return std::exchange(notes, {}); }
};

using Notes = std::vector<std::string>;

class TransformListenerTest : public testing::WorldTest {};

TEST_F(TransformListenerTest, EachUnreadMoveIsToldOnceAndAParentMoveReachesTheChild) {
    Journal j;
    Entity& rig = world->createEntity("Rig");
    Entity& soldier = world->createEntity("Soldier", &rig.transform());
    soldier.transform().addListener(j, 7);
    (void)soldier.transform().position();  // a listener reads the pose when it starts

    soldier.transform().setLocalPosition({1, 0, 0});
    soldier.transform().setLocalPosition({2, 0, 0});  // not read in between: no second notice
    EXPECT_EQ(j.take(), Notes{"moved Soldier 7"});

    (void)soldier.transform().position();
    // The listener sits on the soldier, not on the rig, yet the child's world pose hangs on its
    // parent, so the note carries the soldier's name and key.
    rig.transform().setPosition({0, 0, 5});
    EXPECT_EQ(j.take(), Notes{"moved Soldier 7"});

    // another reader cleaning the pose re-arms it for every listener
    (void)soldier.transform().rotation();
    soldier.transform().setEulerAngles({0, 90, 0});
    EXPECT_EQ(j.take(), Notes{"moved Soldier 7"});

    (void)soldier.transform().position();
    soldier.transform().setParent(nullptr);
    EXPECT_EQ(j.take(), Notes{"moved Soldier 7"});

    soldier.transform().removeListener(j);
    (void)soldier.transform().position();
    // The pose was read just before, so the silence comes from the removal and not from an earlier
    // move left unread.
    soldier.transform().setPosition({9, 9, 9});
    EXPECT_TRUE(j.take().empty());
}

TEST_F(TransformListenerTest, ListenersHearWhenTheTransformGoesWithItsEntity) {
    Journal j;
    Entity& squad = world->createEntity("Squad");
    Entity& soldier = world->createEntity("Soldier", &squad.transform());
    squad.transform().addListener(j, 1);
    soldier.transform().addListener(j, 2);
    world->destroy(squad);
    frames(1);
    Notes gone = j.take();
    // The order of the two notices is left open: sorted, "gone Soldier 2" comes before "gone Squad
    // 1" because 'o' sorts before 'q'.
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (Notes{"gone Soldier 2", "gone Squad 1"}));
}

class MainCameraTest : public testing::WorldTest {};

TEST_F(MainCameraTest, FirstEnabledCameraInCreationOrderOnAnActiveTaggedEntity) {
    Entity& late = world->createEntity("Late");
    Entity& early = world->createEntity("Early");
    // Late leads by entity and by tag, Early by camera alone, so finding earlyCam proves that the
    // order of the cameras decides.
    Camera& earlyCam = early.addComponent<Camera>();
    Camera& lateCam = late.addComponent<Camera>();
    late.setTag("MainCamera");  // tagged first, but its camera came second
    early.setTag("MainCamera");
    EXPECT_EQ(Camera::main(*world), &earlyCam);

    earlyCam.setEnabled(false);
    EXPECT_EQ(Camera::main(*world), &lateCam);
    late.setActive(false);
    EXPECT_EQ(Camera::main(*world), nullptr);
    // With its camera enabled again, Early is ruled out by the missing tag alone, while Late is
    // still inactive.
    earlyCam.setEnabled(true);
    early.setTag("Untagged");
    EXPECT_EQ(Camera::main(*world), nullptr);
}

}  // namespace
}  // namespace sk

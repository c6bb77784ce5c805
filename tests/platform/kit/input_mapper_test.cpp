#include <gtest/gtest.h>

#include "platform/kit/input_mapper.h"
#include "tests/support/world_fixture.h"

namespace sk::testing {
namespace {

class Input : public WorldTest {
protected:
    void SetUp() override { mapper = &world->createEntity("Player").addComponent<InputMapper>(); }
    InputMapper* mapper = nullptr;
};

TEST_F(Input, EdgesHoldForTheWholeFrameAndAnInputStopSilencesEverything) {
    auto keys = std::make_shared<ScriptedInput>();
    mapper->setBackend(keys);
    frames(1);
    keys->set(Action::Fire, true);
    keys->setAxis(Axis::MoveY, 1);
    frames(1);
    EXPECT_TRUE(mapper->pressed(Action::Fire));
    keys->set(Action::Fire, false);  // mid-frame changes wait for the next frame
    EXPECT_TRUE(mapper->pressed(Action::Fire));
    EXPECT_TRUE(mapper->held(Action::Fire));
    frames(1);
    EXPECT_TRUE(mapper->released(Action::Fire));
    EXPECT_FALSE(mapper->held(Action::Fire));

    keys->set(Action::Jump, true);
    mapper->inputEnabled = false;
    frames(1);
    EXPECT_FALSE(mapper->held(Action::Jump));
    EXPECT_EQ(mapper->axis(Axis::MoveY), 0);
}

TEST_F(Input, KeysAndMouseReachActionsAndAxesThroughTheirBindings) {
    auto keys = std::make_shared<KeyStateInput>();
    mapper->setBackend(keys);
    keys->setKey("W", true);
    keys->setKey("A", true);
    keys->setKey("LeftShift", true);
    keys->setKey("LeftShift", true);  // key repeat
    keys->addMouseDelta(3, -2);
    keys->bind("K", Action::Fire);
    keys->setKey("K", true);
    frames(1);
    EXPECT_EQ(mapper->axis(Axis::MoveY), 1);
    EXPECT_EQ(mapper->axis(Axis::MoveX), -1);
    EXPECT_EQ(mapper->axis(Axis::LookX), 3);
    EXPECT_EQ(mapper->axis(Axis::LookY), -2);
    EXPECT_TRUE(mapper->held(Action::Sprint));
    EXPECT_TRUE(mapper->held(Action::Fire));

    keys->setKey("LeftShift", false);
    frames(1);
    EXPECT_EQ(mapper->axis(Axis::LookX), 0);  // mouse motion is per frame
    EXPECT_FALSE(mapper->held(Action::Sprint));
    EXPECT_EQ(mapper->axis(Axis::MoveY), 1);  // held keys are not

    // a release of a key never seen pressed (focus came back with it down) leaves the next
    // press whole
    keys->bind("J", Action::Jump);
    keys->setKey("J", false);
    keys->setKey("J", true);
    frames(1);
    EXPECT_TRUE(mapper->held(Action::Jump));

    // a tap shorter than a frame is a press of one frame, then a release
    keys->setKey("R", true);
    keys->setKey("R", false);
    frames(1);
    EXPECT_TRUE(mapper->pressed(Action::Reload));
    frames(1);
    EXPECT_TRUE(mapper->released(Action::Reload));
    EXPECT_FALSE(mapper->held(Action::Reload));
}

}  // namespace
}  // namespace sk::testing

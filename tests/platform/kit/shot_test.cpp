/*
 * Checks which object a traced shot strikes when boxes stand in line in front of the shooter. Each
 * row chooses which boxes exist, and the trace must skip those parented under the shooter and
 * report the nearest of the rest, or nothing.
 */
#include <gtest/gtest.h>

#include "platform/kit/shot.h"
#include "platform/physics/colliders.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

// Along +z from the shooter's eye: his own shield 1 m out, an obstacle at 3 m, the target
// at 5 m, each there or not.
struct ShotCase {
    const char* name;
    bool shield, obstacle, target;
    const char* struck;  // null: nothing
};

class Shots : public KitTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(Shots, StrikeTheNearestThingThatIsNotTheShootersOwn) {
    const ShotCase& c = GetParam();
    Entity& shooter = world->createEntity("Shooter");
    // A non-null parent makes the box part of that object's hierarchy, which is how the trace
    // recognises the shooter's own parts. The centre is level with the ray, so each box that
    // exists lies across it.
    auto box = [&](const char* name, float z, Transform* parent) {
        Entity& e = world->createEntity(name, parent);
        e.transform().setPosition(vec3(0, 1.6f, z));
        e.addComponent<BoxCollider>().size = vec3(1, 1, 0.2f);
    };
    if (c.shield) box("Shield", 1, &shooter.transform());
    if (c.obstacle) box("Obstacle", 3, nullptr);
    if (c.target) box("Target", 5, nullptr);
    frames(1);

    auto hit = traceShot(*world, vec3(0, 1.6f, 0), vec3(0, 0, 1), 50, LayerMask::everything(), shooter.transform());
    if (!c.struck) {
        // The streamed name is evaluated only when the check fails, so an empty result is not
        // dereferenced.
        EXPECT_FALSE(hit) << hit->transform->entity().name();
        return;
    }
    // Stops here on a miss, because the next line dereferences the result.
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->transform->entity().name(), c.struck);
}

// The fifth row is the strictest: the shield's near face is at 0.9 and the obstacle's at 2.9, so
// the trace must pass one and still stop before the target.
INSTANTIATE_TEST_SUITE_P(Kit, Shots,
                         ::testing::Values(ShotCase{"NothingAlongTheRay", false, false, false, nullptr},
                                           ShotCase{"TheTarget", false, false, true, "Target"},
                                           ShotCase{"ThroughTheShootersOwnPart", true, false, true, "Target"},
                                           ShotCase{"AnObstacleBeforeTheTarget", false, true, true, "Obstacle"},
                                           ShotCase{"OwnPartThenObstacle", true, true, true, "Obstacle"},
                                           ShotCase{"OnlyTheShootersOwnPart", true, false, false, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sk::testing

// NavAgent: placement, paths, movement, avoidance, stopping and freezing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/camera.h"
#include "tests/platform/nav/nav_fixture.h"

namespace sk::testing {
namespace {

// Each test builds a level out of boxes, spawns agents on it, steps whole frames and then checks
// where the agents ended up. The surface goes on after the boxes, so its bake finds them. Waiting
// is done by runUntil, whose result callers compare with the cap: a count that reaches the cap is
// treated as an agent that did not arrive. Tests that loop over cases keep one level for all of
// them, so a case ends by destroying its agents and stepping a frame; otherwise leftovers would
// push the next case's agents about.
class NavAgentTest : public NavTest {
protected:
    // A 20 x 20 floor, optionally with a wall across the middle (x in [-0.5, 0.5], z in
    // [-7, 7]) and a separate island at x = 40.
    void makeLevel(bool wall, bool island = false) {
        Entity& root = level();
        box(root, {0, 0, 0}, {20, 1, 20});
        // The top is at y = 3 and the height is 3, so the wall stands on the floor from y = 0. It
        // ends at z = 7 and z = -7 while the floor runs to 10, which leaves a passage at both
        // ends.
        if (wall) box(root, {0, 3, 0}, {1, 3, 14});
        // Spans x from 35 to 45. The floor ends at x = 10, so 25 m without any mesh lie between
        // them.
        if (island) box(root, {40, 0, 0}, {10, 1, 10});
        root.addComponent<NavMeshSurface>();
    }

    // Steps frames until done() or the cap; returns the frames stepped.
    int runUntil(const std::function<bool()>& done, int cap, const std::function<void()>& eachFrame = {}) {
        int n = 0;
        // The condition is tested before a frame is stepped, so one that already holds returns 0
        // and moves nothing. It is not tested again once the cap is reached.
        while (n < cap && !done()) {
            frames(1);
            ++n;
            // Runs after the step, so it also sees the frame in which the condition becomes true.
            if (eachFrame) eachFrame();
        }
        return n;
    }

    // `count` starts in rows over the floor, 1.9 m apart across and 3 m between rows.
    static std::vector<vec3> spread(int count) {
        std::vector<vec3> at;
        // The remainder picks the column and the integer division the row. For 60 agents the last
        // one, i = 59, stands at x = -8.5 + 9 * 1.9 = 8.6 and z = -8.5 + 5 * 3 = 6.5, still well
        // inside the floor's edge at 10.
        for (int i = 0; i < count; ++i) at.push_back({-8.5f + (i % 10) * 1.9f, 0, -8.5f + (i / 10) * 3.0f});
        return at;
    }

    // Heading in degrees from +z toward +x: facing +z gives 0, facing +x gives 90. It wraps at
    // 180, so differences between two readings only make sense away from there.
    static float yaw(const NavAgent& a) {
        vec3 f = a.transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

TEST_F(NavAgentTest, WalksAroundAWallToItsDestination) {
    makeLevel(true);
    NavAgent& a = agent({-5, 0, 0});
    const vec3 goal{5, 0, 0};

    ASSERT_TRUE(a.setDestination(goal));
    EXPECT_TRUE(a.hasPath());  // the same frame: the soldier picks its run animation from it
    // The straight line is 10 m. Round a wall end it is at least 8.3 + 1 + 8.3 = 17.6 m, so more
    // than 17 shows that the distance follows the path's corners.
    EXPECT_GT(a.remainingDistance(), 17.0f);

    float fastest = 0;
    int frames = runUntil([&] { return !a.hasPath(); }, 600, [&] {
        vec3 p = pos(a);
        EXPECT_NEAR(p.y, 0, 0.15f);
        // Tests the agent's centre against the wall's own footprint, without adding the agent's
        // radius.
        EXPECT_FALSE(std::abs(p.x) < 0.5f && std::abs(p.z) < 7) << "inside the wall at " << p.x << ", " << p.z;
        vec3 v = a.velocity();
        fastest = std::max(fastest, glm::length(vec2(v.x, v.z)));
    });
    EXPECT_LT(frames, 600);
    // 19 m at 3.5 m/s is about 5.4 s, or 326 frames at 60 a second. Arriving in under 300 would
    // mean a shortcut or too high a speed.
    EXPECT_GT(frames, 300);  // ~19 m at 3.5 m/s
    EXPECT_LE(fastest, a.speed + 0.01f);
    EXPECT_LT(distance(pos(a), goal), 0.2f);
    EXPECT_EQ(a.remainingDistance(), 0);

    vec3 arrived = pos(a);
    // The local int named frames hides the fixture's method, hence the explicit this.
    this->frames(60);
    EXPECT_LT(distance(pos(a), arrived), 0.1f);
}

TEST_F(NavAgentTest, PlacementNeedsTheMeshCloseBelow) {
    makeLevel(false);
    struct Case {
        const char* name;
        vec3 at;
        bool on;
    };
    // The case at x = 9.8 is over the floor box but outside the mesh, which stops short of the
    // floor's edge by the agent radius, so placement has to tolerate a small sideways offset too.
    // Height is tolerated by 0.3 m but not by 5 m above or 1.5 m below.
    for (Case c : {Case{"on the floor", {0, 0, 0}, true}, Case{"a little above", {1, 0.3f, 1}, true},
                   Case{"near the edge", {9.8f, 0, 0}, true}, Case{"far above", {0, 5, 0}, false},
                   Case{"outside the floor", {30, 0, 0}, false}, Case{"below the floor", {0, -1.5f, 0}, false}}) {
        // The entity is named after its case because log lines start with the entity's name, which
        // lets the check below find this agent's own line.
        NavAgent& a = agent(c.at, c.name);
        // No frame has been stepped since the component was added, so placement may not wait for
        // the next update.
        EXPECT_EQ(a.isOnNavMesh(), c.on) << c.name;
        if (c.on) {
            EXPECT_LT(std::abs(pos(a).y), 0.15f) << c.name << ": snapped onto the surface";
        } else {
            EXPECT_FALSE(a.setDestination({0, 0, 0})) << c.name;
            EXPECT_TRUE(logs->contains(std::string(c.name) +
                                       ": NavAgent.setDestination on an agent that is not on a nav mesh"));
        }
        world->destroy(a.entity());
        frames(1);
    }
}

TEST_F(NavAgentTest, AnUnreachableDestinationLeadsToItsNearestReachablePointAndNoneAtAllCancelsTheOldOne) {
    makeLevel(false, true);
    struct Case {
        const char* name;
        vec3 target;
        NavPathStatus::Kind kind;
        vec3 end;  // where a partial path brings the agent
    };
    // The island's end point is the floor's rim at x = 10 less the margin the bake leaves there.
    // The roof's is the spot straight below the target.
    const Case cases[] = {
        {"Island", {40, 0, 0}, NavPathStatus::Partial, {9.5f, 0, 0}},    // beyond a gap in the mesh
        {"Roof", {3, 8, 2}, NavPathStatus::Partial, {3, 0, 2}},          // a shot heard from above
        {"Nowhere", {0, 0, 25}, NavPathStatus::NoGoal, {}},              // far off every mesh
    };
    for (const Case& c : cases) {
        NavAgent& a = agent({-5, 0, 0}, c.name);
        // The agent first gets a good path and walks along it for a while. Only then can the case
        // without a goal show that a refused order also drops the path already being followed.
        ASSERT_TRUE(a.setDestination({5, 0, 5}));
        frames(10);
        const NavPathStatus st = a.setDestination(c.target);
        EXPECT_EQ(st.kind, c.kind) << c.name << ": " << st.describe();
        EXPECT_EQ(a.pathStatus().kind, c.kind) << c.name;
        const std::string cannot = std::string(c.name) + ": NavAgent cannot move to";
        if (c.kind == NavPathStatus::Partial) {
            // A partial status converts to true, as the agent does have somewhere to go; having no
            // goal converts to false.
            EXPECT_TRUE(st && a.hasPath()) << c.name;
            EXPECT_LT(runUntil([&] { return !a.hasPath(); }, 600), 600) << c.name;
            // Height is left out, since the mesh may lie slightly above the floor.
            EXPECT_LT(glm::length(vec2(pos(a).x - c.end.x, pos(a).z - c.end.z)), 0.6f) << c.name;
            EXPECT_FALSE(logs->contains(cannot)) << c.name;
        } else {
            EXPECT_FALSE(st) << c.name;
            EXPECT_FALSE(a.hasPath()) << c.name;
            EXPECT_EQ(a.remainingDistance(), 0) << c.name;
            a.setDestination(c.target);  // orders come again and again: one line says why
            EXPECT_EQ(logs->count(cannot + " (0.000000, 0.000000, 25.000000): no goal: no nav mesh near the goal"), 1u)
                << c.name;
        }
        world->destroy(a.entity());
        frames(1);
    }
}

TEST_F(NavAgentTest, HeadOnAgentsPassWithoutOverlapping) {
    // Far from the main camera the avoidance is coarser; the agents pass all the same.
    makeLevel(false);
    for (std::optional<vec3> view : {std::optional<vec3>(), std::optional<vec3>(vec3(0, 2, 3)),
                                     std::optional<vec3>(vec3(0, 2, 300))}) {
        SCOPED_TRACE(view ? "camera at z " + std::to_string(view->z) : std::string("no camera"));
        // Created even when there is no view, so that the cleanup below can destroy the same three
        // entities in every case. Without the tag and the Camera component it is just an empty
        // entity.
        Entity& camera = world->createEntity("Camera");
        if (view) {
            camera.setTag("MainCamera");
            camera.transform().setPosition(*view);
            camera.addComponent<Camera>();
        }
        NavAgent& a = agent({-6, 0, 0}, "A");
        NavAgent& b = agent({6, 0, 0}, "B");
        ASSERT_TRUE(a.setDestination({6, 0, 0}));
        ASSERT_TRUE(b.setDestination({-6, 0, 0}));

        float closest = kInfinity;
        int n = runUntil([&] { return !a.hasPath() && !b.hasPath(); }, 900,
                         [&] { closest = std::min(closest, distance(pos(a), pos(b))); });
        EXPECT_LT(n, 900);
        // The distance is between centres. Rims touch at two radii, so the bound of one radius
        // lets the agents brush past each other but not walk through one another.
        EXPECT_GT(closest, a.radius);
        EXPECT_LT(distance(pos(a), {6, 0, 0}), 0.5f);
        EXPECT_LT(distance(pos(b), {-6, 0, 0}), 0.5f);
        for (Entity* e : {&a.entity(), &b.entity(), &camera}) world->destroy(*e);
        frames(1);
    }
}

TEST_F(NavAgentTest, AgentsNeverStandInsideEachOther) {
    struct Case {
        const char* name;
        std::vector<vec3> starts;
        std::optional<vec3> goal;  // every agent sent there
    };
    // The rim case stands at x = 9.3, close to where the mesh ends, so agents parting there have
    // mesh on one side only and must not shove each other over the edge.
    const Case cases[] = {
        {"spawned on one spot", std::vector<vec3>(5, vec3(2, 0, 2)), std::nullopt},
        {"spawned on one spot at the rim", std::vector<vec3>(3, vec3(9.3f, 0, 0)), std::nullopt},
        {"sent to one point", {{-6, 0, -6}, {6, 0, -6}, {-6, 0, 6}, {6, 0, 6}, {0, 0, -7}, {0, 0, 7}}, vec3(1, 0, 1)},
        // more than a neighbour search holds round any one of them
        {"a crowd of 60 sent to one point", spread(60), vec3(1, 0, 1)},
    };
    makeLevel(false);
    for (const Case& c : cases) {
        std::vector<NavAgent*> crowd;
        for (vec3 at : c.starts) crowd.push_back(&agent(at, c.name));
        if (c.goal) {
            for (NavAgent* a : crowd) ASSERT_TRUE(a->setDestination(*c.goal)) << c.name;
        }
        bool onMesh = true;  // every frame, while they part too
        auto step = [&] {
            frames(1);
            // The small reach of 0.02 makes the query fail as soon as an agent leaves the mesh by
            // more than that. Once onMesh is false it stays false, so one bad frame in the whole
            // run is enough to fail the case.
            for (NavAgent* a : crowd) onMesh = onMesh && nav().samplePosition(pos(*a), 0.02f);
        };
        // Time to settle before gaps are measured: 300 frames, or 5 s, to walk to the goal and
        // pack round it, and 30 frames to part from a shared spot.
        for (int f = 0; f < (c.goal ? 300 : 30); ++f) step();
        float worst = kInfinity;  // the least gap between two agents' rims
        for (int f = 0; f < 60; ++f) {
            step();
            for (std::size_t i = 0; i < crowd.size(); ++i)
                for (std::size_t j = i + 1; j < crowd.size(); ++j) {
                    const vec3 d = pos(*crowd[i]) - pos(*crowd[j]);
                    // Horizontal centre distance less both radii, so a negative value is the depth
                    // of an overlap. With radii of 0.5 and centres 0.98 apart it is -0.02, which
                    // fails the bound of -0.01 below.
                    worst = std::min(worst, glm::length(vec2(d.x, d.z)) - crowd[i]->radius - crowd[j]->radius);
                }
        }
        EXPECT_GT(worst, -0.01f) << c.name;
        EXPECT_TRUE(onMesh) << c.name << ": pushed off the mesh";
        for (NavAgent* a : crowd) {
            EXPECT_TRUE(a->isOnNavMesh()) << c.name;
            world->destroy(a->entity());
        }
        frames(1);
    }
}

TEST_F(NavAgentTest, AgentsWiderThanTheCrowdWasSetUpForKeepApartToo) {
    // The crowd is set up round the one thin agent there is at first; a crowd of wide ones
    // joins later, all on one spot, while the thin one walks on.
    makeLevel(false);
    NavAgent& thin = agent({-8, 0, -8}, "Thin");
    thin.radius = 0.05f;
    // This frame has to run while the thin agent is alone, with its radius already set, or the
    // crowd would not be set up for its size.
    frames(1);
    const vec3 goal{8, 0, 8};
    ASSERT_TRUE(thin.setDestination(goal));
    frames(10);
    std::vector<NavAgent*> wide;
    for (int i = 0; i < 30; ++i) {
        wide.push_back(&agent({5, 0, -5}, "Wide"));
        // Set before the next frame is stepped, so the wide agents take part in their first update
        // at full width.
        wide.back()->radius = 0.5f;
    }
    frames(120);
    float worst = kInfinity;  // the least gap between two wide agents' rims
    for (int f = 0; f < 60; ++f) {
        frames(1);
        for (std::size_t i = 0; i < wide.size(); ++i)
            for (std::size_t j = i + 1; j < wide.size(); ++j) {
                const vec3 d = pos(*wide[i]) - pos(*wide[j]);
                // The 1.0 is two wide radii of 0.5 each.
                worst = std::min(worst, glm::length(vec2(d.x, d.z)) - 1.0f);
            }
    }
    EXPECT_GT(worst, -0.01f);
    // The thin agent has 22.6 m to go, about 390 frames at 3.5 m/s, and has used 190 of them by
    // now. It is therefore under way while the wide ones join and part, and must still arrive.
    EXPECT_LT(runUntil([&] { return !thin.hasPath(); }, 600), 600);
    EXPECT_LT(distance(pos(thin), goal), 0.2f);
}

TEST_F(NavAgentTest, StoppedSlowedOrPausedAgentsHoldStillAndKeepTheirPath) {
    struct Case {
        const char* name;
        std::function<void(NavAgent&, World&)> hold;
        std::function<void(NavAgent&, World&)> release;
    };
    // The three cases hold the agent at different levels: its own flag, its speed, and the clock
    // of the whole world.
    const Case cases[] = {
        {"stopped", [](NavAgent& a, World&) { a.isStopped = true; },
         [](NavAgent& a, World&) { a.isStopped = false; }},
        {"speed 0", [](NavAgent& a, World&) { a.speed = 0; }, [](NavAgent& a, World&) { a.speed = 3.5f; }},
        {"time scale 0", [](NavAgent&, World& w) { w.clock().setTimeScale(0); },
         [](NavAgent&, World& w) { w.clock().setTimeScale(1); }},
    };
    makeLevel(false);
    for (const Case& c : cases) {
        NavAgent& a = agent({-5, 0, 0}, c.name);
        ASSERT_TRUE(a.setDestination({5, 0, 0}));
        frames(30);
        c.hold(a, *world);
        // The count is not checked. With time standing still the velocity may keep its last value,
        // and the wait then simply runs to its cap.
        runUntil([&] { return a.velocity() == vec3(0); }, 60);  // a stopped agent brakes with its acceleration
        vec3 held = pos(a);
        frames(60);
        // Exact equality on purpose: a held agent may not creep even by a rounding error.
        EXPECT_EQ(pos(a), held) << c.name;
        EXPECT_TRUE(a.hasPath()) << c.name;

        // The path was kept, so no new destination is given; the agent has to finish the old order
        // by itself.
        c.release(a, *world);
        EXPECT_LT(runUntil([&] { return !a.hasPath(); }, 600), 600) << c.name;
        EXPECT_LT(distance(pos(a), {5, 0, 0}), 0.2f) << c.name;
        world->destroy(a.entity());
        frames(1);
    }
}

TEST_F(NavAgentTest, BrakesToHaltAtTheStoppingDistance) {
    makeLevel(false);
    struct Case {
        float speed, acceleration, stoppingDistance;
    };
    // Braking from speed v takes v * v / (2 * acceleration). The last case is the hard one: 36 / 8
    // = 4.5 m, so to halt 1 m from the goal the agent must start braking 5.5 m away from it. The
    // 12 m run leaves room for the 4.5 m it needs to reach full speed first.
    for (Case c : {Case{3.5f, 8, 2}, Case{5, 60, 2.5f}, Case{3.5f, 8, 0}, Case{6, 4, 1}}) {
        NavAgent& a = agent({-6, 0, 0});
        a.speed = c.speed;
        a.acceleration = c.acceleration;
        a.stoppingDistance = c.stoppingDistance;
        const vec3 goal{6, 0, 0};
        ASSERT_TRUE(a.setDestination(goal));
        EXPECT_LT(runUntil([&] { return !a.hasPath(); }, 900), 900);
        frames(60);  // whatever speed is left at arrival dies out
        float left = distance(pos(a), goal);
        // For a stopping distance of 2 the agent may come to rest between 1.7 and 2.15 m from the
        // goal: a little overshoot is allowed, and less falling short.
        EXPECT_GT(left, c.stoppingDistance - 0.3f) << c.speed << " " << c.acceleration << " " << c.stoppingDistance;
        EXPECT_LT(left, c.stoppingDistance + 0.15f) << c.speed << " " << c.acceleration << " " << c.stoppingDistance;
        world->destroy(a.entity());
        frames(1);
    }
}

TEST_F(NavAgentTest, TurnsTowardItsMotionAtItsAngularSpeed) {
    makeLevel(false);
    NavAgent& a = agent({-8, 0, 0});  // facing +z, sent along +x
    a.angularSpeed = 90;
    ASSERT_TRUE(a.setDestination({8, 0, 0}));
    float last = yaw(a);
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // 90 degrees a second at 60 frames a second is 1.5 degrees a frame. After these 30 frames
        // that adds up to the 45 checked below.
        EXPECT_LE(yaw(a) - last, 90.0f / 60 + 0.01f);
        last = yaw(a);
    }
    EXPECT_NEAR(last, 45, 3);
    frames(60);
    // The quarter turn is complete after 60 frames in all, and 90 have passed, so this also shows
    // that the turn ends at the direction of motion without overshooting.
    EXPECT_NEAR(yaw(a), 90, 2);
    EXPECT_NEAR(a.transform().up().y, 1, 1e-4f);  // upright: yaw only
}

TEST_F(NavAgentTest, ReenablingWarpingOrMovingByHandPlacesItAgain) {
    makeLevel(true);
    NavAgent& a = agent({-5, 0, 0});
    ASSERT_TRUE(a.setDestination({5, 0, 0}));
    frames(10);

    // Disabled: off the mesh and without a path; enabled again where it now stands.
    a.setEnabled(false);
    EXPECT_FALSE(a.isOnNavMesh());
    EXPECT_FALSE(a.hasPath());
    a.transform().setPosition({-5, 0, 5});
    a.setEnabled(true);
    // Checked without stepping a frame: enabling places the agent at once, at the position it was
    // given while disabled.
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LT(distance(pos(a), {-5, 0, 5}), 0.15f);

    // Warp drops the path; a warp off the mesh changes nothing.
    ASSERT_TRUE(a.setDestination({5, 0, 0}));
    EXPECT_TRUE(a.warp({-3, 0, -3}));
    EXPECT_FALSE(a.hasPath());
    EXPECT_LT(distance(pos(a), {-3, 0, -3}), 0.15f);
    // x = 30 is far beyond the floor, so the warp reports false and the agent keeps the place the
    // earlier warp gave it.
    EXPECT_FALSE(a.warp({30, 0, 0}));
    EXPECT_TRUE(a.isOnNavMesh());
    EXPECT_LT(distance(pos(a), {-3, 0, -3}), 0.15f);

    // Carried by hand mid-walk, it plans again from where it was put.
    a.transform().setPosition({-5, 0, 0});
    ASSERT_TRUE(a.setDestination({5, 0, 0}));
    frames(30);
    a.transform().setPosition({-5, 0, -8});
    frames(1);
    // Unlike a warp, moving the transform by hand keeps the destination, and a single frame is
    // enough for the agent to carry on from its new place.
    EXPECT_TRUE(a.hasPath());
    EXPECT_LT(runUntil([&] { return !a.hasPath(); }, 600), 600);
    EXPECT_LT(distance(pos(a), {5, 0, 0}), 0.2f);
}

} // namespace
} // namespace sk::testing

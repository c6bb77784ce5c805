// The player's orders to allies, the quick-use joke, and the debug shapes.

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/debug_draw.h"
#include "platform/core/world.h"
#include "platform/kit/npc_registry.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/layer_mask.h"
#include "tests/game/npc/npc_level.h"

namespace npctest {
namespace {

using namespace sk;

class Orders : public NpcLevel {
protected:
    // Builds an ally of faction 1 that can be ordered by use, with a differently named clip for
    // each follow and stay reply so that played() can tell them apart. The extra setup runs last,
    // so a test can add to or override what is set here.
    Soldier ally(const std::string& name, vec3 feet, const std::function<void(game::AI&)>& more = {}) {
        return soldier(name, 1, feet, 0, [&](game::AI& ai) {
            ai.followOnUse = true;
            ai.followFx1 = clip("Follow1");
            ai.followFx2 = clip("Follow2");
            ai.stayFx1 = clip("Stay1");
            ai.stayFx2 = clip("Stay2");
            if (more) more(ai);
        });
    }
    // Sums both clips of both replies, so a test need not know which one of a pair was picked.
    std::size_t replies() const { return played("Follow1") + played("Follow2") + played("Stay1") + played("Stay2"); }
};

TEST_F(Orders, UsesWithinHalfASecondToggleOnceAndAStayOrderHoldsWhereTheAllyStands) {
    placePlayer(vec3(0, 0, 10));
    Soldier s = ally("Ally", vec3(0));
    seconds(1.5f);
    s.ai->CommandNPC();
    EXPECT_TRUE(s.ai->followPlayer);
    // 0.2 s falls inside the half-second window, so the next use must leave the order as it is and
    // bring no second reply.
    seconds(0.2f);
    s.ai->CommandNPC();
    EXPECT_TRUE(s.ai->followPlayer) << "the second use only counts toward the joke";
    EXPECT_EQ(replies(), 1u);

    // The ally has to leave its spawn point before it is told to stay. The spot it then holds
    // differs from where it began, which shows that the stay order moves startPosition to where
    // the ally stands.
    ASSERT_TRUE(runUntil([&] { return distance(s.position(), player->transform().position()) < 4; }, 8));
    seconds(0.5f);
    vec3 spot = s.position();
    s.ai->CommandNPC();
    EXPECT_FALSE(s.ai->followPlayer);
    EXPECT_EQ(s.ai->startPosition, spot);
    EXPECT_EQ(replies(), 2u);
    // Puts the player far off on the other side, so an ally that still followed would leave the
    // spot well within the 3 seconds.
    placePlayer(vec3(0, 0, -20));
    seconds(3);
    EXPECT_LT(distance(s.position(), spot), 2.5f) << "stays put when the player walks off";
}

TEST_F(Orders, TheThirtyFourthQuickUseTellsTheJokeAndRepliesWaitTillItIsOver) {
    placePlayer(vec3(0, 0, 10));
    Soldier s = ally("Joker", vec3(0), [&](game::AI& ai) { ai.jokeFx = clip("Joke", 3); });
    seconds(1.5f);
    // At 0.2 s apart every use after the first is a quick one. Each of the 33 raises jokeCount,
    // the first toggle included, so the count reads 33 with no joke told; the 34th plays the clip
    // and sets the count back to 0.
    for (int use = 1; use <= 33; ++use) {
        s.ai->CommandNPC();
        seconds(0.2f);
    }
    EXPECT_EQ(played("Joke"), 0u);
    EXPECT_EQ(s.ai->jokeCount, 33);
    s.ai->CommandNPC();
    EXPECT_EQ(played("Joke"), 1u);
    EXPECT_EQ(s.ai->jokeCount, 0);

    std::size_t before = replies();
    seconds(0.6f);  // a fresh toggle, inside the joke's 3 seconds
    s.ai->CommandNPC();
    EXPECT_EQ(replies(), before);
    seconds(3);
    // This use comes 3.6 s after the joke began (0.6 + 3), past the clip's 3 seconds, so the
    // toggle is answered again.
    s.ai->CommandNPC();
    EXPECT_EQ(replies(), before + 1);
}

TEST_F(Orders, AMoveOrderSendsOnlyFollowingOrMovingAlliesAndOneAnswersInTwoD) {
    placePlayer(vec3(0, 0, -20));
    auto answers = [&](game::AI& ai) {
        ai.moveToFx1 = clip("MoveTo1");
        ai.moveToFx2 = clip("MoveTo2");
    };
    Soldier follower = ally("Follower", vec3(-6, 0, 0), [&](game::AI& ai) {
        answers(ai);
        ai.followPlayer = true;
    });
    Soldier mover = ally("Mover", vec3(-2, 0, 0), answers);
    // Neither following nor under a move order, so the order must pass it by.
    Soldier idle = ally("Idle", vec3(2, 0, 0), answers);
    // followPlayer alone would get it sent, as it does the follower; leadPlayer on top of it keeps
    // it out of the order.
    Soldier leader = ally("Leader", vec3(6, 0, 0), [&](game::AI& ai) {
        answers(ai);
        ai.followPlayer = true;
        ai.leadPlayer = true;
    });
    seconds(1.5f);
    // Ordered to the place where it already stands, the mover counts as a moving ally while
    // staying near its start.
    mover.ai->GoToPosition(mover.position(), true);
    seconds(0.5f);

    const vec3 point(0, 0, 20);
    registry->moveOrder(point);
    // Two allies are sent, yet the sum over both clips is one: a single ally speaks for the group.
    EXPECT_EQ(played("MoveTo1") + played("MoveTo2"), 1u);
    EXPECT_EQ(world->service<AudioSystem>().lastPlayed()->source, "Follower");
    // A spatial blend of 0 plays the reply flat, so the player hears it at the same loudness
    // however far off the ally is.
    EXPECT_EQ(follower.ai->vocalFx->spatialBlend(), 0);
    seconds(1);
    EXPECT_EQ(follower.animState(), 2) << "runs to the point";
    seconds(8);
    EXPECT_LT(distance(follower.position(), point), 2.5f);
    EXPECT_LT(distance(mover.position(), point), 2.5f);
    EXPECT_LT(distance(idle.position(), vec3(2, 0, 0)), 0.5f);
    // The leader starts about 20.9 from the point (6 across, 20 ahead), so a distance still above
    // 20 means it made no real headway toward it.
    EXPECT_GT(distance(leader.position(), point), 20) << "the leader keeps following the player";
}

TEST_F(Orders, AUseMidShotTogglesTheOrderButLeavesTheAllyFacingItsFight) {
    for (bool midShot : {true, false}) {
        SCOPED_TRACE(midShot ? "mid-shot" : "idle");
        freshLevel();
        // Seen from the ally, which faces along z, the player stands about 69 degrees to the side
        // (8 across, 3 ahead). A turn toward him is therefore easy to tell from no turn at all.
        placePlayer(vec3(8, 0, 3));
        Soldier s = ally("Ally", vec3(0));
        if (midShot) {
            // On the ally's own z line, so its attack turns end at once and never cover the shot.
            soldier("Enemy", 2, vec3(0, 0, 10), 180);
            // Waits for a running shot cycle with no turn in progress, so that a turn seen after
            // the use could come only from the use itself.
            ASSERT_TRUE(runUntil([&] { return !s.ai->attackFinished && !s.ai->turning; }, 5));
        } else {
            seconds(1.5f);
        }
        const float yawBefore = quatToEuler(s.entity->transform().rotation()).y;
        s.ai->CommandNPC();
        EXPECT_TRUE(s.ai->followPlayer);
        // The use starts a turn toward the player only when no shot is running, while followPlayer
        // changes in both cases.
        EXPECT_EQ(s.ai->turning, !midShot);
        seconds(0.5f);
        float turned = std::abs(quatToEuler(s.entity->transform().rotation()).y - yawBefore);
        if (midShot) EXPECT_LT(turned, 0.5f);
        else EXPECT_GT(turned, 30) << "toward the player";
    }
}

// Stands in for the real drawing and keeps each shape in call order, so a test can check colours,
// counts and places afterwards.
class RecordingDraw : public DebugDraw {
public:
    struct Shape {
        bool sphere;
        vec3 a, b;
        Color color;
    };
    std::vector<Shape> shapes;
    void line(vec3 from, vec3 to, Color color) override { shapes.push_back({false, from, to, color}); }
    // The centre fills both points, so at() can read point a for either kind of shape. The radius
    // is dropped and no check here covers it.
    void sphere(vec3 centre, float, Color color) override { shapes.push_back({true, centre, centre, color}); }
    std::size_t count(bool sphere, Color color) const {
        return static_cast<std::size_t>(
            std::count_if(shapes.begin(), shapes.end(), [&](const Shape& s) { return s.sphere == sphere && s.color == color; }));
    }
    // Centres of the spheres of a colour, or starts of every line, in drawing order.
    std::vector<vec3> at(bool sphere, std::optional<Color> color = {}) const {
        std::vector<vec3> out;
        for (const Shape& s : shapes)
            if (s.sphere == sphere && (!color || s.color == *color)) out.push_back(s.a);
        return out;
    }
};

void expectAt(const std::vector<vec3>& got, const std::vector<vec3>& want, const char* what) {
    // A failed ASSERT leaves this helper only, which keeps the loop from reading past the shorter
    // list; the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LT(distance(got[i], want[i]), 1e-4f) << what << " " << i << ": (" << got[i].x << ", " << got[i].y << ", "
                                                    << got[i].z << ")";
}

TEST_F(Orders, DebugShapesAreDrawnOnlyWhenAskedAtTheSoldiersPoseAndColourTheLineOfSight) {
    placePlayer(vec3(0, 0, 10));
    player->setLayer(kIgnoreRaycastLayer);  // the line test runs to a point inside the player
    Soldier s = soldier("Sentry", 2, vec3(0), 0);
    // The target must have been seen first, since the aim point checked below is
    // lastVisibleTargetPosition.
    ASSERT_TRUE(runUntil([&] { return s.ai->targetVisible; }, 3));
    RecordingDraw off;
    s.ai->onDrawDebug(off);
    EXPECT_TRUE(off.shapes.empty());

    s.ai->drawDebugGizmos = true;
    // Turned and leaning sideways, so its own up, forward and left all differ from the world's.
    s.entity->transform().setRotation(eulerToQuat({0, 30, 20}));
    RecordingDraw clear;
    s.ai->onDrawDebug(clear);
    EXPECT_EQ(clear.count(true, Color::yellow()), 1u);
    EXPECT_EQ(clear.count(true, Color::red()), 1u);
    EXPECT_EQ(clear.count(true, Color::green()), 2u) << "the aim point in the clear, and the point ahead";
    EXPECT_EQ(clear.count(false, Color::green()), 1u);
    EXPECT_EQ(clear.count(false, Color::yellow()), 1u) << "the line to the target";
    EXPECT_EQ(clear.count(true, Color::blue()), 2u);

    const vec3 pos = s.position();
    const float h = s.ai->eyeHeight;
    // E, the eye point along the soldier's own up axis, which leans with the body. The red sphere
    // is instead raised by the same height along the world's up.
    const vec3 e = pos + s.entity->transform().up() * h;
    const float yaw = glm::radians(30.0f);
    // For a yaw of 30 degrees, ahead is (0.5, 0, 0.87) and left is (-0.87, 0, 0.5). Neither has a
    // y part, so the points ahead and to the sides are expected level with E although the body
    // leans.
    const vec3 ahead(std::sin(yaw), 0, std::cos(yaw));
    const vec3 left(-std::cos(yaw), 0, std::sin(yaw));
    const float r = s.nav->radius;
    // A lean of 20 degrees parts the two points by about 0.35 of the eye height, so a shape drawn
    // from the wrong one misses by far more than the 1e-4 that expectAt allows.
    ASSERT_GT(distance(e, pos + kUp * h), 0.1f) << "the lean sets the two eye points apart";
    // expectAt compares by index, so each list below is in the order in which the shapes are
    // drawn.
    expectAt(clear.at(true, Color::yellow()), {pos}, "yellow: the position");
    expectAt(clear.at(true, Color::red()), {pos + kUp * h}, "red: raised along world up");
    expectAt(clear.at(true, Color::green()), {s.ai->lastVisibleTargetPosition, e + ahead * 0.6f}, "green: aim point, ahead of E");
    expectAt(clear.at(true, Color::blue()), {e + left * r, e - left * r}, "blue: E to the left and right");
    expectAt(clear.at(false), {e, e}, "lines leave E");

    wall(vec3(0, 1.5f, 5), vec3(6, 3, 0.4f));
    RecordingDraw blocked;
    s.ai->onDrawDebug(blocked);
    EXPECT_EQ(blocked.count(false, Color::red()), 1u);
    // The raised position is red as before, and the aim point, green in the clear, has now turned
    // red as well.
    EXPECT_EQ(blocked.count(true, Color::red()), 2u);
}

}  // namespace
}  // namespace npctest

// Map pictures: the PNG bytes, and what a level's picture shows where.

#include <gtest/gtest.h>


#include "app/autopilot/autopilot.h"
#include "app/map/map_picture.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/progress/statics.h"
#include "platform/core/scene.h"
#include "tests/app/autopilot/game_fixture.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace autotest;
using sk::Color;
using sk::vec3;

class MapPicture : public sk::testing::WorldTest {
protected:
    MapPicture() { game::resetStatics(); }
    ~MapPicture() override { game::resetStatics(); }

    // Level 1 of the fixture entered directly, as `skirmish map` enters it.
    void enterLevel(const GameLayout& layout) {
        setUpGame(*world, layout);
        world->prefs().setInt("Level_No", 1);
        ASSERT_TRUE(world->scenes().loadNow(game::kGameplayScene));
        seconds(0.3f);
    }
    static Color pixel(const sk::app::Canvas& c, vec3 at) {
        sk::vec2 p = c.toPixel(at);
        return c.at(int(p.x), int(p.y));
    }
    static bool near(Color a, Color b) {
        return std::abs(a.r - b.r) < 0.03f && std::abs(a.g - b.g) < 0.03f && std::abs(a.b - b.b) < 0.03f;
    }
};

TEST_F(MapPicture, ShowsNavMeshWallsCoverStartPickupsAndSoldiersWhereTheyAre) {
    GameLayout layout;
    LevelLayout& l = layout.levels[1];
    l.start = {-10, 0, -10};
    l.enemies = {{10, 0, 12}};
    l.walls = {{{0, 1.5f, 0}, {8, 3, 1}}, {{-12, 0.5f, 8}, {2, 1, 2}}};
    l.pickups = {{"Cash", {12, 0, -12}}, {"Health", {-14, 0, 12}}, {"AmmoCheck", {14, 0, 0}}};
    enterLevel(layout);

    auto canvas = sk::app::drawMap(*world);
    ASSERT_TRUE(canvas) << canvas.error();
    EXPECT_EQ(std::max(canvas->width(), canvas->mapHeight()), 1200);
    struct Spot {
        const char* what;
        vec3 at;
        Color color;
    };
    // The nav mesh is filled and its triangle edges drawn over the fill, so its spot is found
    // anywhere in a few pixels around the point; the other marks are checked where they are.
    auto fillNear = [&](vec3 at, Color want) {
        sk::vec2 p = canvas->toPixel(at);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (near(canvas->at(int(p.x) + dx, int(p.y) + dy), want)) return true;
        return false;
    };
    EXPECT_TRUE(fillNear({5, 0, -6}, {0.16f, 0.34f, 0.38f})) << "nav mesh";
    for (const Spot& s : {Spot{"wall", {2, 0, 0}, {0.74f, 0.74f, 0.76f}},
                          Spot{"cover", {-12, 0, 8}, {0.62f, 0.52f, 0.36f}},
                          Spot{"start", {-10, 0, -10}, {0.2f, 0.9f, 0.3f}},
                          Spot{"cash", {12, 0.5f, -12}, {1.0f, 0.8f, 0.1f}},
                          Spot{"health", {-14, 0.5f, 12}, {0.95f, 0.15f, 0.15f}},
                          Spot{"ammunition", {14, 0.5f, 0}, {1.0f, 0.55f, 0.1f}},
                          Spot{"hostile soldier", {10, 0, 12}, {0.92f, 0.22f, 0.22f}}}) {
        Color c = pixel(*canvas, s.at);
        EXPECT_TRUE(near(c, s.color)) << s.what << ": " << c.r << " " << c.g << " " << c.b;
    }
}

// Below the map, a legend shows a swatch of each colour beside its name, under the title.
TEST_F(MapPicture, DrawsALegendOfItsColoursBelowTheMap) {
    GameLayout layout;
    layout.levels[1].enemies = {{10, 0, 12}};
    enterLevel(layout);
    sk::app::MapExtras extras;
    extras.title = "level 1 at 15 s";
    for (bool player : {false, true}) {
        SCOPED_TRACE(player ? "with the player" : "still");
        extras.showPlayer = player;
        auto canvas = sk::app::drawMap(*world, extras);
        ASSERT_TRUE(canvas) << canvas.error();
        ASSERT_GT(canvas->height(), canvas->mapHeight() + 40);
        auto inBand = [&](Color want) {
            for (int y = canvas->mapHeight(); y < canvas->height(); ++y)
                for (int x = 0; x < canvas->width(); ++x)
                    if (near(canvas->at(x, y), want)) return true;
            return false;
        };
        const Color swatches[] = {{0.16f, 0.34f, 0.38f}, {0.62f, 0.52f, 0.36f}, {0.74f, 0.74f, 0.76f},
                                  {0.2f, 0.9f, 0.3f},    {1.0f, 0.8f, 0.1f},    {0.95f, 0.15f, 0.15f},
                                  {1.0f, 0.55f, 0.1f},   {0.92f, 0.22f, 0.22f}, {0.3f, 0.6f, 1.0f}};
        for (const Color& c : swatches) EXPECT_TRUE(inBand(c)) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(inBand({1, 0.35f, 1}), player) << "the player's shots have a key only when the player is drawn";
        EXPECT_TRUE(inBand({1, 1, 1})) << "the title";
    }
}

TEST_F(MapPicture, AfterPlayShowsThePlayerAndTheLastSecondsShotsOfBothSides) {
    GameLayout layout;
    layout.levels[1].enemies = {{0, 0, 18}};
    layout.levels[1].enemyDamage = 0.1f;  // it shoots back, but this picture wants the player alive
    layout.levels[1].enemyHitPoints = 2000;  // and it lasts long enough to
    setUpGame(*world, layout);
    world->prefs().setInt("Level_No", 1);
    ASSERT_TRUE(world->scenes().loadNow(game::kGameplayScene));

    sk::app::AutopilotPlan plan;
    plan.pressAtEnd = false;
    sk::app::Autopilot pilot(plan);
    sk::app::ShotLog shots;
    bool playerShot = false, soldierShot = false;
    for (int i = 0; i < 60 * 20 && !pilot.finished(); ++i) {
        pilot.frame(*world);
        frames(1);
        shots.observe(*world);
        for (const auto& s : shots.since(world->clock().time())) (s.byPlayer ? playerShot : soldierShot) = true;
        if (playerShot && soldierShot) break;
    }
    ASSERT_TRUE(playerShot);
    ASSERT_TRUE(soldierShot);
    // the player's last shot ends on the soldier it was fired at
    sk::Entity* soldier = world->findWithTag("Finish");
    ASSERT_NE(soldier, nullptr);
    const sk::app::Shot* last = nullptr;
    for (const auto& shot : shots.all())
        if (shot.byPlayer) last = &shot;
    vec3 gap = last->to - soldier->transform().position();
    EXPECT_LT(glm::length(vec3(gap.x, 0, gap.z)), 1.0f);

    sk::app::MapExtras extras;
    extras.showPlayer = true;
    extras.shots = shots.since(world->clock().time() - 1.0f);
    auto canvas = sk::app::drawMap(*world, extras);
    ASSERT_TRUE(canvas) << canvas.error();
    vec3 player = world->findWithTag("Player")->transform().position();
    EXPECT_TRUE(near(pixel(*canvas, player), {1, 1, 1}));
    vec3 halfway = (last->from + last->to) * 0.5f;
    // both shot colours are full red; the ground under them is dark teal
    EXPECT_GT(pixel(*canvas, halfway).r, 0.6f) << "the shot's line crosses the ground between them";
}

}  // namespace

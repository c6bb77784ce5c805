// The bake and the queries on plain triangle lists.

#include <gtest/gtest.h>

#include <sched.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/nav/nav_mesh.h"

namespace sk {
namespace {

// The bake and its queries are tested here directly, with no world, entity or agent involved. Soup
// collects vertices and triangle indices, bake turns them into a mesh, and the tests then measure
// its triangles, ask it for nearest points and paths, or compare two bakes. Input that must be
// refused goes to NavMesh::build itself, because the bake helper counts a refusal as a test
// failure.
float horizontalLength(vec3 v) { return glm::length(vec2(v.x, v.z)); }

struct Soup {
    std::vector<vec3> verts;
    std::vector<int> tris;

    // A horizontal quad facing up, from (x0, y, z0) to (x1, y, z1).
    Soup& quad(float x0, float z0, float x1, float z1, float y = 0) {
        // Indices count from the start of the whole list, so each quad adds the number of vertices
        // already there. A second quad starts at 4 and gets the triangles 4 5 6 and 4 6 7.
        int b = static_cast<int>(verts.size());
        // With x0 < x1 and z0 < z1 this order makes the normals point up. Swapping the two ends of
        // just one axis would turn the quad to face down.
        verts.insert(verts.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        return *this;
    }
};

// Returns null after recording a failure that does not stop the test, so callers assert the result
// before using it.
std::unique_ptr<NavMesh> bake(const Soup& s, NavBuildSettings settings = {}) {
    auto r = NavMesh::build(s.verts, s.tris, settings);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? std::move(*r) : nullptr;
}

TEST(NavMeshTest, FloorBakesToItsAreaLessTheAgentRadiusAtFloorHeight) {
    auto mesh = bake(Soup().quad(-10, -10, 10, 10));
    ASSERT_TRUE(mesh);
    EXPECT_GT(mesh->polygonCount(), 0);
    float area = 0;
    float highest = -kInfinity, lowest = kInfinity;
    mesh->forEachTriangle([&](vec3 a, vec3 b, vec3 c) {
        // Half the length of the cross product is a triangle's area. The triangles do not overlap,
        // so their sum is the area of the mesh.
        area += 0.5f * glm::length(glm::cross(b - a, c - a));
        for (vec3 v : {a, b, c}) highest = std::max(highest, v.y), lowest = std::min(lowest, v.y);
    });
    // Eroded by the radius on every side, and by up to one more cell at the floor's drop-off.
    EXPECT_GE(area, 18.4f * 18.4f);
    // In lengths, the 20 m floor must keep a side between 18.4 and 19.05 m, so each edge loses
    // between 0.475 and 0.8 m.
    EXPECT_LE(area, 19.05f * 19.05f);
    EXPECT_GE(lowest, -0.01f);
    // Heights come in steps of the cell height, so the mesh may lie up to one step above the
    // floor.
    EXPECT_LE(highest, NavBuildSettings{}.cellHeight + 0.01f);
}

TEST(NavMeshTest, NearestFindsOnlyMeshInsideTheBox) {
    auto mesh = bake(Soup().quad(-10, -10, 10, 10));
    ASSERT_TRUE(mesh);
    struct Case {
        vec3 at;
        bool found;
    };
    // The box reaches 0.5 m each way: 0.4 m above the floor is found, 5 m above it or 5 m beyond
    // its edge is not.
    for (Case c : {Case{{0, 0, 0}, true}, Case{{3, 0.4f, -2}, true}, Case{{0, 5, 0}, false}, Case{{15, 0, 0}, false}}) {
        auto loc = mesh->nearest(c.at, {0.5f, 0.5f, 0.5f});
        EXPECT_EQ(loc.has_value(), c.found) << c.at.x << " " << c.at.y << " " << c.at.z;
        if (loc) {
            // Over the mesh, the nearest point differs from the query in height only.
            EXPECT_NEAR(horizontalLength(loc->position - c.at), 0, 1e-3f);
        }
    }
}

TEST(NavMeshTest, PathOnOpenFloorIsStraightAndAnUnreachableGoalGivesThePartialPathToItsNearestPoint) {
    auto mesh = bake(Soup().quad(-10, -10, 10, 10).quad(20, -10, 30, 10));
    ASSERT_TRUE(mesh);
    const vec3 ext{1, 1, 1};

    auto straight = mesh->findPath({-5, 0, -5}, {5, 0, 5}, ext);
    ASSERT_TRUE(straight.status.complete()) << straight.status.describe();
    // Start and end only: crossing from one polygon to the next must not add corners to a straight
    // path.
    ASSERT_EQ(straight.corners.size(), 2u);
    EXPECT_NEAR(glm::distance(straight.corners.front(), vec3(-5, 0, -5)), 0, 0.15f);
    EXPECT_NEAR(glm::distance(straight.corners.back(), vec3(5, 0, 5)), 0, 0.15f);

    struct Case {
        const char* name;
        vec3 from, to;
        NavPathStatus::Kind kind;
        bool offMesh;
        vec3 end;  // where the path ends, when there is one
        const char* says;
    };
    // Start and goal are treated differently. A goal 8 m above the floor, outside the 1 m search
    // box, still gives a partial path to the floor below it, while a start at that height is
    // refused. Only a goal as far off as 50 m beyond the floor's edge gives no path at all.
    const Case cases[] = {
        {"the other island", {0, 0, 0}, {25, 0, 0}, NavPathStatus::Partial, false, {9.25f, 0, 0},
         "partial: the goal cannot be reached (Detour: partial result)"},
        {"a roof above the floor", {0, 0, 0}, {3, 8, 0}, NavPathStatus::Partial, true, {3, 0, 0},
         "partial: the goal is off the nav mesh"},
        {"far off every mesh", {0, 0, 0}, {0, 0, 60}, NavPathStatus::NoGoal, false, {}, "no goal: no nav mesh near the goal"},
        {"a start off the mesh", {0, 8, 0}, {5, 0, 5}, NavPathStatus::NoStart, false, {}, "no start: no nav mesh near the start"},
    };
    // Starts with a stray point in it and is reused by all cases, so a failed query passes only if
    // it empties the vector.
    std::vector<vec3> corners{{1, 2, 3}};
    for (const Case& c : cases) {
        NavPathStatus st = mesh->findPath(c.from, c.to, ext, corners);
        EXPECT_EQ(st.kind, c.kind) << c.name << ": " << st.describe();
        EXPECT_EQ(st.goalOffMesh, c.offMesh) << c.name;
        EXPECT_FALSE(st.complete()) << c.name;
        EXPECT_NE(st.describe().find(c.says), std::string::npos) << c.name << ": " << st.describe();
        if (c.kind == NavPathStatus::Partial) {
            ASSERT_TRUE(st) << c.name;
            ASSERT_GE(corners.size(), 2u) << c.name;
            EXPECT_LT(horizontalLength(corners.back() - c.end), 0.5f) << c.name;
        } else {
            EXPECT_FALSE(st) << c.name;
            EXPECT_TRUE(corners.empty()) << c.name;
        }
    }
}

// What the mesh looks like: every detail triangle, rounded to the centimetre.
std::vector<std::array<int, 9>> triangles(const NavMesh& mesh) {
    std::vector<std::array<int, 9>> out;
    mesh.forEachTriangle([&](vec3 a, vec3 b, vec3 c) {
        std::array<int, 9> t{};
        int k = 0;
        for (vec3 v : {a, b, c})
            for (int i = 0; i < 3; ++i) t[static_cast<std::size_t>(k++)] = static_cast<int>(std::lround(v[i] * 100));
        out.push_back(t);
    });
    return out;
}

TEST(NavMeshTest, ALevelWiderThanATileBakesInTilesThatJoin) {
    // 100 m at 0.25 m cells: 400 cells a side, baked as several tiles. A wall splits the
    // floor but for a gap at one end.
    Soup level = Soup().quad(-50, -50, 50, 50);
    // The floor quad comes first, so the wall's vertices start at 4 and its triangles below are
    // shifted by that much.
    const int b = static_cast<int>(level.verts.size());
    level.verts.insert(level.verts.end(), {{-50, 0, -0.5f}, {-50, 3, -0.5f}, {40, 3, -0.5f}, {40, 0, -0.5f},
                                           {-50, 0, 0.5f}, {-50, 3, 0.5f}, {40, 3, 0.5f}, {40, 0, 0.5f}});
    // Both long sides and the top. The wall ends at x = 40 and the floor at x = 50, which makes
    // the gap.
    for (int f : {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 1, 5, 6, 1, 6, 2}) level.tris.push_back(b + f);
    auto mesh = bake(level);
    ASSERT_TRUE(mesh);
    int tiles = 0;
    const dtNavMesh& detour = mesh->detour();
    // The maximum counts slots, not tiles; a slot in use is told by its header.
    for (int i = 0; i < detour.getMaxTiles(); ++i)
        if (const dtMeshTile* t = detour.getTile(i); t && t->header) ++tiles;
    EXPECT_GT(tiles, 1);

    const vec3 ext{1, 1, 1};
    auto lengthOf = [](const std::vector<vec3>& path) {
        float l = 0;
        for (std::size_t i = 1; i < path.size(); ++i) l += glm::distance(path[i - 1], path[i]);
        return l;
    };
    // across the seams in a straight line (through a corner where four tiles meet)
    auto diagonal = mesh->findPath({-45, 0, -45}, {-5, 0, -5}, ext);
    ASSERT_TRUE(diagonal.status.complete());
    // The straight line is 56.6 m. Joining tiles badly would show as a detour longer than the 5 cm
    // allowed.
    EXPECT_NEAR(lengthOf(diagonal.corners), glm::distance(vec3(-45, 0, -45), vec3(-5, 0, -5)), 0.05f);
    // around the wall, through the gap
    auto around = mesh->findPath({-40, 0, -10}, {-40, 0, 10}, ext);
    ASSERT_TRUE(around.status.complete());
    // From x = -40 the wall's end at x = 40 is 80 m away, and the path has to go there and come
    // back.
    EXPECT_GT(lengthOf(around.corners), 2 * 80.0f);
    for (vec3 corner : around.corners)
        if (std::abs(corner.z) < 0.5f) {
            EXPECT_GT(corner.x, 40) << "crosses the wall at x " << corner.x;
        }

    // Tiles come back in their own order whichever thread baked them: one core bakes the
    // same mesh.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    // Takes the first core this process may run on; core 0 need not be among them.
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    // Applies to the calling thread, and threads started from here on inherit it.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    auto alone = bake(level);
    // Restored before the assertion, which would leave the test on failure and keep later tests on
    // one core.
    sched_setaffinity(0, sizeof all, &all);
    ASSERT_TRUE(alone);
    EXPECT_EQ(triangles(*alone), triangles(*mesh));
}

TEST(NavMeshTest, BadInputIsRefusedWithAReason) {
    Soup floor = Soup().quad(-10, -10, 10, 10);
    Soup wall;  // a vertical face only, flat along z: nothing to walk on
    wall.verts = {{-5, 0, 0}, {-5, 3, 0}, {5, 3, 0}, {5, 0, 0}};
    wall.tris = {0, 1, 2, 0, 2, 3};
    Soup thickWall = wall;  // a vertical face with depth: still nothing to walk on
    // The new vertex belongs to no triangle. It only stretches the extent of the vertex list along
    // z from 0 to 4 m, where the first wall has none.
    thickWall.verts.push_back({0, 0, 4});
    Soup specks;  // upward faces too small for the agent
    specks.quad(0, 0, 0.3f, 0.3f).quad(5, 5, 5.4f, 5.4f);
    Soup notFinite = floor;
    notFinite.verts[1].y = std::nanf("");
    Soup badIndex = floor;
    // The floor has vertices 0 to 3 only.
    badIndex.tris.back() = 9;
    NavBuildSettings zeroCell;
    zeroCell.cellSize = 0;
    NavBuildSettings steep;
    steep.agentMaxSlope = 90;
    Soup continent = Soup().quad(-2500, -2500, 2500, 2500);  // 20,000 cells a side
    // At 0.25 m a cell this is about 4e30 cells a side, far beyond what an int can hold, so the
    // refusal must come before such a count is turned into an integer.
    Soup farAway = Soup().quad(-10, -10, 10, 10).quad(1e30f, 0, 1e30f + 1e25f, 1e25f);  // past any cell count

    struct Case {
        const char* name;
        Soup soup;
        NavBuildSettings settings;
        const char* says;
    };
    for (const Case& c : {Case{"empty", Soup{}, {}, "no triangles"}, Case{"bad index", badIndex, {}, "names no vertex"},
                          Case{"zero cell", floor, zeroCell, "cell size"}, Case{"slope 90", floor, steep, "slope"},
                          Case{"wall only", wall, {}, "nothing walkable"},
                          Case{"thick wall", thickWall, {}, "nothing walkable"},
                          Case{"specks", specks, {}, "nothing walkable"},
                          Case{"not finite", notFinite, {}, "not a finite point"},
                          Case{"too many tiles", continent, {}, "raise the cell size"},
                          Case{"too far apart", farAway, {}, "raise the cell size"}}) {
        auto r = NavMesh::build(c.soup.verts, c.soup.tris, c.settings);
        ASSERT_FALSE(r.ok()) << c.name;
        // Only a telling part of the message is compared, so its other wording can change freely.
        EXPECT_NE(r.error().find(c.says), std::string::npos) << c.name << ": " << r.error();
    }
}

} // namespace
} // namespace sk

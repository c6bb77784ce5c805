// Baked nav meshes on disk: what loads, what is refused and why, and the nav system
// falling back to a bake, with a log line, whenever the file will not do.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/scene_file.h"
#include "platform/nav/nav_mesh_file.h"
#include "tests/platform/nav/nav_fixture.h"

namespace sk::testing {
namespace {

// The baked file is tested twice over: first as bytes in memory, written, read back and damaged in
// several ways, then as a file in a temporary content folder that the nav system looks up while a
// level loads. A file is tied to its level by a hash of the bake's inputs, so floorMesh hands back
// that hash along with the mesh, computed from the very lists and settings it builds from. It
// returns null when the build fails. In the second part a refused file must never cost the level
// its mesh; it only costs a bake and a log line.
std::unique_ptr<NavMesh> floorMesh(std::uint64_t& hash) {
    // a floor with a wall across most of it, so paths have corners
    std::vector<vec3> verts{{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10},
                            {-0.5f, 0, -10}, {-0.5f, 3, -10}, {0.5f, 3, -10}, {0.5f, 0, -10},
                            {-0.5f, 0, 6}, {-0.5f, 3, 6}, {0.5f, 3, 6}, {0.5f, 0, 6}};
    // Two triangles each for the floor, the wall's two long sides and its top; the wall's ends
    // stay open. The wall runs from z = -10 to z = 6, which leaves a 4 m gap before the floor's
    // edge.
    std::vector<int> tris{0, 1, 2, 0, 2, 3, 4, 5, 9, 4, 9, 8, 7, 11, 10, 7, 10, 6, 5, 6, 10, 5, 10, 9};
    hash = navInputHash(verts, tris, {});
    auto built = NavMesh::build(verts, tris, {});
    EXPECT_TRUE(built) << built.error();
    return built ? std::move(*built) : nullptr;
}

TEST(NavMeshFileTest, AWrittenMeshReadsBackAsTheSameMeshAndAnythingElseIsRefusedWithItsReason) {
    std::uint64_t hash = 0;
    auto mesh = floorMesh(hash);
    ASSERT_TRUE(mesh);
    const std::vector<unsigned char> file = writeNavMeshFile(*mesh, hash);

    auto back = readNavMeshFile(file, hash, {});
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ((*back)->polygonCount(), mesh->polygonCount());
    const NavPath a = mesh->findPath({-5, 0, 0}, {5, 0, 0}, vec3(1));
    const NavPath b = (*back)->findPath({-5, 0, 0}, {5, 0, 0}, vec3(1));
    ASSERT_TRUE(a.status.complete() && b.status.complete());
    // A straight path has just two corners and would make the comparison below nearly empty.
    EXPECT_GT(a.corners.size(), 2u);  // round the wall
    ASSERT_EQ(a.corners.size(), b.corners.size());
    // Compared for exact equality: the file has to keep the mesh's data bit for bit, not merely
    // closely.
    for (std::size_t i = 0; i < a.corners.size(); ++i) EXPECT_EQ(a.corners[i], b.corners[i]) << i;

    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> spoil;
        std::uint64_t hash;
        const char* reason;
    };
    // The reason has to name the actual cause. A file cut in half is reported as cut short and one
    // with a byte too many as having extra bytes, not as a checksum mismatch. For other inputs the
    // bytes stay intact and only the expected hash differs.
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }, hash, "not a nav mesh file"},
        {"other inputs", [](auto&) {}, hash + 1, "stale: baked from other inputs"},
        {"another format", [](auto& f) { f[8] ^= 0x7f; }, hash, "stale: written in another format"},
        {"cut short", [](auto& f) { f.resize(f.size() / 2); }, hash, "corrupt: cut short"},
        {"a byte flipped in a tile", [](auto& f) { f[f.size() / 2] ^= 0x10; }, hash,
         "corrupt: the checksum does not match"},
        {"bytes after the end", [](auto& f) { f.push_back(0); }, hash, "corrupt: bytes after the end"},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so the damage does not add up.
        std::vector<unsigned char> spoilt = file;
        c.spoil(spoilt);
        auto read = readNavMeshFile(spoilt, c.hash, {});
        ASSERT_FALSE(read) << c.name;
        EXPECT_EQ(read.error(), c.reason) << c.name;
    }
}

class NavBakedFileTest : public NavTest {
protected:
    NavBakedFileTest() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::filesystem::temp_directory_path() / ("skirmish-navmesh-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        // Has to come before the first load, since this is the folder the nav system then reads
        // from and saves to.
        world->service<Content>().setRoot(dir);
    }
    ~NavBakedFileTest() override { std::filesystem::remove_all(dir); }

    // The floor level's mesh as a level load gets it, in a world of its own each time.
    void load() {
        // Drops the lines of earlier loads, so that a check for "baking it" sees this load only.
        logs->clear();
        Entity* root = nullptr;
        NavMeshSurface& s = floorLevel(root);
        ASSERT_NE(nav().meshOf(s), nullptr);
        surface = &s;
    }

    std::filesystem::path dir;
    NavMeshSurface* surface = nullptr;
};

TEST_F(NavBakedFileTest, AMissingStaleOrCorruptFileIsLoggedAndBakedAroundAndAGoodOneIsLoaded) {
    load();
    const std::string file = nav().bakedFileOf(*surface);
    ASSERT_FALSE(file.empty());
    // The folder is new, so the first load cannot find a file and must bake. That bake is what
    // saveBaked then writes out for the cases below.
    EXPECT_TRUE(logs->contains("Level: no baked nav mesh for its inputs (" + file + "); baking it"));
    ASSERT_TRUE(nav().saveBaked(*surface));
    const std::filesystem::path path = dir / file;
    ASSERT_TRUE(std::filesystem::exists(path));

    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* says;  // empty: loaded, nothing said
    };
    // Read once, before any case touches the file, so that every case can start from the same
    // bytes.
    const std::vector<unsigned char> good = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    auto write = [&](std::vector<unsigned char> bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const Case cases[] = {
        {"as saved", [] {}, ""},
        {"corrupt", [&] { write(std::vector<unsigned char>(good.begin(), good.begin() + 100)); },
         ": baked nav mesh %s is corrupt: cut short; baking it"},
        {"stale", [&] {
             auto other = good;
             // Changes one bit of the stored hash and nothing else, so the file looks like a sound
             // one from a different level.
             other[20] ^= 1;  // the input hash
             write(other);
         }, ": baked nav mesh %s is stale: baked from other inputs; baking it"},
        {"missing", [&] { std::filesystem::remove(path); }, ": no baked nav mesh for its inputs (%s); baking it"},
    };
    for (const Case& c : cases) {
        write(good);
        c.spoil();
        // The old level goes before the file is loaded again, so the next load starts from a new
        // surface and not from the mesh already in memory.
        world->destroy(surface->entity());
        frames(1);
        load();
        std::string said = c.says;
        // The file name is only known at run time, so the table holds a placeholder. A case
        // without text has none and stays empty.
        if (auto at = said.find("%s"); at != std::string::npos) said.replace(at, 2, file);
        if (said.empty()) {
            EXPECT_FALSE(logs->contains("baking it")) << c.name;
        } else {
            EXPECT_TRUE(logs->contains("Level" + said)) << c.name;
        }
        // whichever way it came, the mesh is the floor's
        EXPECT_TRUE(nav().findPath({-5, 0, -5}, {5, 0, 5}).status.complete()) << c.name;
    }
}

}  // namespace
}  // namespace sk::testing

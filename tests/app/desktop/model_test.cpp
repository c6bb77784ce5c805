#include "app/desktop/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "app/desktop/materials.h"

namespace sk::desktop {
namespace {

namespace fs = std::filesystem;

const fs::path kModels = SKIRMISH_MODELS_DIR;

// Models come out in the engine's frame: the soldier's right arm on +x, its face and its
// rifle's muzzle toward +z, boots on the ground.
TEST(Model, TheSoldierStandsInTheEnginesFrameWithItsPartsAndClips) {
    auto m = loadModel(kModels / "soldier.glb", "soldier", &materialLayer);
    ASSERT_TRUE(m) << m.error();
    std::vector<glm::mat4> rest = m->restPose();
    for (const char* part : {"Hips", "Spine", "Head", "UpperArm.L", "UpperArm.R", "ForeArm.L", "ForeArm.R", "Thigh.L",
                             "Thigh.R", "Shin.L", "Shin.R", "Weapon"})
        EXPECT_GE(m->node(part), 0) << part;
    EXPECT_GT(rest[m->node("UpperArm.R")][3].x, 0.1f);
    EXPECT_LT(rest[m->node("UpperArm.L")][3].x, -0.1f);
    EXPECT_GT(rest[m->node("Weapon")][3].z, 0.1f);
    EXPECT_NEAR(m->bounds.min.y, 0, 0.03f);
    EXPECT_NEAR(m->bounds.max.y, 1.86f, 0.06f);
    for (const char* clip : {"idle", "walk", "run", "crouch", "aim", "shoot", "reload", "hit", "death"}) {
        const ModelClip* c = m->clip(clip);
        ASSERT_TRUE(c) << clip;
        EXPECT_GT(c->length, 0) << clip;
    }
    EXPECT_TRUE(m->clip("walk")->loop);
    EXPECT_GT(m->clip("run")->speed, m->clip("walk")->speed);
    EXPECT_TRUE(m->clip("reload")->upper);
    EXPECT_FALSE(m->clip("death")->loop);

    // mirrored back, every triangle still winds the way it was authored: its edges' cross
    // product points out along its normal
    int front = 0, agree = 0;
    for (std::size_t i = 0; i + 2 < m->indices.size(); i += 3) {
        const Vertex &a = m->vertices[m->indices[i]], &b = m->vertices[m->indices[i + 1]], &c = m->vertices[m->indices[i + 2]];
        vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::length(n) < 1e-9f || std::abs(a.normal.z) < 0.9f) continue;
        ++front;
        agree += glm::dot(glm::normalize(n), a.normal) > 0;
    }
    EXPECT_GT(front, 10);
    EXPECT_EQ(agree, front);
}

// Each of the six weapons has its own silhouette and size: a muzzle where flashes start,
// a sight the eye lines up with, a magazine the reload moves.
TEST(Model, EveryWeaponHasItsOwnSizeAndTheNodesTheViewUses) {
    std::set<int> lengths;
    for (const char* w : {"hornet", "viper", "jackal", "cobra", "raptor", "titan"}) {
        SCOPED_TRACE(w);
        auto m = loadModel(kModels / "weapons" / (std::string(w) + ".glb"), w, &materialLayer);
        ASSERT_TRUE(m) << m.error();
        for (const char* node : {"Muzzle", "Sight", "Magazine"}) EXPECT_GE(m->node(node), 0) << node;
        vec3 muzzle = vec3(m->restPose()[m->node("Muzzle")][3]);
        EXPECT_GT(muzzle.z, 0.1f);
        EXPECT_NEAR(m->bounds.max.z, muzzle.z, 0.02f);  // nothing sticks out past the muzzle
        lengths.insert(static_cast<int>(m->bounds.size().z * 100));
    }
    EXPECT_EQ(lengths.size(), 6u);
    EXPECT_LT(*lengths.begin(), 30);   // the pistol
    EXPECT_GT(*lengths.rbegin(), 130); // the marksman rifle
}

TEST(Model, TheLibraryLoadsWhatTheGameDrawsAndAMissingOrBrokenFileIsNamed) {
    ModelLibrary library;
    ASSERT_TRUE(library.load(kModels));
    for (const std::string& name : ModelLibrary::required()) EXPECT_TRUE(library.find(name)) << name;

    const fs::path dir = fs::path(::testing::TempDir()) / "broken_models";
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_EQ(library.load(dir).message(), "model " + (dir / "soldier.glb").string() + ": no such file");

    // a file cut short, and one that is not glTF at all
    std::ifstream in(kModels / "soldier.glb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : {Case{"cut short", bytes.substr(0, bytes.size() / 2)}, Case{"not glTF", "hello, world"}}) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "soldier.glb";
        std::ofstream(file, std::ios::binary) << c.bytes;
        Status s = library.load(dir);
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(file.string()), std::string::npos) << s.message();
        EXPECT_NE(s.message().find("not a readable binary glTF file"), std::string::npos) << s.message();
    }
}

}  // namespace
}  // namespace sk::desktop

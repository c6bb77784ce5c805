// Scene and prefab files: what a file builds, when its components hear about it, and how
// a broken file is refused without leaving anything behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/field_codecs.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Lifecycle calls of the test components, in order, as "<entity>.<hook>".
struct Journal : WorldService {
    explicit Journal(World&) {}
    std::vector<std::string> calls;
};

// The component that typed references look for. Its single int field is also what the prefab
// overrides and several error cases aim at.
class Target : public Component {
public:
    int hp = 0;
    // The entry holds the entity's name and not the component's type, so two components on one
    // entity leave identical entries, such as "First.create" twice.
    void onCreate() override { world().service<Journal>().calls.push_back(name() + ".create"); }
    void onEnable() override { world().service<Journal>().calls.push_back(name() + ".enable"); }
    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("hp", &T::hp);
    }
};

// Carries one field for each kind of value the tests read from a file: numbers, a flag, text, a
// vector, a rotation, lists and references. Both hooks write to the journal, so a build that is
// refused can be shown to have woken nothing.
class Probe : public Component {
public:
    int count = 0;
    // The narrow type gives the range check a close edge: 255 loads and 256 is refused.
    std::uint8_t small = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    vec3 offset{0};
    quat turn = kIdentity;
    std::vector<int> levels;
    // References are written in files as entity paths. This one takes the entity itself, anchor
    // takes its transform, and target needs a Target component on it, or the load fails.
    Ref<Entity> follow;
    Ref<Transform> anchor;
    Ref<Target> target;
    std::vector<Ref<Entity>> waypoints;

    void onCreate() override { world().service<Journal>().calls.push_back(name() + ".create"); }
    void onEnable() override { world().service<Journal>().calls.push_back(name() + ".enable"); }

    template <class T>
    static void describe(FieldTable<T>& t) {
        // These strings are the keys used under "fields" and in overrides, and the names that
        // error messages quote. A key that is not listed here is refused as an unknown field.
        t.field("count", &T::count)
            .field("small", &T::small)
            .field("speed", &T::speed)
            .field("flag", &T::flag)
            .field("label", &T::label)
            .field("offset", &T::offset)
            .field("turn", &T::turn)
            .field("levels", &T::levels)
            .field("follow", &T::follow)
            .field("anchor", &T::anchor)
            .field("target", &T::target)
            .field("waypoints", &T::waypoints);
    }
};

// Has to run on a world before it loads a file that uses these components, since files name them
// by these strings. It is a free function because some tests make further worlds of their own,
// which start without the types.
void registerTypes(World& w) {
    w.types().add<Target>("Target");
    w.types().add<Probe>("Probe");
    w.service<Content>().setRoot(SCENE_FIXTURES);
}

// Matches the full path from the root, which tells apart equal names such as the "Body" in each
// soldier. It scans all entities, inactive ones included, and returns null when none matches.
Entity* byPath(World& w, std::string_view path) {
    for (auto& e : w.entities())
        if (e->path() == path) return e.get();
    return nullptr;
}

// Compares with a tolerance because angles pass through quaternions and back, which does not
// return the exact input.
void expectNear(vec3 a, vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class SceneFileTest : public testing::WorldTest {
protected:
    SceneFileTest() { registerTypes(*world); }
    std::vector<std::string>& calls() { return world->service<Journal>().calls; }
};

TEST_F(SceneFileTest, BuildsHierarchyTransformsFieldsAndReferences) {
    // The relative prefab paths used by these tests only work from this root, so a wrong one stops
    // the test here.
    ASSERT_TRUE(world->service<Content>().root() == SCENE_FIXTURES);
    Status s = loadSceneText(*world, R"({
      "entities": [
        { "name": "Hud", "tag": "UI", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
          "components": [ { "type": "Probe", "enabled": false, "fields": {
              "count": -7, "small": 255, "speed": 2.5, "flag": true, "label": "cash", "offset": [0.5, 0, -1],
              "turn": [30, 0, 0], "levels": [1, 2, 3],
              "follow": "World/Crate", "anchor": "/Hud/Panel", "target": "World/Crate", "waypoints": ["World", "Hud/Panel"] } } ],
          "children": [ { "name": "Panel", "active": false, "components": [ { "type": "Probe", "fields": { "follow": null } } ] } ] },
        { "name": "World", "children": [ { "name": "Crate", "components": [ { "type": "Target", "fields": { "hp": 40 } } ] } ] }
      ]
    })", "test/scene.json");
    ASSERT_TRUE(s) << s.message();

    Entity* hud = world->find("Hud");
    Entity* panel = byPath(*world, "Hud/Panel");
    Entity* crate = world->find("Crate");
    ASSERT_TRUE(hud && panel && crate);
    EXPECT_EQ(hud->tag(), "UI");
    EXPECT_EQ(hud->layer(), 5);
    // The file gives the crate no tag and no "active" key, so this and the activity check below
    // pin the defaults.
    EXPECT_EQ(crate->tag(), "Untagged");
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(crate->activeInHierarchy());
    expectNear(hud->transform().localPosition(), {1, 2, 3});
    expectNear(hud->transform().localEulerAngles(), {0, 90, 0});
    expectNear(hud->transform().localScale(), {2, 2, 2});
    // children are placed locally: the crate's parent sits at the origin, the panel's does not
    expectNear(panel->transform().position(), {1, 2, 3});

    auto* p = hud->getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    // A disabled component is still created and has its fields filled; only its enabled state
    // differs.
    EXPECT_FALSE(p->enabled());
    EXPECT_EQ(p->count, -7);
    EXPECT_EQ(p->small, 255);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->label, "cash");
    expectNear(p->offset, {0.5f, 0, -1});
    // The file writes the rotation as three angles in degrees while the field holds a quaternion,
    // so the check converts it back.
    expectNear(quatToEuler(p->turn), {30, 0, 0});
    EXPECT_EQ(p->levels, (std::vector<int>{1, 2, 3}));
    // forward references: World is written after Hud
    EXPECT_EQ(p->follow.get(), crate);
    // The path was written with a leading "/", which starts at the scene root. In a scene file,
    // paths without it are found from there as well, as "World/Crate" shows.
    EXPECT_EQ(p->anchor.get(), &panel->transform());
    // The path names an entity, and the field's type picks the component on it.
    EXPECT_EQ(p->target.get(), crate->getComponent<Target>());
    ASSERT_EQ(p->waypoints.size(), 2u);
    EXPECT_EQ(p->waypoints[0].get(), world->find("World"));
    EXPECT_EQ(p->waypoints[1].get(), panel);
    EXPECT_EQ(crate->getComponent<Target>()->hp, 40);
}

TEST_F(SceneFileTest, PrefabInstancesResolveInsideThemselvesAndTakeOverrides) {
    // Overrides are keyed by path inside the instance, then by component type, then by field. The
    // empty path is the instance's own root, so Bravo's "follow" and "count" go to the Probe on
    // Bravo itself.
    Status s = loadSceneText(*world, R"({
      "entities": [
        { "name": "Squad", "children": [
          { "prefab": "prefabs/soldier.json", "name": "Alpha", "position": [1, 0, 0] },
          { "prefab": "prefabs/soldier.json", "name": "Bravo", "tag": "Boss", "active": false,
            "overrides": { "": { "Probe": { "follow": "Squad/Alpha", "count": 3 } }, "Body": { "Target": { "hp": 5 } } } },
          { "prefab": "prefabs/captain.json", "overrides": { "Body": { "Target": { "hp": 300 } } } }
        ] },
        { "name": "Path", "children": [ { "name": "A" }, { "name": "B" } ] }
      ]
    })", "test/squad.json");
    ASSERT_TRUE(s) << s.message();

    Entity* alpha = byPath(*world, "Squad/Alpha");
    Entity* bravo = byPath(*world, "Squad/Bravo");
    // The scene entry gives no name for this instance, so "Captain" comes from the prefab file.
    Entity* captain = byPath(*world, "Squad/Captain");
    ASSERT_TRUE(alpha && bravo && captain);

    // each instance's relative references land inside that instance
    auto* a = alpha->getComponent<Probe>();
    // Three soldiers stand side by side, each with its own Body and Head, so a relative path has
    // to be looked up within the instance that holds it.
    EXPECT_EQ(a->follow.get(), byPath(*world, "Squad/Alpha/Body/Head"));
    EXPECT_EQ(a->target.get(), byPath(*world, "Squad/Alpha/Body")->getComponent<Target>());
    EXPECT_EQ(a->anchor.get(), &alpha->transform());
    EXPECT_EQ(a->waypoints[1].get(), byPath(*world, "Path/B"));  // "/" path: the scene root
    // The scene sets neither tag nor layer on Alpha, so both values are the prefab's own. Bravo,
    // made from the same file, replaces the tag.
    EXPECT_EQ(alpha->tag(), "Finish");
    EXPECT_EQ(alpha->layer(), 9);
    expectNear(alpha->transform().localPosition(), {1, 0, 0});

    // the instance's keys and overrides win over the prefab, references included
    auto* b = bravo->getComponent<Probe>();
    EXPECT_EQ(bravo->tag(), "Boss");
    EXPECT_FALSE(bravo->activeSelf());
    // This path was written in the scene file, so it resolves from the scene and can reach a
    // sibling instance, unlike the paths written in the prefab.
    EXPECT_EQ(b->follow.get(), alpha);
    EXPECT_EQ(b->count, 3);
    // Bravo's target was not overridden and still points into Bravo, which shows that an override
    // replaces single fields and not the whole component.
    EXPECT_EQ(b->target.get(), byPath(*world, "Squad/Bravo/Body")->getComponent<Target>());
    EXPECT_EQ(byPath(*world, "Squad/Bravo/Body")->getComponent<Target>()->hp, 5);

    // a prefab made of another prefab: its own overrides, then the scene's
    EXPECT_EQ(captain->getComponent<Probe>()->label, "captain");
    EXPECT_EQ(byPath(*world, "Squad/Captain/Body")->getComponent<Target>()->hp, 300);
    EXPECT_EQ(captain->getComponent<Probe>()->follow.get(), byPath(*world, "Squad/Captain/Body/Head"));
}

TEST_F(SceneFileTest, ComponentsHearNothingUntilTheBuildCommitsThenRunInFileOrder) {
    // With a build already open, the load below only stages its entities, and the test decides
    // when they go live. Without this call the load would commit by itself, as the other tests
    // rely on.
    world->beginBuild(world->activeSceneId());
    Status s = loadSceneText(*world, R"({
      "entities": [
        { "name": "First", "components": [ { "type": "Target" }, { "type": "Probe", "enabled": false } ] },
        { "name": "Hidden", "active": false, "components": [ { "type": "Target" } ] },
        { "name": "Second", "components": [ { "type": "Probe" } ],
          "children": [ { "name": "Child", "components": [ { "type": "Target" } ] } ] }
      ]
    })", "test/order.json");
    ASSERT_TRUE(s) << s.message();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(world->find("First"), nullptr) << "staged entities are not found before the commit";
    // endBuild() closes the staging and hands over what was staged; commit() then makes it live
    // and runs the hooks.
    world->commit(world->endBuild());
    // Each component gets create and then enable before the next one starts, and parents come
    // before children. First's disabled Probe gets create alone, and Hidden's Target gets neither
    // because its entity is inactive.
    EXPECT_EQ(calls(), (std::vector<std::string>{"First.create", "First.enable", "First.create", "Second.create",
                                                 "Second.enable", "Child.create", "Child.enable"}));
}

TEST_F(SceneFileTest, InstantiatedPrefabIsLiveAtOnceWhereItWasAsked) {
    // Path has to exist before the prefab is made, because the soldier's waypoints point to it
    // from the scene root.
    ASSERT_TRUE(loadSceneText(*world, R"({"entities": [
        { "name": "Spawn", "position": [10, 0, 0] },
        { "name": "Path", "children": [ { "name": "A" }, { "name": "B" } ] } ]})", "test/live.json"));
    calls().clear();
    Entity* spawn = world->find("Spawn");
    // The position and rotation are in world space even though a parent is given: with Spawn at x
    // = 10, the soldier ends up at x = 10 and not 20.
    Result<Entity*> made = instantiatePrefab(*world, "prefabs/soldier.json", &spawn->transform(), {10, 0, 5},
                                             eulerToQuat({0, 90, 0}));
    ASSERT_TRUE(made) << made.error();
    Entity& soldier = **made;
    EXPECT_EQ(soldier.transform().parent(), &spawn->transform());
    expectNear(soldier.transform().position(), {10, 0, 5});
    expectNear(soldier.transform().eulerAngles(), {0, 90, 0});
    // The hooks have already run when the call returns, with no frame in between, and the root
    // comes before its Body.
    EXPECT_EQ(calls(), (std::vector<std::string>{"Soldier.create", "Soldier.enable", "Body.create", "Body.enable"}));
    // a "/" path at run time finds the live scene
    EXPECT_EQ(soldier.getComponent<Probe>()->waypoints[0].get(), byPath(*world, "Path/A"));

    // Counted after the good soldier was made, so the equality below shows that the failed call
    // removed whatever it had begun to build.
    std::size_t before = world->entities().size();
    calls().clear();
    Result<Entity*> broken = instantiatePrefab(*world, "prefabs/broken_field.json");
    EXPECT_FALSE(broken);
    EXPECT_EQ(world->entities().size(), before);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(logs->contains("prefabs/broken_field.json: entity \"Crate/Lid\": field \"hp\" of Target"));
}

// One refused file. The name in "what" becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores.
struct BrokenCase {
    const char* what;
    std::string text;
    // Each string must appear somewhere in the message, in any order, so a case can pin the
    // location and the reason separately.
    std::vector<std::string> mentions;  // besides the file name
};

// Makes n arrays inside one another, properly closed, so that depth is the only thing wrong with
// the text. The 257th bracket is the first one too deep, which is why the case expects column 257.
std::string deepArrays(int n) { return std::string(n, '[') + std::string(n, ']'); }

std::string scene(const std::string& entities) { return R"({"entities": [)" + entities + "]}"; }

// The fixture already derives from the gtest base, so the parameter comes through the interface
// class; TestWithParam would bring in that base a second time.
class BrokenSceneTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSceneTest, IsRefusedWithItsLocationAndLeavesNothing) {
    // A good scene goes in first, so that "leaves nothing" also means the earlier entities stay.
    // Its hooks fill the journal, which is cleared before the broken load.
    ASSERT_TRUE(loadSceneText(*world, scene(R"({"name": "Kept", "components": [{"type": "Target"}]})"), "test/kept.json"));
    std::size_t before = world->entities().size();
    calls().clear();

    Status s = loadSceneText(*world, GetParam().text, "test/broken.json");
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("test/broken.json"), std::string::npos) << s.message();
    for (const std::string& m : GetParam().mentions)
        EXPECT_NE(s.message().find(m), std::string::npos) << "missing <" << m << "> in: " << s.message();
    EXPECT_EQ(world->entities().size(), before);
    EXPECT_TRUE(calls().empty());
    EXPECT_NE(world->find("Kept"), nullptr);
}

// The component sits on a child, so messages have to give the full path "Root/Child" and not just
// the entity's name.
const char* kTree = R"({"name": "Root", "children": [{"name": "Child", "components": [%s]}]})";

// Replaces the two characters of the placeholder by hand. This is no printf format, so a "%" in
// the component text would be harmless.
std::string withComponent(const std::string& component) {
    std::string t = kTree;
    return scene(t.replace(t.find("%s"), 2, component));
}

// Positions count from 1 and point at the offending token: in duplicate_at_the_top the second
// "entities" opens at column 18. List indexes count from 0, so levels[2] is the third element, and
// the nameless second child is reported as "Root/[1]". For a fault inside a prefab, the message
// names both the prefab file with its own path and the instance in the outer file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSceneTest,
    ::testing::Values(
        BrokenCase{"syntax", "{\"entities\": [\n  {\"name\": \"A\",, }\n]}", {"line 2, column"}},
        BrokenCase{"number_overflow", scene(R"({"name": "A", "layer": 1e400})"), {"number overflow", "1e400"}},
        BrokenCase{"too_deep", deepArrays(100000), {"nested deeper than 256 levels", "line 1, column 257"}},
        BrokenCase{"duplicate_key", "{\"entities\": [\n  {\"name\": \"A\", \"layer\": 1,\n   \"layer\": 2}]}",
                   {"entity \"A\": duplicate key \"layer\" at line 3, column 4"}},
        BrokenCase{"duplicate_field", withComponent(R"({"type": "Probe", "fields": {"count": 1, "count": 2}})"),
                   {"entity \"Root/Child\": duplicate key \"count\" in components[0].fields at line 1"}},
        BrokenCase{"duplicate_at_the_top", R"({"entities": [], "entities": []})", {"test/broken.json: duplicate key \"entities\" at line 1, column 18"}},
        BrokenCase{"top_level", R"({"entity": []})", {"unknown key \"entity\""}},
        BrokenCase{"missing_name", scene(R"({"name": "Root", "children": [{"name": "Ok"}, {"tag": "x"}]})"),
                   {"entity \"Root/[1]\"", "missing required \"name\""}},
        BrokenCase{"unknown_entity_key", scene(R"({"name": "A", "postion": [0, 0, 0]})"),
                   {"entity \"A\"", "unknown key \"postion\""}},
        BrokenCase{"layer_range", scene(R"({"name": "A", "layer": 32})"), {"entity \"A\"", "field \"layer\"", "0..31"}},
        BrokenCase{"unknown_type", withComponent(R"({"type": "Nope"})"),
                   {"entity \"Root/Child\"", "unknown component type \"Nope\""}},
        BrokenCase{"unknown_field", withComponent(R"({"type": "Probe", "fields": {"speeed": 1}})"),
                   {"entity \"Root/Child\"", "unknown field \"speeed\" of Probe"}},
        BrokenCase{"wrong_type", withComponent(R"({"type": "Probe", "fields": {"count": "abc"}})"),
                   {"entity \"Root/Child\": field \"count\" of Probe: expected an integer, found \"abc\""}},
        BrokenCase{"fraction", withComponent(R"({"type": "Probe", "fields": {"count": 2.5}})"),
                   {"field \"count\" of Probe: expected an integer, found 2.5"}},
        BrokenCase{"out_of_range", withComponent(R"({"type": "Probe", "fields": {"small": 256}})"),
                   {"field \"small\" of Probe", "0..255", "found 256"}},
        BrokenCase{"list_element", withComponent(R"({"type": "Probe", "fields": {"levels": [1, 2, "x"]}})"),
                   {"entity \"Root/Child\": field \"levels[2]\" of Probe: expected an integer"}},
        BrokenCase{"vector_shape", withComponent(R"({"type": "Probe", "fields": {"offset": [1, 2]}})"),
                   {"field \"offset\" of Probe", "3 numbers"}},
        BrokenCase{"unresolved", withComponent(R"({"type": "Probe", "fields": {"follow": "Root/Nobody"}})"),
                   {"entity \"Root/Child\": field \"follow\" of Probe: reference \"Root/Nobody\": no entity"}},
        BrokenCase{"unresolved_in_list", withComponent(R"({"type": "Probe", "fields": {"waypoints": ["Root", "Gone"]}})"),
                   {"field \"waypoints[1]\" of Probe: reference \"Gone\""}},
        BrokenCase{"wrong_component", withComponent(R"({"type": "Probe", "fields": {"target": "Root"}})"),
                   {"entity \"Root/Child\": field \"target\" of Probe: reference \"Root\"", "no Target component"}},
        BrokenCase{"ambiguous", scene(R"({"name": "Twin"}, {"name": "Twin"}, {"name": "C", "components": [{"type": "Probe", "fields": {"follow": "Twin"}}]})"),
                   {"entity \"C\": field \"follow\"", "2 entities match"}},
        BrokenCase{"prefab_cycle", scene(R"({"name": "Root", "children": [{"prefab": "prefabs/cycle_a.json"}]})"),
                   {"prefab cycle: prefabs/cycle_a.json -> prefabs/cycle_b.json -> prefabs/cycle_a.json"}},
        BrokenCase{"missing_prefab", scene(R"({"name": "Root", "children": [{"prefab": "prefabs/missing.json", "name": "M"}]})"),
                   {"entity \"Root/M\": field \"prefab\"", "prefabs/missing.json: no such file"}},
        BrokenCase{"prefab_outside_root", scene(R"({"prefab": "../../CMakeLists.txt", "name": "M"})"),
                   {"entity \"M\"", "inside the content root"}},
        BrokenCase{"nul_in_prefab_path", scene(R"({"prefab": "prefabs/soldier.json\u0000.txt", "name": "M"})"),
                   {"entity \"M\": field \"prefab\"", "\"prefabs/soldier.json\\0...\" holds a NUL byte"}},
        BrokenCase{"inside_prefab", scene(R"({"name": "Root", "children": [{"prefab": "prefabs/broken_field.json"}]})"),
                   {"prefabs/broken_field.json: entity \"Crate/Lid\": field \"hp\" of Target: expected an integer",
                    "in the prefab instance \"Root/Crate\" of test/broken.json"}},
        BrokenCase{"override_path", scene(R"({"prefab": "prefabs/soldier.json", "overrides": {"Body/Nose": {"Target": {"hp": 1}}}})"),
                   {"entity \"Soldier\": override \"Body/Nose\": no entity"}},
        BrokenCase{"override_value", scene(R"({"prefab": "prefabs/soldier.json", "overrides": {"Body": {"Target": {"hp": true}}}})"),
                   {"entity \"Soldier/Body\": field \"hp\" of Target: expected an integer, found true"}}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.what); });

TEST_F(SceneFileTest, BrokenSceneLoadKeepsTheOldScene) {
    world->scenes().setBuildList({sceneFromFile("Level", "scenes/level.json"), sceneFromFile("Broken", "scenes/broken.json")});
    // loadNow() finishes before it returns, while the loadScene() call below is only carried out
    // by the next frame, hence frames(1).
    ASSERT_TRUE(world->scenes().loadNow("Level"));
    Entity* player = world->find("Player");
    ASSERT_NE(player, nullptr);
    std::size_t before = world->entities().size();
    // the level's soldier found the level's path entities, which come after it in the file
    EXPECT_EQ(world->find("Enemy")->getComponent<Probe>()->waypoints[1].get(), byPath(*world, "Path/B"));
    calls().clear();

    world->scenes().loadScene("Broken");
    frames(1);
    EXPECT_TRUE(logs->contains("scenes/broken.json: entity \"Hud/Cash\": field \"count\" of Probe: expected an integer"));
    EXPECT_EQ(world->scenes().activeName(), "Level");
    // The same pointer as before: the old scene was kept alive, not torn down and loaded again.
    EXPECT_EQ(world->find("Player"), player);
    EXPECT_EQ(world->entities().size(), before);
    EXPECT_TRUE(calls().empty());
}

TEST_F(SceneFileTest, DumpedTreeLoadsBackToTheSameTree) {
    ASSERT_TRUE(loadSceneFile(*world, "scenes/level.json"));
    // Collects the roots in world order, in the same shape as a scene file's "entities" array, so
    // the dump can be loaded as it is.
    Json first = Json::array();
    for (Entity* root : world->rootEntities()) first.push_back(dumpEntityTree(*world, *root));

    // A second, empty world makes sure that the references are resolved among the newly loaded
    // entities and not the originals.
    World other;
    registerTypes(other);
    Status s = loadSceneText(other, Json{{"entities", first}}.dump(), "dump.json");
    ASSERT_TRUE(s) << s.message();
    Json second = Json::array();
    for (Entity* root : other.rootEntities()) second.push_back(dumpEntityTree(other, *root));
    EXPECT_EQ(first, second);
    // Two dumps that both lost the reference would still be equal, so this pins its text. It is
    // written as a full path from the scene root, although the entity lies inside the soldier.
    EXPECT_EQ(first[1]["components"][0]["fields"]["follow"], "Enemy/Body/Head");
}

TEST_F(SceneFileTest, FieldsReadAndWrittenByNameOnALiveComponent) {
    ASSERT_TRUE(loadSceneFile(*world, "scenes/level.json"));
    auto* probe = world->find("Enemy")->getComponent<Probe>();
    EXPECT_EQ(*readField(*probe, "label", world->types()), "grunt");
    // An unknown name gives an empty result instead of a value.
    EXPECT_FALSE(readField(*probe, "nope", world->types()));

    // The path is resolved against the live scene during the call, so the reference can be used on
    // the next line.
    ASSERT_TRUE(writeField(*world, *probe, "follow", "Path/A"));
    EXPECT_EQ(probe->follow.get(), byPath(*world, "Path/A"));
    // a rejected value leaves the field as it was
    Status s = writeField(*world, *probe, "follow", "Path/Z");
    EXPECT_NE(s.message().find("field \"follow\" of Probe: reference \"Path/Z\""), std::string::npos) << s.message();
    EXPECT_EQ(probe->follow.get(), byPath(*world, "Path/A"));
}

// Number edges of the codecs, read straight through a codec.
struct NoRefs final : FieldReadContext {
    World& w;
    explicit NoRefs(World& world) : w(world) {}
    World& world() override { return w; }
    void resolveLater(std::string, std::function<Status(Entity&)>) override { ADD_FAILURE() << "no references here"; }
};

// Picks the codec from the type of "out", so the same JSON text can be tried against different C++
// types.
template <class V>
Status readAs(World& w, const char* json, V& out) {
    NoRefs ctx(w);
    return FieldCodec<V>::read(Json::parse(json), out, ctx);
}

TEST_F(SceneFileTest, NumberCodecsTakeWholeValuesInRangeOnly) {
    int i = 0;
    // A number written with a decimal point is accepted for an integer as long as nothing follows
    // the point but zero; the broken cases refuse 2.5.
    EXPECT_TRUE(readAs(*world, "3.0", i));
    EXPECT_EQ(i, 3);
    // Above 2147483647, the largest 32-bit int. The 1e300 below is far outside as well, and
    // converting such a double to int would be undefined behaviour, so it has to be refused
    // beforehand.
    EXPECT_FALSE(readAs(*world, "3000000000", i));
    EXPECT_FALSE(readAs(*world, "1e300", i));
    EXPECT_FALSE(readAs(*world, "true", i));
    unsigned u = 0;
    // A plain conversion would wrap -1 around to the largest unsigned value instead of failing.
    EXPECT_FALSE(readAs(*world, "-1", u));
    std::int64_t big = 0;
    // Both 64-bit extremes have to arrive exactly. A detour through double would spoil the
    // unsigned one, since 2^64 - 1 rounds up to 2^64.
    EXPECT_TRUE(readAs(*world, "-9223372036854775808", big));
    EXPECT_EQ(big, INT64_MIN);
    std::uint64_t ubig = 0;
    EXPECT_TRUE(readAs(*world, "18446744073709551615", ubig));
    EXPECT_EQ(ubig, UINT64_MAX);
    float f = 0;
    // The largest float is about 3.4e38, so 1e39 fits a double but would become infinity here.
    EXPECT_FALSE(readAs(*world, "1e39", f));
    EXPECT_TRUE(readAs(*world, "7", f));
    EXPECT_EQ(f, 7.0f);
    bool b = false;
    // Numbers and flags do not stand in for each other: 1 is no bool, just as true was no integer
    // above.
    EXPECT_FALSE(readAs(*world, "1", b));
    // std::vector<bool> hands out proxies instead of bool references, so a list codec cannot read
    // straight into its elements as it can with other types.
    std::vector<bool> flags;
    EXPECT_TRUE(readAs(*world, "[true, false]", flags));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(FieldCodec<std::vector<Ref<Target>>>::typeName(), "list<ref:Target>");
}

// ---- content written by someone else ---------------------------------------------------------

// A content root of its own in a scratch folder, with files written by the test.
class WrittenContentTest : public SceneFileTest {
protected:
    // The base constructor has already set the fixture folder as the root, and this one replaces
    // it. mkdtemp() writes the final name into its argument, so the pattern must be a modifiable
    // string. "elsewhere" lies next to "content", outside the root but still inside the folder
    // that is removed at the end.
    WrittenContentTest() {
        std::string pattern = (fs::path(::testing::TempDir()) / "skirmish-content-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        fs::create_directories(dir / "content" / "prefabs");
        fs::create_directories(dir / "elsewhere");
        world->service<Content>().setRoot(dir / "content");
    }
    ~WrittenContentTest() override {
        // With an error code remove_all() reports a failure instead of throwing, which would end
        // the program if it left a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and a
    // loader called next sees the whole text. An existing file is replaced.
    void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    // Each prefab instances the next one twice: ten files make 2^10 - 1 entities.
    void writeFanOut(int files) {
        // File i is instanced 2^i times and the last file has no children. With three files that
        // makes 1 + 2 + 4 = 7 entities.
        for (int i = 0; i < files; ++i) {
            std::string next = "prefabs/p" + std::to_string(i + 1) + ".json";
            std::string children =
                i + 1 < files ? R"([{"prefab": ")" + next + R"("}, {"prefab": ")" + next + R"("}])" : "[]";
            write(dir / "content" / "prefabs" / ("p" + std::to_string(i) + ".json"),
                  R"({"prefab": {"name": "n)" + std::to_string(i) + R"(", "children": )" + children + "}}");
        }
    }

    fs::path dir;
};

TEST_F(WrittenContentTest, PrefabsThatMultiplyStopAtTheEntityLimitNamingTheChain) {
    world->service<Content>().setEntityLimit(1023);
    writeFanOut(10);  // 1023 entities: exactly the limit
    // Reaching the limit exactly is still allowed; only the entity after it is refused.
    EXPECT_TRUE(instantiatePrefab(*world, "prefabs/p0.json"));
    EXPECT_EQ(world->entities().size(), 1023u);

    writeFanOut(12);  // 4095
    // Forgets the files parsed for the first half. Of those ten only p9 has a new text, because it
    // now has children of its own.
    world->service<Content>().clearCache();
    std::size_t before = world->entities().size();
    Status s = loadSceneText(*world, scene(R"({"prefab": "prefabs/p0.json", "name": "Swarm"})"), "swarm.json");
    ASSERT_FALSE(s);
    // The expected text ends in an arrow: it pins how the chain starts, but not how deep the load
    // was when it hit the limit.
    EXPECT_THAT(s.message(), ::testing::HasSubstr("this load makes more than 1023 entities, the most one load may make; "
                                                  "the prefab chain at that point: prefabs/p0.json -> prefabs/p1.json -> "));
    EXPECT_THAT(s.message(), ::testing::HasSubstr("in the prefab instance \"Swarm\" of swarm.json"));
    // The 1023 entities of the first instance are still there, and nothing of the refused load was
    // added.
    EXPECT_EQ(world->entities().size(), before);
}

TEST_F(WrittenContentTest, APrefabLinkedFromOutsideTheRootIsRefused) {
    const std::string crate = R"({"prefab": {"name": "Crate"}})";
    // A valid prefab with the same text as the one inside the root, so a refusal can only be due
    // to where it lies.
    write(dir / "elsewhere" / "secret.json", crate);
    write(dir / "content" / "prefabs" / "crate.json", crate);
    fs::create_symlink(dir / "elsewhere" / "secret.json", dir / "content" / "prefabs" / "file_link.json");
    fs::create_directory_symlink(dir / "elsewhere", dir / "content" / "prefabs" / "folder_link");
    // A relative link is resolved from the folder that holds it, so this one leads to
    // prefabs/crate.json and stays inside the root. It is accepted below: links as such are not
    // refused.
    fs::create_symlink("crate.json", dir / "content" / "prefabs" / "inner_link.json");

    EXPECT_TRUE(instantiatePrefab(*world, "prefabs/inner_link.json"));
    for (const char* linked : {"prefabs/file_link.json", "prefabs/folder_link/secret.json"}) {
        SCOPED_TRACE(linked);
        Status s = loadSceneText(*world, scene(R"({"prefab": ")" + std::string(linked) + R"(", "name": "In"})"), "linked.json");
        ASSERT_FALSE(s);
        EXPECT_THAT(s.message(), ::testing::HasSubstr("linked.json: entity \"In\": field \"prefab\": "));
        EXPECT_THAT(s.message(), ::testing::HasSubstr("leads outside the content root"));
        // The message names the file the link leads to, not just the path written in the scene.
        EXPECT_THAT(s.message(), ::testing::HasSubstr((dir / "elsewhere" / "secret.json").string()));
    }
}

// Worlds that share a content cache parse a file once, and again only when its text changed.
TEST_F(WrittenContentTest, WorldsSharingACacheParseAFileOnceUntilItChanges) {
    auto cache = std::make_shared<ContentCache>();
    const fs::path crate = dir / "content" / "prefabs" / "crate.json";
    // Each call uses a new world, so only the shared cache can carry anything over. It returns the
    // entity's name or the error text by value, so the result outlives the world.
    auto nameInANewWorld = [&] {
        World w;
        registerTypes(w);
        w.service<Content>().setRoot(dir / "content");
        w.service<Content>().shareCache(cache);
        Result<Entity*> made = instantiatePrefab(w, "prefabs/crate.json");
        return made ? (*made)->name() : made.error();
    };
    write(crate, R"({"prefab": {"name": "Crate"}})");
    EXPECT_EQ(nameInANewWorld(), "Crate");
    Result<std::shared_ptr<ContentCache::File>> parsed = cache->parsed(crate, "crate");
    ASSERT_TRUE(parsed);
    // Compares the pointers, not the contents, so equality means that both calls got the same
    // parsed file.
    EXPECT_EQ(*parsed, *cache->parsed(crate, "crate")) << "the same text is parsed once";

    write(crate, R"({"prefab": {"name": "Box"}})");
    EXPECT_EQ(nameInANewWorld(), "Box");
    // "parsed" still holds the old file, so its address cannot be reused and a different pointer
    // really means a new parse.
    EXPECT_NE(*parsed, *cache->parsed(crate, "crate"));

    // The text breaks off in the middle, so parsing fails and the lambda returns the error, which
    // names the file.
    write(crate, R"({"prefab": {"name": )");
    EXPECT_THAT(nameInANewWorld(), ::testing::HasSubstr("crate.json"));
    write(crate, R"({"prefab": {"name": "Crate"}})");
    EXPECT_EQ(nameInANewWorld(), "Crate") << "a broken file is not kept";
}

}  // namespace
}  // namespace sk

/*
 * Checks that components can be set up from JSON through the world's type registry, as scene and
 * prefab files do. Registration comes first; a field is then found by its type and name, read into
 * a live component, and the result is checked through the component's own methods. The last test
 * goes through a prefab file and a content cache shared by two worlds, to show which parts of an
 * animator are shared and which are its own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/core/scene_file.h"
#include "platform/media/animator.h"
#include "platform/media/audio_source.h"
#include "platform/media/register_media.h"
#include "tests/support/field_reading.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

using testing::expectFieldsRoundTrip;
using testing::PlainFieldContext;

class MediaRegistrationTest : public testing::WorldTest {
protected:
    // The registry belongs to one world, so a second world made in a test has to be registered
    // separately.
    MediaRegistrationTest() { registerMediaTypes(world->types()); }
};

TEST_F(MediaRegistrationTest, SceneDataReachesEveryAudioSourceProperty) {
    // The clip must exist before the fields are read, because the clip field looks its name up in
    // the library.
    ASSERT_TRUE(world->service<AudioLibrary>().add("Music", 30.0f).ok());
    Entity& e = world->createEntity("Sound");
    // Switched off so that setting the fields cannot start a sound.
    e.setActive(false);
    auto& s = e.addComponent<AudioSource>();
    expectFieldsRoundTrip(*world, s, "AudioSource", Json::parse(R"({
        "clip": "Music", "volume": 0.5, "pitch": 1.5, "spatialBlend": 1.0, "dopplerLevel": 0.0,
        "bypassEffects": true, "bypassListenerEffects": true, "bypassReverbZones": true,
        "maxDistance": 10.0, "rolloffMode": "Linear", "playOnAwake": false, "loop": true, "mute": true })"));
    // These look at the component through its getters, so a field wired to the wrong property
    // shows up even if its value reads and writes back consistently.
    EXPECT_EQ(s.clip()->name, "Music");
    EXPECT_FLOAT_EQ(s.volume(), 0.5f);
    EXPECT_FLOAT_EQ(s.pitch(), 1.5f);
    EXPECT_EQ(s.rolloffMode(), RolloffMode::Linear);
    EXPECT_TRUE(s.loop() && s.mute() && !s.playOnAwake() && s.bypassReverbZones());

    PlainFieldContext ctx(*world);
    const FieldInfo* mode = world->types().find("AudioSource")->field("rolloffMode");
    // The correct spelling is Linear. A name that differs in case alone is an error rather than a
    // silent default.
    EXPECT_FALSE(mode->read(s, Json("linear"), ctx).ok()) << "enum names compare exactly";
}

TEST_F(MediaRegistrationTest, AnimatorReadsItsStateTableAndRoleTypesExist) {
    Entity& e = world->createEntity("Door");
    // The animator stays off until its state table is in place, then starts in the table's default
    // state.
    e.setActive(false);
    auto& a = e.addComponent<Animator>();
    expectFieldsRoundTrip(*world, a, "Animator", Json::parse(R"({"controller": {
        "parameters": {"Open": "bool"},
        "states": [{"name": "closed", "length": 1.0, "loop": false}, {"name": "open", "length": 1.0, "loop": false}],
        "default": "closed",
        "transitions": [{"from": "closed", "to": "open", "when": [{"param": "Open", "is": true}]},
                        {"from": "open", "to": "closed", "when": [{"param": "Open", "is": false}]}]}})"));
    e.setActive(true);
    // Setting a parameter does not change the state by itself; the transition is taken when the
    // next frame runs.
    a.setBool("Open", true);
    frames(1);
    EXPECT_EQ(a.currentStateInfo().name, "open");

    // rewritten in place (the inspector does this) with more parameters and fewer states
    PlainFieldContext ctx(*world);
    // The animator is running in the second of two states when the table is replaced by one with a
    // single state and three parameters in place of one. Anything it kept by position from the old
    // table would be out of range.
    Status s = world->types().find("Animator")->field("controller")->read(a, Json::parse(R"({
        "parameters": {"A": "int", "B": "int", "C": "trigger"}, "states": [{"name": "only", "length": 1.0}],
        "transitions": [{"from": "Any", "to": "only", "when": [{"param": "C"}], "toSelf": true}]})"), ctx);
    ASSERT_TRUE(s.ok()) << s.message();
    // B is the second parameter, where the old table had one, so this fails unless the stored
    // values have grown with the new table.
    a.setInteger("B", 2);
    // The transition starts from Any and allows going to the same state, so it may fire even if
    // the animator is already in the one state left.
    a.setTrigger("C");
    frames(1);
    EXPECT_EQ(a.currentStateInfo().name, "only");
    EXPECT_EQ(a.getInteger("B"), 2);
    EXPECT_NE(world->types().find("LegacyAnimation"), nullptr);
}

// Soldiers instanced from one prefab file run one state table, each in its own state, and
// the next world of the program (sharing the parsed content) runs that table too.
TEST_F(MediaRegistrationTest, AnimatorsInstancedFromOneFileShareItsTableButNotTheirState) {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / "skirmish-anim-XXXXXX").string();
    const std::filesystem::path dir = mkdtemp(pattern.data());
    std::ofstream(dir / "door.json") << R"({"prefab": {"name": "Door", "components": [{"type": "Animator",
        "fields": {"controller": {"parameters": {"Open": "bool"},
            "states": [{"name": "closed", "length": 1.0}, {"name": "open", "length": 1.0}],
            "transitions": [{"from": "closed", "to": "open", "when": [{"param": "Open", "is": true}]}]}}}]}})";
    // Held outside both worlds, so the parsed file can be carried from one to the other.
    auto cache = std::make_shared<ContentCache>();
    // Sets the root and the cache on each call, also the second time for the same world, and the
    // table must still be shared after that. A failed load gives null, which the callers assert
    // against.
    auto animatorOf = [&](World& w) {
        w.service<Content>().setRoot(dir);
        w.service<Content>().shareCache(cache);
        Result<Entity*> door = instantiatePrefab(w, "door.json");
        EXPECT_TRUE(door.ok()) << door.error();
        return door.ok() ? (*door)->getComponent<Animator>() : nullptr;
    };
    Animator* first = animatorOf(*world);
    Animator* second = animatorOf(*world);
    ASSERT_TRUE(first && second);
    // Addresses are compared because equal content would not show that the table is shared.
    EXPECT_EQ(&first->controller(), &second->controller());
    first->setBool("Open", true);
    frames(1);
    EXPECT_EQ(first->currentStateInfo().name, "open");
    // The two run the same table, yet the parameter set on the first has not reached the second.
    // With no default named, both began in the first state listed.
    EXPECT_EQ(second->currentStateInfo().name, "closed");

    World next;
    // Needed before the prefab is instanced, since the file names the Animator type and this
    // world's registry does not know it yet.
    registerMediaTypes(next.types());
    Animator* later = animatorOf(next);
    ASSERT_TRUE(later);
    EXPECT_EQ(&later->controller(), &first->controller());

    // a table set in code is the animator's own
    second->setController(first->controller());
    // The table passed in is the shared one itself, yet the second animator ends up with a table
    // at another address. Giving it a table in code therefore leaves the first animator's alone.
    EXPECT_NE(&second->controller(), &first->controller());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace sk

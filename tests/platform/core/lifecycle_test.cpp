// Lifecycle order within a scene and across a scene load, and deferred destruction.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

// Records every lifecycle call as "<name>.<hook>".
class Probe : public Component {
public:
    // The journal is kept by reference, so probes given the same vector write into one list and
    // the order of calls across components can be compared. That vector must outlive the probe,
    // since onDisable and onDestroy still write to it.
    Probe(std::vector<std::string>& journal, std::string tag) : journal_(journal), tag_(std::move(tag)) {}
    void onCreate() override { note("create"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override {
        // Off unless a test asks for it, so that frames run for another purpose don't add update
        // entries to the exact lists compared below.
        if (logUpdates) note("update");
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    bool logUpdates = false;

private:
    void note(const char* hook) { journal_.push_back(tag_ + "." + hook); }
    std::vector<std::string>& journal_;
    std::string tag_;
};

class LifecycleTest : public testing::WorldTest {
protected:
    // the world goes first: its teardown still writes to the journal
    ~LifecycleTest() override { world.reset(); }
    // A derived fixture's members are destroyed before those of its base, which holds the world.
    // Without the reset in the destructor, probes torn down with the world would append to a
    // vector that no longer exists.
    std::vector<std::string> journal;
};

// Entities share one copy of each tag; the copy goes with the last entity that holds it,
// and the tag given again later is a new one. Retagged and destroyed holders read and find
// by their own tags throughout.
TEST_F(LifecycleTest, ATagOutlivesEachHolderButTheLastAndCanBeGivenAgain) {
    Entity& a = world->createEntity("A");
    Entity& b = world->createEntity("B");
    a.setTag("Crate");
    b.setTag("Crate");
    // Destruction is deferred, so the frame that follows must run before the lookups can expect b
    // as the only holder of "Crate".
    world->destroy(a);
    frames(1);
    EXPECT_EQ(b.tag(), "Crate");
    EXPECT_EQ(world->findAllWithTag("Crate"), std::vector<Entity*>{&b});
    b.setTag("Barrel");  // the last holder lets go of "Crate"
    EXPECT_EQ(world->findWithTag("Crate"), nullptr);
    EXPECT_EQ(world->findWithTag("Barrel"), &b);
    Entity& c = world->createEntity("C");
    c.setTag("Crate");
    EXPECT_EQ(c.tag(), "Crate");
    EXPECT_EQ(world->findWithTag("Crate"), &c);
    // Moving b to "Untagged" takes away the last holder of "Barrel", so the lookup for that tag
    // must come back null.
    b.setTag("Untagged");
    EXPECT_EQ(world->findWithTag("Barrel"), nullptr);
    EXPECT_TRUE(b.compareTag("Untagged"));
}

TEST_F(LifecycleTest, SceneComponentsAreCreatedAndEnabledOneByOneThenStartedNextFrame) {
    world->scenes().setBuildList({{"first", [&](World& w) {
                                       Entity& a = w.createEntity("A");
                                       a.addComponent<Probe>(journal, "a1");
                                       a.addComponent<Probe>(journal, "a2");
                                       Entity& hidden = w.createEntity("Hidden");
                                       // The entity is made inactive before it gets its probe, so
                                       // the probe has no lifecycle calls until setActive(true)
                                       // further down.
                                       hidden.setActive(false);
                                       hidden.addComponent<Probe>(journal, "h");
                                       Entity& b = w.createEntity("B");
                                       b.addComponent<Probe>(journal, "b").setEnabled(false);
                                       // Calls are held back while the builder runs and delivered
                                       // before loadNow returns, which is why the journal is
                                       // compared below without running a frame.
                                       EXPECT_TRUE(journal.empty()) << "no calls while the scene is being built";
                                       return Status();
                                   }}});
    ASSERT_TRUE(world->scenes().loadNow(0));
    // created then enabled before the next is created; inactive entities wait; disabled
    // components are created but not enabled
    EXPECT_EQ(journal, (std::vector<std::string>{"a1.create", "a1.enable", "a2.create", "a2.enable", "b.create"}));
    journal.clear();
    frames(1);
    // "b" was created but is disabled, so it gets no start here; neither does "h", whose entity is
    // still inactive.
    EXPECT_EQ(journal, (std::vector<std::string>{"a1.start", "a2.start"}));

    journal.clear();
    world->find("A");  // still findable
    Entity* hidden = nullptr;
    for (auto& e : world->entities())
        if (e->name() == "Hidden") hidden = e.get();
    ASSERT_NE(hidden, nullptr);
    // Activation makes the create and enable calls at once, inside setActive; only start waits for
    // the next frame.
    hidden->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"h.create", "h.enable"}));
    frames(1);
    EXPECT_EQ(journal.back(), "h.start");
}

TEST_F(LifecycleTest, PerFrameCallsRunInCreationOrderAndStopWhileDisabled) {
    Entity& e = world->createEntity("E");
    auto& p1 = e.addComponent<Probe>(journal, "p1");
    auto& p2 = e.addComponent<Probe>(journal, "p2");
    p1.logUpdates = p2.logUpdates = true;
    // This frame gets the start calls out of the way, so the journal cleared after it shows a
    // plain frame of updates.
    frames(1);
    journal.clear();
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p1.update", "p2.update"}));
    journal.clear();
    p1.setEnabled(false);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p1.disable", "p2.update"}));
    journal.clear();
    e.setActive(false);
    frames(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"p2.disable"})) << "a disabled component is not disabled twice";
}

TEST_F(LifecycleTest, DestructionHappensAtTheEndOfTheFrameAndRefsEmptyThen) {
    Entity& parent = world->createEntity("Parent");
    Entity& child = world->createEntity("Child", &parent.transform());
    child.addComponent<Probe>(journal, "c");
    // Only the parent is destroyed explicitly. The refs to the child and to its transform show
    // that the whole subtree goes with it, components included.
    Ref<Entity> parentRef(parent), childRef(child);
    Ref<Transform> childTransform(child.transform());
    frames(1);
    journal.clear();

    world->destroy(parent);
    EXPECT_TRUE(parentRef) << "destruction waits for the end of the frame";
    frames(1);
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_FALSE(childTransform);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.disable", "c.destroy"}));
}

TEST_F(LifecycleTest, SceneLoadAtEndOfFrameKeepsPersistentEntities) {
    int built = 0;
    world->scenes().setBuildList({
        {"one", [&](World& w) {
             ++built;
             w.createEntity("Keeper").addComponent<Probe>(journal, "keeper");
             w.createEntity("Local").addComponent<Probe>(journal, "local");
             return Status();
         }},
        {"two", [&](World& w) {
             w.createEntity("Fresh").addComponent<Probe>(journal, "fresh");
             return Status();
         }},
    });
    ASSERT_TRUE(world->scenes().loadNow(0));
    // Persistence is marked on the entity after its scene is loaded and must be set before the
    // next load tears that scene down. Keeper's probe then gets neither disable nor destroy.
    world->keepAcrossLoads(*world->find("Keeper"));
    frames(1);
    journal.clear();

    world->scenes().loadScene("two");
    EXPECT_EQ(world->scenes().activeName(), "one") << "a load takes effect at the end of the frame";
    frames(1);
    EXPECT_EQ(world->scenes().activeName(), "two");
    // The old scene's entities are torn down before the new scene's components are created.
    // "fresh.start" is absent because the load comes at the end of the frame, leaving start to the
    // next one.
    EXPECT_EQ(journal, (std::vector<std::string>{"local.disable", "local.destroy", "fresh.create", "fresh.enable"}));
    EXPECT_NE(world->find("Keeper"), nullptr);
    EXPECT_EQ(world->find("Local"), nullptr);
    // No frame has advanced the clock since the load, so the time since it is exactly zero.
    EXPECT_FLOAT_EQ(world->clock().timeSinceLevelLoad(), 0.0f);
    EXPECT_EQ(built, 1);
}

TEST_F(LifecycleTest, AFailedSceneBuildLeavesNothingAndKeepsTheOldScene) {
    world->scenes().setBuildList({
        {"good", [&](World& w) {
             w.createEntity("Old").addComponent<Probe>(journal, "old");
             return Status();
         }},
        {"broken", [&](World& w) {
             // An entity and a probe exist before the error is returned, so the failed build has
             // something to remove, and "half" entries would show up if its calls had been
             // delivered.
             w.createEntity("Half").addComponent<Probe>(journal, "half");
             return Status::error("bad data");
         }},
    });
    ASSERT_TRUE(world->scenes().loadNow(0));
    frames(1);
    journal.clear();
    // Counted while only the good scene is loaded; the same count after the failed load shows that
    // "Half" was removed and nothing old was lost.
    std::size_t before = world->entities().size();
    world->scenes().loadScene(1);
    frames(1);
    EXPECT_EQ(world->scenes().activeName(), "good");
    EXPECT_EQ(world->entities().size(), before);
    EXPECT_NE(world->find("Old"), nullptr);
    // An empty journal also shows that "Old" was neither disabled nor destroyed along the way, so
    // the old scene isn't torn down until the new one has built.
    EXPECT_TRUE(journal.empty() || journal == std::vector<std::string>{}) << "no calls reached the broken scene";
    EXPECT_TRUE(logs->contains("bad data"));
}

} // namespace
} // namespace sk

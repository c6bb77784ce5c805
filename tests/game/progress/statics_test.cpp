/*
 * Checks the table of named statics. Entries made at namespace scope show up in game::statics(),
 * where read() gives the current value by name, and resetStatics() puts the start values back.
 */
#include <gtest/gtest.h>

#include "game/progress/statics.h"
#include "platform/core/entity.h"
#include "platform/core/world.h"

namespace {

// Statics of a class of the test's own, entered the way the game's classes enter theirs.
struct Probe : sk::Component {
    inline static int count = 0;
    inline static bool flag = false;
    inline static sk::Ref<Probe> inst;
};
// Creating this object is what enters the three statics, before any test has changed them.
const game::StaticsEntries kProbeStatics{
    {"Probe.count", Probe::count}, {"Probe.flag", Probe::flag}, {"Probe.inst", Probe::inst}};

TEST(Statics, EachEntryReadsItsStaticAndResetPutsItBackToItsStartValue) {
    sk::World world;
    sk::Entity& e = world.createEntity("Probe Holder");
    Probe::inst = &e.addComponent<Probe>();
    Probe::count = 7;
    Probe::flag = true;

    const game::Statics& s = game::statics();
    ASSERT_NE(s.find("Probe.count"), nullptr);
    EXPECT_EQ(s.find("Probe.count")->read(), 7);
    EXPECT_EQ(s.find("Probe.flag")->read(), true);
    // An instance reads as the name of its entity, or as null when there is none.
    EXPECT_EQ(s.find("Probe.inst")->read(), "Probe Holder");
    EXPECT_EQ(s.all()["Probe.count"], 7);
    EXPECT_EQ(s.find("Probe.nothing"), nullptr);

    game::resetStatics();
    EXPECT_EQ(Probe::count, 0);
    EXPECT_FALSE(Probe::flag);
    EXPECT_FALSE(Probe::inst);
    EXPECT_EQ(s.find("Probe.inst")->read(), nullptr);
}

TEST(Statics, APublishedInstanceThatWasDestroyedReadsAsNone) {
    sk::World world;
    sk::Entity& e = world.createEntity("Gone");
    Probe::inst = &e.addComponent<Probe>();
    world.destroy(e);
    world.step(1.0f / 60.0f);
    EXPECT_EQ(game::statics().find("Probe.inst")->read(), nullptr);
    // Statics outlive the test's world, so they are put back for whichever test runs next.
    game::resetStatics();
}

}  // namespace

// The splash scenes and the whole road, headless with the simulated ad networks: build
// index 0 (ad manager, Loadings1) -> 1 (LoadingAdsScript) -> 2 (menu) -> level 1 in
// "Obstacle Course Test" -> "Next" -> both splashes again -> the menu on the mode played.

#include <gtest/gtest.h>

#include "game/ads/ad_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/splash.h"
#include "game/progress/statics.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/ui/button_press.h"
#include "platform/ui/text.h"
#include "tests/game/flow/gameplay_scene.h"
#include "tests/game/flow/menu_scene.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace flowtest;
using sk::ads::AdEvent;
using sk::ads::AdKind;
using sk::ads::AdNetworkId;

// Each test starts from reset statics and checks a timed step from both sides: an event due at 6 s
// is absent after 5.9 s and present 0.2 s later, so frame rounding cannot decide the result.
class RoadTest : public sk::testing::WorldTest {
protected:
    RoadTest() {
        game::resetStatics();
        registerFlow(*world);
        world->scenes().setBuildList({{"Splash", [](sk::World& w) {
                                           w.createEntity("ADManager").addComponent<game::ADManager>();
                                           w.createEntity("Splash").addComponent<game::Loadings1>();
                                           return sk::Status();
                                       }},
                                      {"SplashAds", [](sk::World& w) {
                                           w.createEntity("SplashAds").addComponent<game::LoadingAdsScript>();
                                           return sk::Status();
                                       }}});
        // These add to the list set above, so they must come after it; the menu then lands on
        // index 2, where the second splash leads.
        addMenuScene(*world);
        addGameplayScene(*world, {});
    }
    // The body runs before the base fixture lets go of the world, so the statics are cleared while
    // that world still exists.
    ~RoadTest() override { game::resetStatics(); }

    sk::ads::AdNetworks& ads() { return world->service<sk::ads::AdNetworks>(); }
    int scene() { return world->scenes().activeIndex(); }
    std::vector<sk::ads::AdTimelineEntry> appOpenShows() {
        return ads().timeline().select({.network = AdNetworkId::Primary, .kind = AdKind::AppOpen, .event = AdEvent::Show});
    }
    // Takes the placement of every visible banner, with no filter by size or place, so the exact
    // comparison in the timing test also fails on an extra banner.
    std::vector<std::string> smallTopBanners() {
        std::vector<std::string> out;
        for (auto& b : ads().visibleNow().banners) out.push_back(b.placement);
        return out;
    }
};

// Times add up from the load of index 0: the ad is due between 0.75 and 0.85 s, and the scene
// changes between 2.95 and 3.05 s whether or not an ad came.
TEST_F(RoadTest, SplashesKeepTheirTimingWithAndWithoutAnAppOpenAd) {
    for (bool adReady : {true, false}) {
        SCOPED_TRACE(adReady);
        game::resetStatics();
        // A copy by value, because the assignment below destroys the world that holds the list.
        auto list = world->scenes().buildList();
        world = std::make_unique<sk::World>();
        registerFlow(*world);
        world->scenes().setBuildList(list);
        // Set before the load, so the ad manager made by index 0 already meets the failure. The
        // banners are still expected in this pass.
        if (!adReady) ads().simulatedPrimary()->setLoad(AdKind::AppOpen, sk::ads::LoadScript::failing());
        world->clock().setTimeScale(0);  // as a finished mission leaves it
        ASSERT_TRUE(world->scenes().loadNow(0));

        seconds(0.75f);
        EXPECT_TRUE(appOpenShows().empty());
        seconds(0.1f);
        EXPECT_EQ(appOpenShows().size(), adReady ? 1u : 0u);
        seconds(2.1f);
        EXPECT_EQ(scene(), 0);
        seconds(0.1f);
        EXPECT_EQ(scene(), 1);

        // The second splash: two small top banners from 2 s to 5 s, then the menu at 6 s.
        if (adReady) ads().closeFullScreen(sk::ads::UserAction::Closed);
        // About 1.95 s into the second splash; the later checks fall near 2.15, 5.05 and 6.05 s.
        seconds(1.9f);
        EXPECT_TRUE(smallTopBanners().empty());
        seconds(0.2f);
        EXPECT_EQ(smallTopBanners(), (std::vector<std::string>{"top-left-small", "top-right-small"}));
        seconds(2.9f);
        EXPECT_TRUE(smallTopBanners().empty());
        EXPECT_EQ(scene(), 1);
        seconds(1.0f);
        EXPECT_EQ(scene(), 2);
    }
}

TEST_F(RoadTest, SecondSplashStillLoadsTheMenuWhenNoBannerWasCreated) {
    // Index 0 is only a filler that keeps the splash under test at 1 and the menu at 2. Leaving
    // out the first splash is what leaves the world without an ad manager.
    world->scenes().setBuildList({world->scenes().buildList()[1], world->scenes().buildList()[1],
                                  world->scenes().buildList()[2]});
    ASSERT_TRUE(world->scenes().loadNow(1));  // no ad manager anywhere: nothing to show
    seconds(5.9f);
    EXPECT_EQ(scene(), 1);
    seconds(0.2f);
    EXPECT_EQ(scene(), 2);
}

TEST_F(RoadTest, FromTheFirstSplashToLevelOneAndBackThroughNext) {
    ASSERT_TRUE(world->scenes().loadNow(0));
    // 3 s and 6 s for the two splashes plus 0.1 s of margin. The app-open ad is closed only
    // afterwards, so the road must not wait for it.
    seconds(9.1f);
    ASSERT_EQ(world->scenes().activeName(), "Menu");
    ads().closeFullScreen(sk::ads::UserAction::Closed);
    EXPECT_EQ(menu(*world).ctext->text, "0$");

    ASSERT_EQ(sk::pressButton(*world, "Menu_Function", "Play"), sk::PressResult::Clicked);
    ASSERT_EQ(sk::pressButton(*world, "Menu_Function", "M1"), sk::PressResult::Clicked);
    frames(1);
    ASSERT_EQ(sk::pressButton(*world, "Level_Selection_Fun", "1"), sk::PressResult::Clicked);
    seconds(5.9f);
    EXPECT_EQ(world->scenes().activeName(), "Menu");
    seconds(0.2f);
    ASSERT_EQ(world->scenes().activeName(), game::kGameplayScene);
    EXPECT_EQ(world->prefs().getInt("Level_No"), 1);
    EXPECT_TRUE(levelEntity(*world, 0).activeSelf());

    // Win level 1 and take "Next": both splashes again, then the mode just played.
    frames(1);
    // Inactive enemies count as beaten: one frame later the win panel is open and level 2 is
    // unlocked, which the click on "2" at the end relies on.
    for (sk::Entity* e : enemiesOf(*world, 0)) e->setActive(false);
    frames(1);
    ASSERT_TRUE(gameManager(*world).Win_Panel->activeSelf());
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked2"), 1);
    gameManager(*world).Game_Function("Next");
    frames(1);
    EXPECT_EQ(scene(), 0);
    EXPECT_TRUE(world->service<sk::AudioSystem>().paused());
    seconds(3.1f);
    EXPECT_EQ(scene(), 1);
    seconds(6.0f);
    ASSERT_EQ(scene(), 2);
    EXPECT_FALSE(world->service<sk::AudioSystem>().paused());
    frames(1);
    EXPECT_FALSE(menu(*world).Menu_Panel->activeSelf());
    EXPECT_TRUE(menu(*world).Level_Selection->activeSelf());
    EXPECT_EQ(sk::pressButton(*world, "Level_Selection_Fun", "2"), sk::PressResult::Clicked);
    // Index 0 was loaded twice and creates an ADManager each time, so a count of one shows that
    // they do not pile up.
    EXPECT_EQ(world->findObjectsOfType<game::ADManager>().size(), 1u);
}

TEST_F(RoadTest, IntroSoundPlaysTwoAndAHalfSecondsAfterEachEnable) {
    auto& lib = world->service<sk::AudioLibrary>();
    sk::Entity& e = world->createEntity("Intro");
    auto& source = e.addComponent<sk::AudioSource>();
    source.setPlayOnAwake(false);
    auto& intro = e.addComponent<game::LetStart>();
    intro.ss = &source;
    intro.so = lib.add("Intro", 1).value();
    auto played = [&] { return world->service<sk::AudioSystem>().countPlayed("Intro"); };

    seconds(2.4f);
    EXPECT_EQ(played(), 0u);
    seconds(0.2f);
    EXPECT_EQ(played(), 1u);
    // Enabling again must start a new full wait, so the second play is checked 2.6 s from here.
    e.setActive(false);
    e.setActive(true);
    seconds(2.6f);
    EXPECT_EQ(played(), 2u);
}

}  // namespace

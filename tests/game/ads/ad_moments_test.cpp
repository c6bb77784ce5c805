// The ad moments over the ad manager and the simulated networks, through real frames:
// each panel's banners, the interstitial whose turn "CO" says, the loading panel's
// routine, and moments reached before the primary network is ready.

#include <gtest/gtest.h>

#include <set>

#include "game/ads/ad_manager.h"
#include "game/ads/ad_moments.h"
#include "platform/ads/ad_networks.h"
#include "tests/support/world_fixture.h"

namespace game {
namespace {

using namespace sk::ads;
using Words = std::vector<std::string>;
using Banners = std::set<std::string>;

// The turn constants are the exact words of a Show entry. The secondary one also carries its
// placement name.
constexpr const char* kPrimaryTurn = "primary interstitial show";
constexpr const char* kSecondaryTurn = "secondary interstitial Interstitial_Android show";

class AdMomentsTest : public sk::testing::WorldTest {
protected:
    AdNetworks& ads() { return world->service<AdNetworks>(); }
    // The panels look the manager up when they are shown, so it has to exist before one is
    // activated.
    ADManager& addManager() {
        auto& m = world->createEntity("AD Manager").addComponent<ADManager>();
        m.gameID = "4000001";
        m.bannerPlacement = "Banner_Android";
        m.interstitialPlacement = "Interstitial_Android";
        m.rewardedVideoPlacement = "Rewarded_Android";
        return m;
    }
    // Both networks ready: primary after three frames, the secondary's placements 6 s later.
    void allReady() {
        addManager();
        // Covers the two 3 s waits of the secondary network, with half a second to spare.
        seconds(6.5f);
    }
    // A hidden panel carrying the moment; shown by activating it.
    template <class Moment>
    sk::Entity& panel(const std::string& name) {
        sk::Entity& e = world->createEntity(name);
        // The entity is made inactive before the component is added. In the other order the moment
        // would be enabled at once and would show its ads before the test asks for it.
        e.setActive(false);
        e.addComponent<Moment>();
        return e;
    }
    Banners visible() {
        Banners out;
        for (auto& b : ads().visibleNow().banners) out.insert(b.placement);
        return out;
    }
    // The interstitials asked for, in order.
    Words turns() {
        // Only Show entries count, so a primary turn that finds no ad and merely starts a load
        // does not appear.
        Words out;
        for (auto& e : ads().timeline().select({.kind = AdKind::Interstitial, .event = AdEvent::Show}))
            out.push_back(e.words());
        return out;
    }
    std::size_t primaryLoads() {
        return ads().timeline().count({.network = AdNetworkId::Primary, .kind = AdKind::Interstitial, .event = AdEvent::Load});
    }
    // The default of -99 keeps a missing key apart from a stored 0, which is a valid turn.
    int co() { return world->prefs().getInt("CO", -99); }
};

// Runs the same test for the three moments that share one set of corner banners. The base class
// depends on the template parameter, hence the `this->` before each inherited member.
template <class Moment>
class CornerMomentTest : public AdMomentsTest {};
using CornerMoments = ::testing::Types<CompleteAds, GamePlayAds, PauseAds>;
TYPED_TEST_SUITE(CornerMomentTest, CornerMoments);

TYPED_TEST(CornerMomentTest, ShowingThePanelShowsItsThreeBannersBeforeTheInterstitialAndHidingItHidesThem) {
    this->allReady();
    sk::Entity& p = this->template panel<TypeParam>("Panel");
    const std::size_t before = this->ads().timeline().size();
    p.setActive(true);
    EXPECT_EQ(this->visible(), (Banners{"top-left-small", "top-right-small", "bottom-right-large"}));
    Words calls;
    auto all = this->ads().timeline().entries();
    // Only Show entries made since the activation are kept, so the check covers the order of the
    // calls and ignores loads.
    for (std::size_t i = before; i < all.size(); ++i)
        if (all[i].event == AdEvent::Show) calls.push_back(all[i].words());
    EXPECT_EQ(calls, (Words{"primary banner top-left-small show", "primary banner top-right-small show",
                            "primary banner bottom-right-large show", kPrimaryTurn}));
    EXPECT_EQ(this->co(), 1);

    this->frames(5);
    p.setActive(false);
    EXPECT_EQ(this->visible(), Banners{});
    // Hiding the panel leaves the turn alone; only showing it passes the turn on.
    EXPECT_EQ(this->co(), 1);
}

TEST_F(AdMomentsTest, TheTurnAlternatesFromAFreshInstallAcrossPanelsAndEveryShowingOfOne) {
    allReady();
    // With no key stored, the first turn goes to the primary network.
    ASSERT_FALSE(world->prefs().hasKey("CO"));
    sk::Entity& pause = panel<PauseAds>("Pause");
    sk::Entity& complete = panel<CompleteAds>("Complete");
    sk::Entity& loading = panel<OnLoading>("Loading");
    auto showAndHide = [&](sk::Entity& p) {
        p.setActive(true);
        seconds(2.5f);  // long enough for the loading panel's turn and for an ad to close
        p.setActive(false);
        frames(2);
    };
    showAndHide(pause);
    EXPECT_EQ(co(), 1);
    showAndHide(pause);
    EXPECT_EQ(co(), 0);
    showAndHide(complete);
    showAndHide(loading);
    showAndHide(pause);
    // Five showings move CO through 1, 0, 1, 0, 1. The panels share this one value, so the
    // alternation carries on from one kind of panel to the next.
    EXPECT_EQ(turns(), (Words{kPrimaryTurn, kSecondaryTurn, kPrimaryTurn, kSecondaryTurn, kPrimaryTurn}));
    EXPECT_EQ(co(), 1);
}

TEST_F(AdMomentsTest, ACOOfTwoStillShowsAndHidesBannersButNeverAsksForAnInterstitial) {
    allReady();
    // A value other than 0 and 1 belongs to neither network, so no turn is taken and the value is
    // never rewritten.
    world->prefs().setInt("CO", 2);
    const std::size_t loads = primaryLoads();
    sk::Entity& complete = panel<CompleteAds>("Complete");
    sk::Entity& loading = panel<OnLoading>("Loading");
    complete.setActive(true);
    EXPECT_EQ(visible(), (Banners{"top-left-small", "top-right-small", "bottom-right-large"}));
    complete.setActive(false);
    loading.setActive(true);
    EXPECT_EQ(visible(), (Banners{"bottom-left-large", "bottom-right-large"}));
    seconds(2.5f);
    EXPECT_EQ(visible(), Banners{});
    EXPECT_EQ(turns(), Words{});
    // An attempted primary show without an ad would start a load, so the unchanged count rules
    // that out as well.
    EXPECT_EQ(primaryLoads(), loads);
    EXPECT_EQ(co(), 2);
}

TEST_F(AdMomentsTest, TheLoadingPanelShowsTheLargeBottomBannersThenTwoSecondsLaterTheTurnAndHidesFour) {
    allReady();
    ADManager::Instance(*world)->ShowBannerTopLeftSmall();  // the menu's top banners
    ADManager::Instance(*world)->ShowBannerTopRightSmall();
    sk::Entity& loading = panel<OnLoading>("Loading");
    loading.setActive(true);
    EXPECT_EQ(visible(), (Banners{"top-left-small", "top-right-small", "bottom-left-large", "bottom-right-large"}));
    // 1.95 s and then 0.1 s put the 2 s mark between two checks: nothing asked for before it, the
    // turn taken after it.
    seconds(1.95f);
    EXPECT_EQ(turns(), Words{});
    const std::size_t before = ads().timeline().size();
    seconds(0.1f);
    EXPECT_EQ(turns(), Words{kPrimaryTurn});
    Words after;
    auto all = ads().timeline().entries();
    // Keeps every banner event but only the Show of other kinds, so load entries do not disturb
    // the expected order.
    for (std::size_t i = before; i < all.size(); ++i)
        if (all[i].kind == AdKind::Banner || all[i].event == AdEvent::Show) after.push_back(all[i].words());
    EXPECT_EQ(after, (Words{kPrimaryTurn, "primary banner top-left-small hide", "primary banner top-right-small hide",
                            "primary banner bottom-left-large hide", "primary banner bottom-right-large hide"}));
    EXPECT_EQ(visible(), Banners{});
}

class LoadingCutShortTest : public AdMomentsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LoadingCutShortTest, TheLoadingPanelGoneWithinTwoSecondsAsksForNothingAndLeavesItsBannersUp) {
    const bool destroyed = GetParam();
    allReady();
    sk::Entity& loading = panel<OnLoading>("Loading");
    loading.setActive(true);
    seconds(1.5f);
    // Deactivating and destroying the panel must both stop the waiting routine, so the same checks
    // run for each.
    if (destroyed) world->destroy(loading);
    else loading.setActive(false);
    seconds(3.0f);
    EXPECT_EQ(turns(), Words{});
    EXPECT_FALSE(world->prefs().hasKey("CO"));
    // The banners are hidden by the last part of the routine, which never runs here, so they stay
    // up.
    EXPECT_EQ(visible(), (Banners{"bottom-left-large", "bottom-right-large"}));
}

INSTANTIATE_TEST_SUITE_P(HiddenOrDestroyed, LoadingCutShortTest, ::testing::Bool());

TEST_F(AdMomentsTest, WhileTimeIsFrozenTheLoadingPanelWaitsForItsTurn) {
    allReady();
    sk::Entity& loading = panel<OnLoading>("Loading");
    loading.setActive(true);
    // Time is frozen right after activation, so nearly the whole 2 s wait is still ahead when it
    // resumes.
    world->clock().setTimeScale(0);
    seconds(10.0f);
    EXPECT_EQ(turns(), Words{});
    world->clock().setTimeScale(1);
    seconds(2.1f);
    EXPECT_EQ(turns(), Words{kPrimaryTurn});
}

TEST_F(AdMomentsTest, BeforeThePrimaryNetworkIsReadyBannersDoNothingAndThePrimaryTurnOnlyStartsALoad) {
    addManager();
    sk::Entity& complete = panel<CompleteAds>("Complete");
    // No frame has run, so the manager has not started and holds neither banners nor an
    // interstitial.
    complete.setActive(true);
    EXPECT_EQ(ads().timeline().count({.kind = AdKind::Banner}), 0u);
    // This load comes from the show call itself, since start-up has requested nothing yet.
    EXPECT_EQ(primaryLoads(), 1u);
    EXPECT_EQ(turns(), Words{});
    // The turn is used up even though no ad appeared.
    EXPECT_EQ(co(), 1);
    frames(3);  // the banners are created now, and stay hidden
    EXPECT_EQ(ads().timeline().count({.kind = AdKind::Banner, .event = AdEvent::Create}), 9u);
    // The earlier banner calls were not stored, so the new banners do not appear on their own.
    EXPECT_EQ(visible(), Banners{});
}

TEST_F(AdMomentsTest, RemoveADSuppressesThePrimaryInterstitialButTheTurnStillPasses) {
    allReady();
    world->prefs().setInt("RemoveAD", 1);
    const std::size_t loads = primaryLoads();
    sk::Entity& pause = panel<PauseAds>("Pause");
    pause.setActive(true);
    EXPECT_EQ(turns(), Words{});
    EXPECT_EQ(primaryLoads(), loads);
    // The preference stops the ad but not the alternation, so the next showing belongs to the
    // secondary network.
    EXPECT_EQ(co(), 1);
}

TEST_F(AdMomentsTest, AMomentWithNoAdManagerAnywhereSaysWhereAndShowsNothing) {
    sk::Entity& canvas = world->createEntity("Canvas");
    // The parent makes the entity's path Canvas/Pause, which the log line has to name.
    sk::Entity& pause = world->createEntity("Pause", &canvas.transform());
    pause.setActive(false);
    pause.addComponent<PauseAds>();
    pause.setActive(true);
    EXPECT_TRUE(logs->contains("ad moment on Canvas/Pause: no ad manager in the game; banners and interstitial skipped"));
    // The moment gives up before it touches the turn, so a later showing with a manager still
    // begins with the primary network.
    EXPECT_FALSE(world->prefs().hasKey("CO"));
    // no manager, no banners of it up: closing the panel has nothing to hide or say (as when
    // the game shuts down and the manager goes first)
    pause.setActive(false);
    EXPECT_FALSE(logs->contains("hiding banners"));
}

}  // namespace
}  // namespace game

// The simulated ad networks: scripts answer loads in order, the user's action decides how
// a shown ad ends, what is on screen is what was shown and not yet closed, and the primary
// network's initialisation reports from a real background thread unless told otherwise.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ads/ad_networks.h"
#include "tests/support/world_fixture.h"

namespace sk::ads {
namespace {

// Both networks come from the same service and write to one timeline, so words() without a filter
// gives the events of both in the order they happened.
class SimulatedNetworksTest : public testing::WorldTest {
protected:
    AdNetworks& ads() { return world->service<AdNetworks>(); }
    SimulatedPrimaryNetwork& primary() { return *ads().simulatedPrimary(); }
    SimulatedSecondaryNetwork& secondary() { return *ads().simulatedSecondary(); }
    std::vector<std::string> words(AdFilter f = {}) { return ads().timeline().words(f); }
};

// Runs the same test once for each thread that the initialisation may report from.
class InitThreadTest : public SimulatedNetworksTest, public ::testing::WithParamInterface<CallbackThread> {};

TEST_P(InitThreadTest, InitialisationReportsOnTheScriptedThreadAndHandsOverByTheNextFrame) {
    primary().setInitThread(GetParam());
    const std::thread::id mainThread = std::this_thread::get_id();
    // Atomic because the callback may write it from the background thread while the test runs on
    // the main one.
    std::atomic<bool> reportedOffMain{false};
    bool continued = false;
    primary().initialize([&](const InitializationStatus&) {
        reportedOffMain = std::this_thread::get_id() != mainThread;
        // Work for the game goes through the executor instead of being done in the callback, whose
        // thread is not fixed. The flag is therefore set during a frame and can be a plain bool.
        world->executor().post([&] { continued = true; });
    });
    frames(1);  // reported after the frame's updates
    // The report comes after this frame's updates, so the posted work has to wait for the next
    // frame.
    EXPECT_FALSE(continued);
    frames(1);
    EXPECT_TRUE(continued);
    EXPECT_EQ(reportedOffMain.load(), GetParam() == CallbackThread::Background);
    EXPECT_EQ(primary().initReportedOffMainThread(), GetParam() == CallbackThread::Background);
    EXPECT_EQ(words(), (std::vector<std::string>{"primary init initialize", "primary init initialized"}));
}

INSTANTIATE_TEST_SUITE_P(Threads, InitThreadTest, ::testing::Values(CallbackThread::Background, CallbackThread::Main));

TEST_F(SimulatedNetworksTest, QueuedScriptsAnswerTheNextLoadsAheadOfTheStandingOneWithRealTimeLatency) {
    // The standing script answers with neither an ad nor an error. The two queued ones go first:
    // load 1 takes 2.0 s, load 2 takes 0.5 s, and load 3 finds the queue empty and gets the
    // standing script.
    primary().setLoad(AdKind::Interstitial, LoadScript::failing(std::nullopt));
    primary().queueLoad(AdKind::Interstitial, LoadScript::after(2.0f));
    primary().queueLoad(AdKind::Interstitial, LoadScript::after(0.5f));
    std::vector<std::string> results;
    auto load = [&] {
        primary().loadInterstitial("unit", AdRequestBuilder().addKeyword("k").build(),
                                   [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
                                       // Tells apart the three possible answers: an ad, an error,
                                       // or neither of them, which is written as "nothing".
                                       results.push_back(ad ? ad->responseInfo()->text : error ? error->message : "nothing");
                                   });
    };
    load();
    load();
    load();
    world->clock().setTimeScale(0);  // network latency is real time: a paused game still gets its ads
    seconds(1.0f);
    // Results come in the order of their latency, not of the calls: load 3 has no delay, load 2 is
    // due at 0.5 s, and load 1 is due at 2.0 s, so it shows up only in the check at 2.1 s.
    EXPECT_EQ(results, (std::vector<std::string>{"nothing", "simulated interstitial ad 2"}));
    seconds(1.1f);
    EXPECT_EQ(results, (std::vector<std::string>{"nothing", "simulated interstitial ad 2", "simulated interstitial ad 1"}));
    EXPECT_EQ(ads().timeline().select({.event = AdEvent::Load})[0].detail, "ad 1, unit unit, keywords k");
}

TEST_F(SimulatedNetworksTest, AShownAdHoldsTheScreenUntilThePlayerClosesItAndCanBeShownOnce) {
    // This ad does not end by itself; it stays up until closeFullScreen is called.
    primary().setShow(AdKind::Rewarded, ShowScript{.holdUntilClosed = true});
    std::shared_ptr<RewardedAd> ad;
    primary().loadRewarded("unit", {}, [&](std::shared_ptr<RewardedAd> a, std::optional<AdError>) { ad = a; });
    frames(1);
    ASSERT_TRUE(ad);
    ASSERT_TRUE(ad->canShowAd());
    int rewards = 0, closes = 0;
    // Handlers are attached before the show, so no event of the ad can be missed.
    ad->events().onAdFullScreenContentClosed = [&] { ++closes; };
    ad->show([&](const Reward& r) { rewards += static_cast<int>(r.amount); });
    // Half a second passes with nobody closing the ad, and it must still hold the screen.
    frames(30);
    ASSERT_TRUE(ads().visibleNow().fullScreen);
    EXPECT_EQ(ads().visibleNow().fullScreen->label, "primary rewarded ad 1");
    EXPECT_FALSE(ad->canShowAd());

    // a second full-screen ad cannot take the screen
    secondary().definePlacement("inter", AdKind::Interstitial);
    // The secondary network is taken through its steps in order, with a frame after each for the
    // answer: initialise, load, show. The show then fails only because the screen is taken, as the
    // detail below confirms.
    secondary().initialize("g", false, nullptr);
    frames(1);
    secondary().load("inter", nullptr);
    frames(1);
    secondary().show("inter", nullptr);
    frames(1);
    EXPECT_EQ(ads().timeline().select({.network = AdNetworkId::Secondary, .event = AdEvent::ShowFailed}).at(0).detail,
              "Another ad is being shown.");

    EXPECT_TRUE(ads().closeFullScreen(UserAction::Watched));
    // No frame runs between the close and these checks, so the reward and the close callback must
    // have come by the time closeFullScreen returns.
    EXPECT_EQ(rewards, 10);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(ads().visibleNow().fullScreen);
    // With nothing left on screen the call returns false and adds no entry for this ad.
    EXPECT_FALSE(ads().closeFullScreen(UserAction::Closed));
    EXPECT_EQ(words({.kind = AdKind::Rewarded}),
              (std::vector<std::string>{"primary rewarded load", "primary rewarded loaded", "primary rewarded show",
                                        "primary rewarded shown", "primary rewarded reward", "primary rewarded completed",
                                        "primary rewarded closed"}));
}

// What the user does, the state the listener must then receive, and the last entries the timeline
// must then hold.
struct CompletionCase {
    UserAction action;
    ShowCompletionState state;
    std::vector<std::string> ending;
};

class CompletionTest : public SimulatedNetworksTest, public ::testing::WithParamInterface<CompletionCase> {};

// Writes down each call in order. refOwner names the object whose lifetime decides whether the
// listener may still be called; a Ref to it does not keep it alive.
class RecordingListener final : public Object, public SecondaryShowListener {
public:
    const Object* refOwner() const override { return this; }
    void onShowFailure(const std::string&, SecondaryShowError, const std::string&) override { seen.push_back("failure"); }
    void onShowStart(const std::string&) override { seen.push_back("start"); }
    void onShowClick(const std::string&) override { seen.push_back("click"); }
    void onShowComplete(const std::string&, ShowCompletionState s) override { seen.push_back(std::string(toString(s))); }
    std::vector<std::string> seen;
};

TEST_P(CompletionTest, TheUsersActionDecidesTheSecondaryCompletionState) {
    // One second of viewing with a click, so 1.1 seconds after the show the ad has run to its end.
    secondary().setShow(ShowScript{.action = GetParam().action, .viewSeconds = 1.0f, .click = true});
    RecordingListener listener;
    secondary().initialize("g", true, nullptr);
    frames(1);
    // This show must fail, which puts "failure" first in the list and proves that a failed show
    // does not block the later one.
    secondary().show("Rewarded_Android", Ref<SecondaryShowListener>(&listener));  // nothing loaded yet
    frames(1);
    secondary().load("Rewarded_Android", nullptr);
    frames(1);
    secondary().show("Rewarded_Android", Ref<SecondaryShowListener>(&listener));
    seconds(1.1f);
    EXPECT_EQ(listener.seen, (std::vector<std::string>{"failure", "start", "click", std::string(toString(GetParam().state))}));
    std::vector<std::string> all = words({.kind = AdKind::Rewarded});
    // Compares only the tail, as the entries before it are the same for each action. The timeline
    // must hold at least as many entries as the expected ending.
    std::vector<std::string> ending(all.end() - static_cast<long>(GetParam().ending.size()), all.end());
    EXPECT_EQ(ending, GetParam().ending);
}

// Watched and Skipped each leave an entry of their own before "closed". Closed leaves none, so
// there the click comes right before it and the state is Unknown.
INSTANTIATE_TEST_SUITE_P(
    Actions, CompletionTest,
    ::testing::Values(
        CompletionCase{UserAction::Watched, ShowCompletionState::Completed,
                       {"secondary rewarded Rewarded_Android completed", "secondary rewarded Rewarded_Android closed"}},
        CompletionCase{UserAction::Skipped, ShowCompletionState::Skipped,
                       {"secondary rewarded Rewarded_Android skipped", "secondary rewarded Rewarded_Android closed"}},
        CompletionCase{UserAction::Closed, ShowCompletionState::Unknown,
                       {"secondary rewarded Rewarded_Android clicked", "secondary rewarded Rewarded_Android closed"}}));

TEST_F(SimulatedNetworksTest, AListenerWhoseOwnerIsGoneIsNotCalled) {
    auto listener = std::make_unique<RecordingListener>();
    secondary().show("inter", Ref<SecondaryShowListener>(listener.get()));  // fails: not initialised
    // The listener goes away after the show but before the frame that delivers the failure. The
    // call to it must be dropped, while the timeline still gets its show-failed entry.
    listener.reset();
    frames(1);
    EXPECT_EQ(words(), (std::vector<std::string>{"secondary interstitial inter show", "secondary interstitial inter show-failed"}));
}

TEST_F(SimulatedNetworksTest, BannersAreVisibleOnlyWhileLoadedAndNotHidden) {
    // The failing script is tied to one placement, whose name follows from the banner's size and
    // position. The medium rectangle at the bottom right gets it; the banner at the top,
    // "smart-top", loads as usual.
    primary().setLoad(AdKind::Banner, LoadScript::failing(), "bottom-right-large");
    auto top = primary().createBannerView("u", AdSize::banner(), AdPosition::Top);
    auto corner = primary().createBannerView("u", AdSize::mediumRectangle(), AdPosition::BottomRight);
    top->loadAd({});
    corner->loadAd({});
    EXPECT_TRUE(ads().visibleNow().banners.empty());  // still loading
    frames(1);
    ASSERT_EQ(ads().visibleNow().banners.size(), 1u);  // the failed one shows nothing
    EXPECT_EQ(ads().visibleNow().banners[0].placement, "smart-top");
    EXPECT_EQ(ads().visibleNow().banners[0].size, AdSize::banner());
    top->hide();
    EXPECT_TRUE(ads().visibleNow().banners.empty());
    // Showing the banner again undoes the hide, so the empty list after destroy is due to destroy
    // alone.
    top->show();
    top->destroy();
    EXPECT_TRUE(ads().visibleNow().banners.empty());
    EXPECT_EQ(words({.placement = "bottom-right-large"}),
              (std::vector<std::string>{"primary banner bottom-right-large create", "primary banner bottom-right-large load",
                                        "primary banner bottom-right-large load-failed"}));
}

}  // namespace
}  // namespace sk::ads

// The ad manager over the simulated networks, through real frames: publication, start-up
// order and hand-over, banners, the primary network's full-screen ads and the secondary
// network's callbacks, read back from the ad timeline and the log.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "game/ads/ad_manager.h"
#include "game/ads/register.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "tests/support/world_fixture.h"

namespace game {
namespace {

using namespace sk::ads;
using Words = std::vector<std::string>;

// These names are both the manager's secondary placements and the words the timeline prints for
// them, so the expected strings below depend on them.
constexpr const char* kInter = "Interstitial_Android";
constexpr const char* kRewarded = "Rewarded_Android";
constexpr const char* kBanner = "Banner_Android";

// The fixture gives each test a world with simulated networks. Tests advance it with frames() and
// seconds(), then judge the manager by the ad timeline and the log rather than by its internals.
class ADManagerTest : public sk::testing::WorldTest {
protected:
    AdNetworks& ads() { return world->service<AdNetworks>(); }
    SimulatedPrimaryNetwork& primary() { return *ads().simulatedPrimary(); }
    SimulatedSecondaryNetwork& secondary() { return *ads().simulatedSecondary(); }

    // The fields are filled in after the component is added but before a frame runs, so the
    // manager's start already sees them. Tests that change a further setting must do so in the
    // same gap.
    ADManager& addManager(const std::string& name = "AD Manager") {
        auto& m = world->createEntity(name).addComponent<ADManager>();
        m.gameID = "4000001";
        m.bannerPlacement = kBanner;
        m.interstitialPlacement = kInter;
        m.rewardedVideoPlacement = kRewarded;
        return m;
    }
    // Frame 1 starts the manager, frame 2 runs the hand-over, frame 3 delivers the loads.
    ADManager& readyManager() {
        ADManager& m = addManager();
        frames(3);
        return m;
    }
    // ... and 3 s later the secondary network initialises, 3 s after that its placements load.
    ADManager& allReady() {
        ADManager& m = readyManager();
        // The two 3 s waits add up to 6 s, and the extra 0.2 s covers the frames lost to rounding
        // and callbacks.
        seconds(6.2f);
        return m;
    }

    // Filter members that are left out match everything, so the default filter returns the whole
    // timeline and {.kind = ...} spans both networks.
    Words words(AdFilter f = {}) { return ads().timeline().words(f); }
    std::size_t count(AdFilter f) { return ads().timeline().count(f); }
    std::vector<AdTimelineEntry> select(AdFilter f) { return ads().timeline().select(f); }
    // Being a set, the result ignores order and collapses repeats, so it tells which placements
    // are up but not how often they were shown.
    std::set<std::string> visibleBanners() {
        std::set<std::string> out;
        for (auto& b : ads().visibleNow().banners) out.insert(b.placement);
        return out;
    }
    // The whole text must match, so a line that merely contains the wanted words is not counted.
    std::size_t lines(const std::string& exact) {
        return static_cast<std::size_t>(std::count_if(logs->lines().begin(), logs->lines().end(),
                                                       [&](const sk::LogLine& l) { return l.text == exact; }));
    }
    // Loads of a secondary placement, after index `from`: "listener" or "no listener".
    Words secondaryLoads(const std::string& placement, std::size_t from = 0) {
        // The network leaves the detail empty when a load carries a listener, and that case is
        // given a readable name here. Passing the earlier load count as `from` leaves just the
        // loads made since.
        Words out;
        auto all = select({.network = AdNetworkId::Secondary, .placement = placement, .event = AdEvent::Load});
        for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].detail.empty() ? "listener" : all[i].detail);
        return out;
    }
};

// ---- publication ---------------------------------------------------------------------------

TEST_F(ADManagerTest, ASecondManagerDestroysItselfAndLeavesTheFirstInCharge) {
    ADManager& first = readyManager();
    ASSERT_EQ(ADManager::Instance(*world).get(), &first);
    EXPECT_TRUE(first.entity().persistent());

    // The Ref turns false once its component is destroyed, so it can be tested after the frame,
    // where a plain reference would dangle.
    sk::Ref<ADManager> second = addManager("Second");
    frames(1);
    EXPECT_FALSE(second);
    EXPECT_EQ(ADManager::Instance(*world).get(), &first);
    // Seven seconds outlast both 3 s waits, so a second manager that had still started its delayed
    // work would show up in the counts below.
    seconds(7.0f);
    EXPECT_EQ(count({.kind = AdKind::Init, .event = AdEvent::Initialize}), 2u);  // one per network
    EXPECT_EQ(ads().simulatedAppState()->subscribers(), 1u);
    first.ShowBannerTopLeftSmall();
    EXPECT_EQ(visibleBanners(), std::set<std::string>{"top-left-small"});
}

// Asks for the manager from inside its own creation step and keeps what it saw at that moment.
// Persistence is recorded there and then, because a check made after the load could not tell who
// had set it.
class InstanceProbe final : public sk::Component {
public:
    void onCreate() override {
        found = ADManager::Instance(world());
        persistentWhenFound = found && found->entity().persistent();
    }
    sk::Ref<ADManager> found;
    bool persistentWhenFound = false;
};

TEST_F(ADManagerTest, InstanceFindsAndPublishesAManagerWhoseCreationHasNotRunYet) {
    EXPECT_FALSE(ADManager::Instance(*world));  // none anywhere
    InstanceProbe* probe = nullptr;
    // The probe is added before the manager so that its creation step comes first. In the other
    // order the manager could already have published itself, and the lookup would have nothing to
    // find on its own.
    world->scenes().setBuildList({{"Splash", [&](sk::World& w) {
                                       probe = &w.createEntity("Probe").addComponent<InstanceProbe>();
                                       w.createEntity("AD Manager").addComponent<ADManager>();
                                       return sk::Status();
                                   }}});
    // The builder runs during this call and sets the probe pointer, which is null until then.
    ASSERT_TRUE(world->scenes().loadNow(0));
    ASSERT_TRUE(probe->found);
    EXPECT_TRUE(probe->persistentWhenFound);
    frames(2);
    ASSERT_TRUE(probe->found);  // its own creation step found itself published and kept it
    EXPECT_EQ(ADManager::Instance(*world), probe->found);
    // One manager creates nine banners. Eighteen would mean that start-up ran twice, and none that
    // the manager took itself for a duplicate.
    EXPECT_EQ(count({.kind = AdKind::Banner, .event = AdEvent::Create}), 9u);
}

// ---- start-up ------------------------------------------------------------------------------

TEST_F(ADManagerTest, StartUpConfiguresThenInitialisesAndRequestsEveryPrimaryAdOnTheMainThread) {
    readyManager();
    EXPECT_TRUE(primary().iosAppPauseOnBackground());
    EXPECT_EQ(primary().requestConfiguration().tagForChildDirectedTreatment, ChildDirectedTag::True);
    // The detail is recorded with the initialize call, so it proves that both settings were in
    // place before the call and not merely by the end of the test. Entry 0 is the primary
    // network's, since the secondary one starts 3 s later.
    EXPECT_EQ(select({.event = AdEvent::Initialize}).at(0).detail, "child-directed yes, pause on background yes");
    // The report comes from another thread, while the next check demands that no call into the
    // network does. Together they show that the work was handed over.
    EXPECT_TRUE(primary().initReportedOffMainThread());
    EXPECT_EQ(primary().callsOffMainThread(), 0u);

    // The list holds 2 init entries, 9 banners with 3 entries each and 3 full-screen loads, 32 in
    // all. Each banner is hidden straight after its load is requested, before the next one is
    // created.
    Words expected{"primary init initialize", "primary init initialized"};
    for (const char* p : {"smart-top", "bottom-left-small", "bottom-right-small", "top-left-small", "top-right-small",
                          "bottom-left-large", "bottom-right-large", "top-left-large", "top-right-large"})
        for (const char* e : {"create", "load", "hide"}) expected.push_back(std::string("primary banner ") + p + " " + e);
    expected.insert(expected.end(), {"primary interstitial load", "primary rewarded load", "primary app-open load"});
    Words all = words({.network = AdNetworkId::Primary});
    // Only the beginning of the timeline is compared, because the load completions follow these
    // requests. The size check keeps the iterator range below within bounds.
    ASSERT_GE(all.size(), expected.size());
    EXPECT_EQ(Words(all.begin(), all.begin() + static_cast<long>(expected.size())), expected);

    auto loads = select({.network = AdNetworkId::Primary, .event = AdEvent::Load});
    // Returns the detail of the first load of that kind, or an empty string when there was none,
    // which then fails the comparison.
    auto detailOf = [&](AdKind k) {
        for (auto& e : loads)
            if (e.kind == k) return e.detail;
        return std::string();
    };
    // Ad numbers run across the full-screen kinds in request order. The nine banner loads made
    // earlier take none, so the interstitial is ad 1.
    EXPECT_EQ(detailOf(AdKind::Interstitial), "ad 1, unit " + std::string(kDefaultInterstitialAdUnit) + ", keywords action game");
    EXPECT_EQ(detailOf(AdKind::Rewarded), "ad 2, unit " + std::string(kDefaultRewardedAdUnit) + ", keywords action game");
    EXPECT_EQ(detailOf(AdKind::AppOpen), "ad 3, unit " + std::string(kDefaultOpenAdUnit) + ", landscape");
    for (const char* line : {"Loading the interstitial ad.", "Loading the rewarded ad.", "Loading the app open ad.",
                             "Interstitial ad loaded with response : simulated interstitial ad 1",
                             "Rewarded ad loaded with response : simulated rewarded ad 2",
                             "App open ad loaded with response : simulated app-open ad 3"})
        EXPECT_EQ(lines(line), 1u) << line;
}

TEST_F(ADManagerTest, TheSecondaryNetworkStartsThreeSecondsInAndLoadsThreeSecondsAfterItIsReady) {
    addManager();
    // The steps bracket each wait from both sides: nothing at 2.9 s, initialised by 3.1 s, no
    // loads at 6.0 s, all three by 6.2 s.
    seconds(2.9f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary}), 0u);
    seconds(0.2f);
    EXPECT_EQ(words({.network = AdNetworkId::Secondary}), (Words{"secondary init initialize", "secondary init initialized"}));
    seconds(2.9f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Load}), 0u);
    seconds(0.2f);
    auto loads = select({.network = AdNetworkId::Secondary, .event = AdEvent::Load});
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].words(), "secondary banner Banner_Android load");
    EXPECT_EQ(loads[1].words(), "secondary interstitial Interstitial_Android load");
    EXPECT_EQ(loads[2].words(), "secondary rewarded Rewarded_Android load");
    // The second wait is measured from the initialised event, not from the start of the game. The
    // tolerance of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_NEAR(loads[0].time - select({.network = AdNetworkId::Secondary, .event = AdEvent::Initialized}).back().time, 3.0, 0.02);
}

TEST_F(ADManagerTest, InItAndLoadAdsWaitWhileTimeIsFrozen) {
    addManager();
    // One frame lets the manager start, so the 3 s wait is already running when time freezes.
    frames(1);
    world->clock().setTimeScale(0);
    // Ten seconds would exhaust a 3 s wait that ignored the time scale, so an empty timeline shows
    // that the wait follows scaled time.
    seconds(10.0f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary}), 0u);
    world->clock().setTimeScale(1);
    seconds(3.1f);
    ASSERT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Initialized}), 1u);
    // The wait before the loads is a separate one, so it gets a freeze of its own.
    world->clock().setTimeScale(0);
    seconds(10.0f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Load}), 0u);
    world->clock().setTimeScale(1);
    seconds(3.1f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Load}), 3u);
}

// ---- the hand-over from the network's thread -----------------------------------------------

// Run under ThreadSanitizer in CI: the network reports on its own thread while frames run.
TEST_F(ADManagerTest, HandOverRunsTheContinuationOnTheMainThreadInTheNextFrame) {
    addManager();
    frames(1);  // start: initialisation reported from the network's thread
    // Banners are created only by the continuation, so their absence shows that it has not run
    // inside the start-up frame.
    EXPECT_EQ(count({.kind = AdKind::Banner}), 0u);
    frames(1);  // the continuation, drained at the frame update
    EXPECT_TRUE(primary().initReportedOffMainThread());
    EXPECT_EQ(count({.kind = AdKind::Banner, .event = AdEvent::Create}), 9u);
    EXPECT_EQ(primary().callsOffMainThread(), 0u);
}

// Destroys its target in start(), that is, during the first frame, the same frame in which the
// manager starts the network.
class Destroyer final : public sk::Component {
public:
    // Must be set before the first frame, because start() dereferences it.
    sk::Ref<sk::Entity> target;
    void start() override { world().destroy(*target); }
};

TEST_F(ADManagerTest, HandOverDropsTheContinuationOfAManagerDestroyedWhileTheNetworkReports) {
    ADManager& m = addManager();
    // This entity comes after the manager, and the single Initialized entry checked below confirms
    // that the manager had begun initialisation before it was destroyed.
    world->createEntity("Destroyer").addComponent<Destroyer>().target = &m.entity();
    frames(3);  // frame 1: the network reports on its thread while the manager is being destroyed
    // The network did report, so the missing banners come from the dropped continuation and not
    // from a report that never arrived.
    EXPECT_EQ(count({.kind = AdKind::Init, .event = AdEvent::Initialized}), 1u);
    EXPECT_EQ(count({.kind = AdKind::Banner}), 0u);
    // An empty queue shows that the continuation was consumed, not left waiting for a later frame.
    EXPECT_EQ(world->executor().pending(), 0u);
    EXPECT_EQ(primary().callsOffMainThread(), 0u);
}

// ---- foreground ----------------------------------------------------------------------------

TEST_F(ADManagerTest, ReturningToTheForegroundShowsTheHeldAppOpenAdOnlyWhileItCanBeShown) {
    // The long latency opens a window in which the app changes state while no app-open ad has been
    // requested.
    primary().setInitLatency(10.0f);
    addManager();
    frames(2);
    SimulatedAppState& app = *ads().simulatedAppState();
    app.set(AppState::Background);
    app.set(AppState::Foreground);  // before the primary network is ready
    EXPECT_EQ(lines("App State changed to : Background"), 1u);
    EXPECT_EQ(lines("App State changed to : Foreground"), 1u);
    // No entry of any event is allowed, so a return to the foreground at this point must not even
    // start a load.
    EXPECT_EQ(count({.kind = AdKind::AppOpen}), 0u);

    seconds(10.1f);
    // The state was already Foreground. Setting it again still notifies the manager, so no trip
    // through Background is needed.
    app.set(AppState::Foreground);
    EXPECT_EQ(lines("Showing app open ad."), 1u);
    frames(2);  // shown and closed
    app.set(AppState::Foreground);  // the same ad, spent: the network says no
    frames(2);
    EXPECT_EQ(lines("Showing app open ad."), 1u);
    // There is a single load in the list: neither closing the ad nor coming back with a spent one
    // requests another.
    EXPECT_EQ(words({.kind = AdKind::AppOpen}), (Words{"primary app-open load", "primary app-open loaded", "primary app-open show",
                                                        "primary app-open shown", "primary app-open completed",
                                                        "primary app-open closed"}));
}

TEST_F(ADManagerTest, IsAdAvailableFollowsTheAppOpenHandleNotTheNetwork) {
    // The delay keeps the first load in flight long enough to observe the state before a handle
    // exists.
    primary().queueLoad(AdKind::AppOpen, LoadScript::after(1.0f));
    ADManager& m = addManager();
    frames(2);
    EXPECT_FALSE(m.IsAdAvailable());  // first load in flight
    seconds(1.1f);
    EXPECT_TRUE(m.IsAdAvailable());
    m.ShowAppOpenAd();
    frames(3);
    // The ad is spent and the network would refuse to show it again, yet the answer stays true
    // because the handle is still held.
    EXPECT_TRUE(m.IsAdAvailable());  // shown, still held
    primary().queueLoad(AdKind::AppOpen, LoadScript::failing("No fill.", 1.0f));
    m.LoadAppOpenAd();
    // The old ad is given up when the request is made, not when its result arrives, so
    // availability drops before the outcome is known.
    EXPECT_FALSE(m.IsAdAvailable());  // destroyed for the new load
    seconds(1.1f);
    // The failed load brings no new handle, and the previous one is already gone.
    EXPECT_FALSE(m.IsAdAvailable());
    EXPECT_EQ(lines("app open ad failed to load an ad with error : No fill."), 1u);
}

TEST_F(ADManagerTest, AppOpenEventsWriteTheirLines) {
    // A click happens only when the show script asks for it, and the fourth line below depends on
    // that.
    primary().setShow(AdKind::AppOpen, ShowScript{.click = true});
    ADManager& m = readyManager();
    m.ShowAppOpenAd();
    frames(2);
    for (const char* line : {"App open ad full screen content opened.", "App open ad recorded an impression.",
                             "App open ad paid 1500 USD.", "App open ad was clicked.",
                             "App open ad full screen content closed."})
        EXPECT_EQ(lines(line), 1u) << line;

    // The ad was spent by the first show, so without this override the manager would stop at its
    // own check and never reach the failing open.
    primary().setCanShow(AdKind::AppOpen, true);  // the network claims it can, but opening fails
    primary().setShow(AdKind::AppOpen, ShowScript{.failure = "Timed out."});
    m.ShowAppOpenAd();
    frames(1);
    EXPECT_EQ(lines("App open ad failed to open full screen content with error : Timed out."), 1u);
}

// ---- banners -------------------------------------------------------------------------------

TEST_F(ADManagerTest, BannerCallsBeforeTheBannersExistDoNothingAndTheBannersStartHidden) {
    // One second of latency leaves time to call the banner methods while no banner exists.
    primary().setInitLatency(1.0f);
    ADManager& m = addManager();
    frames(2);
    m.ShowBannerTopLeftSmall();
    m.ShowBannerBottomRightLarge();
    m.ShowSmartTopBanner();
    m.HideBannerTopRightSmall();
    m.HideAllBanner();
    // The calls leave no trace in the timeline. They are not remembered either: after the banners
    // load, the visible set is still empty although three shows were asked for.
    EXPECT_EQ(count({.kind = AdKind::Banner}), 0u);
    seconds(1.1f);
    EXPECT_EQ(count({.kind = AdKind::Banner, .event = AdEvent::Loaded}), 9u);
    EXPECT_TRUE(visibleBanners().empty());
    m.ShowBannerTopLeftSmall();
    EXPECT_EQ(visibleBanners(), std::set<std::string>{"top-left-small"});
}

// Pairs the show and hide methods of one banner with the placement they should drive, so a single
// loop can check them all.
struct BannerOp {
    void (ADManager::*show)();
    void (ADManager::*hide)();
    const char* placement;
};

TEST_F(ADManagerTest, EachShowAndHideDrivesItsOwnPlacementAndTheFirstHideWins) {
    ADManager& m = readyManager();
    const BannerOp ops[] = {
        {&ADManager::ShowBannerTopLeftSmall, &ADManager::HideBannerTopLeftSmall, "top-left-small"},
        {&ADManager::ShowBannerTopRightSmall, &ADManager::HideBannerTopRightSmall, "top-right-small"},
        {&ADManager::ShowBannerBottomLeftSmall, &ADManager::HideBannerBottomLeftSmall, "bottom-left-small"},
        {&ADManager::ShowBannerBottomRightSmall, &ADManager::HideBannerBottomRightSmall, "bottom-right-small"},
        {&ADManager::ShowBannerTopLeftLarge, &ADManager::HideBannerTopLeftLarge, "top-left-large"},
        {&ADManager::ShowBannerTopRightLarge, &ADManager::HideBannerTopRightLarge, "top-right-large"},
        {&ADManager::ShowBannerBottomLeftLarge, &ADManager::HideBannerBottomLeftLarge, "bottom-left-large"},
        {&ADManager::ShowBannerBottomRightLarge, &ADManager::HideBannerBottomRightLarge, "bottom-right-large"},
        {&ADManager::ShowSmartTopBanner, &ADManager::HideSmartTopBanner, "smart-top"},
    };
    // Each round ends with nothing visible, so the next comparison would expose a method that
    // drives another banner's placement.
    for (const BannerOp& op : ops) {
        SCOPED_TRACE(op.placement);
        (m.*op.show)();
        (m.*op.show)();  // a second screen shows the same placement
        // Visibility is not counted: after two shows, one hide is enough to take the banner down.
        EXPECT_EQ(visibleBanners(), std::set<std::string>{op.placement});
        (m.*op.hide)();  // the first screen to hide it hides it for both
        EXPECT_TRUE(visibleBanners().empty());
    }

    // small and large banners in one corner are separate views
    m.ShowBannerTopLeftSmall();
    m.ShowBannerTopLeftLarge();
    EXPECT_EQ(visibleBanners(), (std::set<std::string>{"top-left-small", "top-left-large"}));
    // Remembering the size lets the loop below read just the entries written by HideAllBanner.
    const std::size_t before = ads().timeline().size();
    m.HideAllBanner();
    EXPECT_TRUE(visibleBanners().empty());
    Words hides;
    auto all = ads().timeline().entries();
    for (std::size_t i = before; i < all.size(); ++i) hides.push_back(all[i].placement + " " + std::string(toString(all[i].event)));
    // All nine banners are told to hide, although only two were up. The order is fixed and differs
    // from the order of creation: smart, then large, then small.
    EXPECT_EQ(hides, (Words{"smart-top hide", "top-left-large hide", "top-right-large hide", "bottom-right-large hide",
                            "bottom-left-large hide", "top-left-small hide", "top-right-small hide",
                            "bottom-right-small hide", "bottom-left-small hide"}));
}

TEST_F(ADManagerTest, TheSecondaryBannerRetriesEveryThreeSecondsWhileLoadingFails) {
    // setLoad holds for every later load of the placement until it is replaced, whereas queueLoad
    // serves one load. The retries need the lasting form.
    secondary().setLoad(LoadScript::failing("No fill."), kBanner);
    allReady();
    // The first attempt falls about 6 s in and the retries about 3 s apart, near 9 s and 12 s, so
    // three loads fit and a fourth does not.
    seconds(6.2f);
    auto loads = select({.network = AdNetworkId::Secondary, .kind = AdKind::Banner, .event = AdEvent::Load});
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[0].detail, "at top");
    EXPECT_NEAR(loads[1].time - loads[0].time, 3.0 + 1.0 / 60, 0.02);  // a frame to fail, then 3 s
    EXPECT_NEAR(loads[2].time - loads[1].time, 3.0 + 1.0 / 60, 0.02);
    EXPECT_EQ(lines("Banner Error: No fill."), 3u);

    secondary().setLoad(LoadScript{}, kBanner);
    // The pending retry succeeds as the fourth load. Nine seconds would leave room for two more,
    // so a total of four shows that success ends the retrying.
    seconds(9.0f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .kind = AdKind::Banner, .event = AdEvent::Load}), 4u);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .kind = AdKind::Banner, .event = AdEvent::Loaded}), 1u);
}

// ---- full-screen ads of the primary network ------------------------------------------------

TEST_F(ADManagerTest, RemoveADStopsThePrimaryInterstitialButNotTheSecondaryOne) {
    ADManager& m = allReady();
    world->prefs().setInt("RemoveAD", 1);
    // The count covers every event of the kind, so after the flag is set neither a show nor a
    // replacement load may slip through.
    const std::size_t primaryBefore = count({.network = AdNetworkId::Primary, .kind = AdKind::Interstitial});
    m.ShowPrimaryInterstitial();
    frames(2);
    EXPECT_EQ(count({.network = AdNetworkId::Primary, .kind = AdKind::Interstitial}), primaryBefore);

    m.ShowSecondaryInterstitial();
    frames(2);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .kind = AdKind::Interstitial, .event = AdEvent::Shown}), 1u);
    // the primary interstitial held is destroyed and a new one requested at once
    EXPECT_EQ(words({.network = AdNetworkId::Primary, .kind = AdKind::Interstitial}),
              (Words{"primary interstitial load", "primary interstitial loaded", "primary interstitial destroy",
                     "primary interstitial load", "primary interstitial loaded"}));
}

TEST_F(ADManagerTest, AShowBeforeTheFirstLoadCompletesStartsASecondLoadAndTheLaterCompletionWins) {
    // Scripts are handed out in request order. The start-up load takes 2 s and the show's own load
    // 0.5 s, so ad 4 arrives well before ad 1.
    primary().queueLoad(AdKind::Interstitial, LoadScript::after(2.0f));  // ad 1
    primary().queueLoad(AdKind::Interstitial, LoadScript::after(0.5f));  // the show's own load, ad 4
    ADManager& m = addManager();
    frames(2);
    m.ShowPrimaryInterstitial();
    // With no ad held, the show call requests one and shows nothing, which gives the second
    // loading line.
    EXPECT_EQ(lines("Loading the interstitial ad."), 2u);
    seconds(2.1f);
    EXPECT_EQ(lines("Interstitial ad loaded with response : simulated interstitial ad 4"), 1u);
    EXPECT_EQ(lines("Interstitial ad loaded with response : simulated interstitial ad 1"), 1u);
    m.ShowPrimaryInterstitial();
    frames(1);
    auto shows = select({.kind = AdKind::Interstitial, .event = AdEvent::Show});
    ASSERT_EQ(shows.size(), 1u);
    // Each completion replaces the held ad. Ad 1 was requested first but finished last, so it is
    // the one shown.
    EXPECT_EQ(shows[0].detail, "ad 1");
    EXPECT_EQ(count({.kind = AdKind::Interstitial, .event = AdEvent::Destroy}), 0u);  // ad 4 dropped, not destroyed
}

TEST_F(ADManagerTest, AHeldInterstitialTheNetworkWillNotShowIsReplacedAndTheNextShowableOneShown) {
    ADManager& m = readyManager();
    // Forces a refusal although the ad has loaded, which is the case of an ad that is held but
    // cannot be shown.
    primary().setCanShow(AdKind::Interstitial, false);
    m.ShowPrimaryInterstitial();
    // The list ends with a bare load because no frame has run since the call, so the replacement's
    // completion is still to come.
    EXPECT_EQ(words({.kind = AdKind::Interstitial}), (Words{"primary interstitial load", "primary interstitial loaded",
                                                            "primary interstitial destroy", "primary interstitial load"}));
    frames(1);
    // An empty optional lifts the override and lets the network judge for itself again.
    primary().setCanShow(AdKind::Interstitial, std::nullopt);
    m.ShowPrimaryInterstitial();
    frames(2);
    auto shown = select({.kind = AdKind::Interstitial, .event = AdEvent::Shown});
    ASSERT_EQ(shown.size(), 1u);
    // Start-up used numbers 1 to 3, so the replacement is ad 4.
    EXPECT_EQ(shown[0].detail, "ad 4");
}

struct FailureCase {
    AdKind kind;
    // Without a value the network fails the load and gives no error. The log line must then still
    // be written, ending right after the colon and space.
    std::optional<std::string> error;
    std::string line;
};

class LoadFailureTest : public ADManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailureTest, AFailedLoadWritesOneErrorLineAndNothingRetries) {
    // The failure applies to every load of this kind, so a retry would fail as well and push both
    // the error and load counts above one.
    primary().setLoad(GetParam().kind, LoadScript::failing(GetParam().error));
    ADManager& m = readyManager();
    seconds(1.0f);
    std::size_t errors = 0;
    // Every error line in the log is compared, so an unrelated error from elsewhere also fails the
    // test.
    for (auto& l : logs->lines())
        if (l.level == sk::LogLevel::Error) {
            ++errors;
            EXPECT_EQ(l.text, GetParam().line);
        }
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(count({.kind = GetParam().kind, .event = AdEvent::Load}), 1u);
    // Of the three kinds, only the app-open ad has an availability method that looks at its own
    // handle alone.
    if (GetParam().kind == AdKind::AppOpen) {
        EXPECT_FALSE(m.IsAdAvailable());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LoadFailureTest,
    ::testing::Values(FailureCase{AdKind::Interstitial, "No fill.", "interstitial ad failed to load an ad with error : No fill."},
                      FailureCase{AdKind::Interstitial, std::nullopt, "interstitial ad failed to load an ad with error : "},
                      FailureCase{AdKind::Rewarded, "Network error.", "Rewarded ad failed to load an ad with error : Network error."},
                      FailureCase{AdKind::Rewarded, std::nullopt, "Rewarded ad failed to load an ad with error : "},
                      FailureCase{AdKind::AppOpen, "No fill.", "app open ad failed to load an ad with error : No fill."},
                      FailureCase{AdKind::AppOpen, std::nullopt, "app open ad failed to load an ad with error : "}));

TEST_F(ADManagerTest, RewardedAvailabilityCountsEitherNetwork) {
    // Keeps the primary rewarded ad failing until the script is replaced near the end, so
    // availability in between can come only from the secondary network.
    primary().setLoad(AdKind::Rewarded, LoadScript::failing());
    ADManager& m = addManager();
    frames(3);
    EXPECT_FALSE(m.isRewardedVideoAvailable());
    seconds(6.2f);  // the secondary rewarded placement has loaded
    EXPECT_TRUE(m.isRewardedVideoAvailable());
    m.ShowPrimaryRewardedVideo();  // available, yet the primary network has nothing to show
    // With nothing held, the show call ends in a new load request instead of a show.
    EXPECT_EQ(words({.network = AdNetworkId::Primary, .kind = AdKind::Rewarded}).back(), "primary rewarded load");

    // The copy already loaded is unaffected, so the first show below succeeds and only the reloads
    // after it fail.
    secondary().setLoad(LoadScript::failing(), kRewarded);
    m.ShowSecondaryRewardedVideo();  // watched; the reload without a listener fails unseen
    seconds(1.0f);
    // Still true although nothing is loaded now: a load without a listener reports its failure to
    // nobody, so the manager's answer does not change.
    EXPECT_TRUE(m.isRewardedVideoAvailable());
    m.ShowSecondaryRewardedVideo();  // nothing loaded: the show fails and reloads with a listener
    seconds(1.0f);
    // The failed show reloads with a listener, and this time the failure reaches the manager and
    // clears the availability.
    EXPECT_FALSE(m.isRewardedVideoAvailable());

    primary().setLoad(AdKind::Rewarded, LoadScript{});
    // The first call finds no ad and only loads one. The second call, a frame later, shows it.
    m.ShowPrimaryRewardedVideo();
    frames(1);
    EXPECT_TRUE(m.isRewardedVideoAvailable());
    m.ShowPrimaryRewardedVideo();
    frames(2);
    EXPECT_EQ(lines("Rewarded ad rewarded the user. Type: coins, amount: 10."), 1u);
    // Nothing is requested after the show, so the primary network has no fresh ad to offer, and
    // the secondary one was ruled out above.
    EXPECT_FALSE(m.isRewardedVideoAvailable());  // the shown ad cannot be shown again
}

// ---- the secondary network -----------------------------------------------------------------

struct SecondaryShowCase {
    const char* placement;
    // How the simulated user ends the ad, which is what the completion callback receives.
    UserAction action;
    Words reloads;  // loads of the placement after the show
    // Whether the line about the ad not finishing is expected in the log.
    bool warning;
};

class SecondaryShowTest : public ADManagerTest, public ::testing::WithParamInterface<SecondaryShowCase> {};

TEST_P(SecondaryShowTest, AShowCompletionLogsAndReloadsThePlacement) {
    const SecondaryShowCase& c = GetParam();
    // No placement is named, so the script holds for whichever one the case shows.
    secondary().setShow(ShowScript{.action = c.action});
    ADManager& m = allReady();
    // Counting beforehand leaves the start-up load out of the comparison, so only loads caused by
    // the show are listed.
    const std::size_t loadsBefore = secondaryLoads(c.placement).size();
    if (std::string(c.placement) == kRewarded) m.ShowSecondaryRewardedVideo();
    else m.ShowSecondaryInterstitial();
    frames(3);
    // The completion callback writes the placement followed by dashes, so one such line means that
    // it ran once.
    EXPECT_EQ(lines(std::string(c.placement) + "-----------------------------"), 1u);
    EXPECT_EQ(lines("The ad did not finish due to an error."), c.warning ? 1u : 0u);
    EXPECT_EQ(secondaryLoads(c.placement, loadsBefore), c.reloads);
    EXPECT_TRUE(m.isRewardedVideoAvailable());
    EXPECT_EQ(lines("Rewarded ad rewarded the user. Type: coins, amount: 10."), 0u);  // no cash, nothing granted
}

// A watched rewarded ad reloads once, without a listener. Skipping or closing it adds a load with
// a listener first, and only closing warns. An interstitial gets the single plain reload however
// it ends.
INSTANTIATE_TEST_SUITE_P(
    Completions, SecondaryShowTest,
    ::testing::Values(SecondaryShowCase{kRewarded, UserAction::Watched, {"no listener"}, false},
                      SecondaryShowCase{kRewarded, UserAction::Skipped, {"listener", "no listener"}, false},
                      SecondaryShowCase{kRewarded, UserAction::Closed, {"listener", "no listener"}, true},
                      SecondaryShowCase{kInter, UserAction::Skipped, {"no listener"}, false},
                      SecondaryShowCase{kInter, UserAction::Closed, {"no listener"}, false}));

TEST_F(ADManagerTest, LoadAndShowFailuresReloadTheSecondaryPlacement) {
    // The script serves just the first interstitial load. The reload that follows falls back to
    // the default behaviour and succeeds, so there is an ad to show below.
    secondary().queueLoad(LoadScript::failing(), kInter);
    ADManager& m = allReady();
    EXPECT_EQ(secondaryLoads(kInter), (Words{"listener", "no listener"}));
    frames(1);
    m.ShowSecondaryInterstitial();  // the reload filled it
    frames(3);
    // From here on shows fail. A failed show reloads with a listener, unlike a completed one.
    secondary().setShow(ShowScript{.failure = "Video player error."});
    m.ShowSecondaryInterstitial();
    frames(1);
    // In order, these are the start-up load, the reload after its failure, the reload after the
    // completed show and the reload after the failed show.
    EXPECT_EQ(secondaryLoads(kInter), (Words{"listener", "no listener", "no listener", "listener"}));

    // The message does not matter: the call reloads both the interstitial and the rewarded
    // placement, each without a listener.
    m.OnSecondaryAdsError("any");
    EXPECT_EQ(secondaryLoads(kInter).back(), "no listener");
    EXPECT_EQ(secondaryLoads(kRewarded).back(), "no listener");
}

TEST_F(ADManagerTest, AFailedSecondaryInitialisationIsIgnoredAndShowsStillReachTheNetwork) {
    secondary().setInit(SecondaryInitScript{.succeed = false});
    ADManager& m = readyManager();
    // Ten seconds outlast both waits, so a retry of the initialisation or a late load would have
    // appeared by now.
    seconds(10.0f);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Load}), 0u);
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::Initialize}), 1u);
    m.ShowSecondaryRewardedVideo();
    frames(1);
    // The failure is recorded by the network itself, which shows that the manager passes the call
    // on without checking that initialisation succeeded.
    EXPECT_EQ(count({.network = AdNetworkId::Secondary, .event = AdEvent::ShowFailed}), 1u);
}

class TestModeTest : public ADManagerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TestModeTest, TestADSIsPassedToTheSecondaryNetwork) {
    ADManager& m = addManager();
    // Set before the first frame and read about 3 s in, when the manager initialises the secondary
    // network.
    m.TestADS = GetParam();
    seconds(3.1f);
    EXPECT_EQ(secondary().testMode(), GetParam());
    EXPECT_EQ(secondary().gameId(), "4000001");
}

INSTANTIATE_TEST_SUITE_P(Flags, TestModeTest, ::testing::Bool());

// ---- settings ------------------------------------------------------------------------------

TEST(ADManagerSettings, SettingsAreAuthoredFieldsAndTheAdUnitsHaveTheNetworksForm) {
    // No world is needed, since the fields and their defaults are read through the type registry
    // alone.
    sk::TypeRegistry types;
    registerAdsTypes(types);
    const sk::TypeInfo* info = types.find("ADManager");
    ASSERT_NE(info, nullptr);
    std::set<std::string> names;
    for (auto& f : info->fields) names.insert(f.name);
    // The sets must be equal, so adding, removing or renaming a registered field means changing
    // this list too.
    EXPECT_EQ(names, (std::set<std::string>{"gameID", "bannerPlacement", "interstitialPlacement", "rewardedVideoPlacement",
                                            "bannerSmartID", "bannerBottomLeftSmallAU", "bannerBottomRightSmallAU",
                                            "bannerTopLeftSmallAU", "bannerTopRightSmallAU", "bannerBottomRightLargeAU",
                                            "bannerBottomLeftLargeAU", "bannerTopLeftLargeAU", "bannerTopRightLargeAU",
                                            "openAdID", "interstitialID", "rewardedVideoID", "TestADS", "requestKeyword"}));

    // The component is freshly created with nothing assigned, so the values checked below are its
    // built-in defaults.
    std::unique_ptr<sk::Component> manager = types.create("ADManager");
    std::set<std::string> units;
    for (auto& f : info->fields) {
        // The suffix test is case-sensitive: TestADS falls outside it, while gameID matches and
        // has to be skipped by name. Twelve fields remain.
        if (!f.name.ends_with("AU") && !f.name.ends_with("ID") ) continue;
        if (f.name == "gameID") continue;
        const std::string v = f.write(*manager).get<std::string>();
        units.insert(v);
        // 38 characters are the prefix of 11, then 16 digits, a slash at index 27 and 10 more
        // digits.
        EXPECT_EQ(v.size(), 38u) << f.name;
        EXPECT_TRUE(v.starts_with("sk-app-pub-")) << f.name;
        EXPECT_EQ(v[27], '/') << f.name;
        EXPECT_TRUE(std::all_of(v.begin() + 11, v.begin() + 27, ::isdigit) && std::all_of(v.begin() + 28, v.end(), ::isdigit))
            << f.name;
    }
    // The twelve fields hold four different units between them, so several placements share a
    // default.
    EXPECT_EQ(units.size(), 4u);
    EXPECT_EQ(info->field("TestADS")->write(*manager), nlohmann::json(false));
    EXPECT_EQ(info->field("gameID")->write(*manager), nlohmann::json(""));
}

}  // namespace
}  // namespace game

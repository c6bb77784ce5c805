// The menu's share, rate and link buttons through real frames: social links paying cash
// in real seconds, no connection, the rewarded video, keys outside the table, the share
// intent as the Android bridge records it, and the buttons' bindings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/ads/ad_manager.h"
#include "game/ads/register.h"
#include "game/ads/share_and_rate.h"
#include "game/flow/menu.h"
#include "game/progress/statics.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/reflect.h"
#include "platform/device/android_bridge.h"
#include "platform/device/application.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"
#include "tests/support/world_fixture.h"

namespace game {
namespace {

using namespace sk::ads;
using Words = std::vector<std::string>;

class ShareAndRateTest : public sk::testing::WorldTest {
protected:
    // The statics outlive a world, so they are reset before the menu is made and again in the
    // destructor; otherwise cash or a published menu from one test would reach the next. The label
    // and the panels are assigned before the first frame is stepped.
    ShareAndRateTest() {
        resetStatics();
        sk::Entity& menuEntity = world->createEntity("Menu");
        Menu& menu = menuEntity.addComponent<Menu>();
        menu.ctext = &world->createEntity("Cash Label", &menuEntity.transform()).addComponent<sk::Text>();
        cashAssigned = &hiddenPanel("CashAssigned");
        connectionProb = &hiddenPanel("ConnectionProb");
        adsPanal = &hiddenPanel("AdsPanal");
        share = &world->createEntity("Share").addComponent<ShareAndRate>();
        share->CashAssigned = cashAssigned;
        share->ConnectionProb = connectionProb;
        share->AdsPanal = adsPanal;
        frames(1);
    }
    // Runs before the base class is torn down, so the world still exists while the statics are
    // cleared.
    ~ShareAndRateTest() override { resetStatics(); }

    // Panels start inactive, so finding one active later proves that the script switched it on.
    // The world keeps ownership of the entity.
    sk::Entity& hiddenPanel(const std::string& name) {
        sk::Entity& e = world->createEntity(name);
        e.setActive(false);
        return e;
    }
    // Both networks ready, the secondary's rewarded placement loaded.
    void adsReady() {
        // Kept out of the constructor so that only tests concerned with videos spend the 6.5
        // seconds. The ids are set before any time passes, so the manager has them when it first
        // runs.
        auto& m = world->createEntity("AD Manager").addComponent<ADManager>();
        m.gameID = "4000001";
        m.bannerPlacement = "Banner_Android";
        m.interstitialPlacement = "Interstitial_Android";
        m.rewardedVideoPlacement = "Rewarded_Android";
        seconds(6.5f);
    }
    sk::RecordingApplicationBackend& app() { return *world->service<sk::Application>().recorder(); }
    // Reads the saved amount, which is 0 while nothing has been stored. Menu::cashavail and the
    // label hold the same amount separately, so the payment test checks all three.
    int cash() { return world->prefs().getInt("Cash"); }
    std::string label() { return Menu::inst->ctext->text; }
    std::size_t rewardedShows() {
        return world->service<AdNetworks>().timeline().count(
            {.network = AdNetworkId::Secondary, .kind = AdKind::Rewarded, .event = AdEvent::Show});
    }

    ShareAndRate* share = nullptr;
    sk::Entity* cashAssigned = nullptr;
    sk::Entity* connectionProb = nullptr;
    sk::Entity* adsPanal = nullptr;
};

class SocialLinksTest : public ShareAndRateTest, public ::testing::WithParamInterface<float> {};

TEST_P(SocialLinksTest, ThreeLinksInARowPayAHundredEachFiveRealSecondsAfterTheirPress) {
    // The parameter scales game time only; the presses and waits below are in real seconds.
    world->clock().setTimeScale(GetParam());
    world->prefs().setInt("Cash", 1250);
    // Presses come at 0, 1 and 2 s, so the payments fall due at 5, 6 and 7 s. Each press runs its
    // own countdown, and a later one neither restarts nor cancels an earlier one.
    share->LinkClicks("FaceBook");
    seconds(1.0f);
    share->LinkClicks("Twitter");
    seconds(1.0f);
    share->LinkClicks("Youtube");
    // The links open at the press, in press order, well before any cash is paid.
    EXPECT_EQ(app().opened(), (Words{kDefaultFaceBookLink, kDefaultTwitterLink, kDefaultYoutubeLink}));

    seconds(2.9f);  // 4.9 s after the first press
    EXPECT_EQ(cash(), 1250);
    EXPECT_FALSE(cashAssigned->activeSelf());
    // Now at 5.05 s: the first payment alone is due, 1250 + 100 = 1350. The next two checks, at
    // 6.05 s and 7.05 s, each find another hundred.
    seconds(0.15f);
    EXPECT_EQ(cash(), 1350);
    EXPECT_EQ(Menu::cashavail, 1350);
    EXPECT_EQ(label(), "1350$");
    EXPECT_TRUE(cashAssigned->activeSelf());
    seconds(1.0f);
    EXPECT_EQ(cash(), 1450);
    seconds(1.0f);
    EXPECT_EQ(cash(), 1550);
    EXPECT_EQ(label(), "1550$");
    EXPECT_TRUE(cashAssigned->activeSelf());

    share->BackPanalFinc();
    EXPECT_FALSE(cashAssigned->activeSelf());
}

// At scale 0 game time stands still, so the payments arrive only if the countdown runs on real
// time.
INSTANTIATE_TEST_SUITE_P(TimeScales, SocialLinksTest, ::testing::Values(1.0f, 0.0f));

TEST_F(ShareAndRateTest, WithoutAConnectionASocialLinkShowsTheNoticeOpensNothingAndPaysNothing) {
    app().setReachability(sk::NetworkReachability::NotReachable);
    share->LinkClicks("Youtube");
    EXPECT_TRUE(connectionProb->activeSelf());
    // Longer than the five-second delay, so a payment started in spite of the missing connection
    // would show up in the checks.
    seconds(6.0f);
    EXPECT_TRUE(app().opened().empty());
    EXPECT_EQ(cash(), 0);
    EXPECT_FALSE(cashAssigned->activeSelf());
    share->BackPanalFinc1();
    EXPECT_FALSE(connectionProb->activeSelf());
}

TEST_F(ShareAndRateTest, LeavingTheMenuBeforeFiveSecondsGrantsNothing) {
    share->LinkClicks("Twitter");
    seconds(3.0f);
    // Deactivating the entity at 3 s ends the pending countdown. The further 3 s pass the moment
    // at which it would have paid.
    share->entity().setActive(false);
    seconds(3.0f);
    EXPECT_EQ(cash(), 0);
    EXPECT_FALSE(cashAssigned->activeSelf());
}

TEST_F(ShareAndRateTest, WatchAdsShowsTheSecondaryRewardedVideoWithoutAConnectionCheckOrCash) {
    adsReady();
    // The connection is dropped only after the video has loaded, so the show depends on the
    // script's own handling of the key and not on loading.
    app().setReachability(sk::NetworkReachability::NotReachable);
    share->LinkClicks("WatchAds");
    // Counted before any frame is stepped: the show is requested within the click itself.
    EXPECT_EQ(rewardedShows(), 1u);
    // Lets the video play to its end, so the zero cash below holds for a completed view and not
    // merely for a started one.
    seconds(6.0f);
    EXPECT_EQ(world->service<AdNetworks>().timeline().count(
                  {.network = AdNetworkId::Secondary, .kind = AdKind::Rewarded, .event = AdEvent::Completed}),
              1u);
    EXPECT_EQ(cash(), 0);
    EXPECT_FALSE(connectionProb->activeSelf());
    EXPECT_FALSE(cashAssigned->activeSelf());
}

TEST_F(ShareAndRateTest, AKeyOutsideTheTableDoesNothingEvenWhenOnlyItsCaseDiffers) {
    // A loaded video is needed here: without it a wrongly accepted "watchads" might show nothing
    // and go unnoticed.
    adsReady();
    // The accepted spellings are FaceBook, Twitter, Youtube and WatchAds. The lookup is exact: it
    // neither folds case nor trims, as " FaceBook" with its leading space shows.
    for (const char* key : {"facebook", "FACEBOOK", "Facebook", "twitter", "YouTube", "youtube", "watchads", "WATCHADS",
                            "", " FaceBook", "Instagram"})
        share->LinkClicks(key);
    seconds(6.0f);
    EXPECT_TRUE(app().opened().empty());
    EXPECT_EQ(rewardedShows(), 0u);
    EXPECT_EQ(cash(), 0);
    EXPECT_FALSE(connectionProb->activeSelf());
    EXPECT_FALSE(cashAssigned->activeSelf());
}

TEST_F(ShareAndRateTest, TheShareIntentIsBuiltAtTheEndOfTheFrameWithTheExactCallsAndStrings) {
    share->body = "Play it: https://example.com/store/skirmish";
    auto& android = *world->service<sk::Android>().recorder();
    share->OnAndroidTextSharingClick();
    // The click only schedules the work; the bridge sees no call until the frame has run.
    EXPECT_TRUE(android.calls().empty());
    frames(1);
    const std::string player = kAndroidPlayerClass;
    // The recorder numbers each returned object in order of creation. The setters return handles
    // of their own (#2 to #6), yet every later call still goes to the intent #1, which is also
    // what the chooser wraps. A call added, dropped or moved shifts the numbers after it.
    EXPECT_EQ(android.calls(),
              (Words{
                  "class android.content.Intent",
                  "new android.content.Intent() -> #1",
                  "android.content.Intent.ACTION_SEND -> \"android.intent.action.SEND\"",
                  "#1.setAction(\"android.intent.action.SEND\") -> #2",
                  "#1.setType(\"text/plain\") -> #3",
                  "android.content.Intent.EXTRA_SUBJECT -> \"android.intent.extra.SUBJECT\"",
                  "#1.putExtra(\"android.intent.extra.SUBJECT\", \"Amazing Game Enjoy It\") -> #4",
                  "android.content.Intent.EXTRA_TITLE -> \"android.intent.extra.TITLE\"",
                  "#1.putExtra(\"android.intent.extra.TITLE\", \"Text Sharing \") -> #5",
                  "android.content.Intent.EXTRA_TEXT -> \"android.intent.extra.TEXT\"",
                  "#1.putExtra(\"android.intent.extra.TEXT\", \"Play it: https://example.com/store/skirmish\") -> #6",
                  "class " + player,
                  player + ".currentActivity -> #7",
                  "android.content.Intent.createChooser(#1, \"Amazing Game Enjoy It And Share Via....\") -> #8",
                  "#7.startActivity(#8)",
              }));
}

TEST_F(ShareAndRateTest, ButtonsReachEachOperationThroughTheMethodRegistry) {
    sk::MethodRegistry& methods = world->service<sk::MethodRegistry>();
    registerAdsMethods(methods);
    // Looks a method up by type and name as a button binding does. An empty `arg` means the method
    // must be registered as taking none. The fatal check leaves only this lambda, so after a
    // missing method the test goes on to the next press.
    auto press = [&](const char* name, const std::string& arg = {}) {
        const sk::BoundMethod* m = methods.find(typeid(ShareAndRate), name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_EQ(m->arg, arg.empty() ? sk::MethodArg::None : sk::MethodArg::String) << name;
        m->call(*share, arg, nullptr);
    };
    press("LinkClicks", "Twitter");
    press("RateUs");
    EXPECT_EQ(app().opened(), (Words{kDefaultTwitterLink, kDefaultRateUri}));
    press("OniOSTextSharingClick");
    press("OnAndroidTextSharingClick");
    // The Android share is built at the end of the frame, so it needs this step before its calls
    // can be read.
    frames(1);
    // Handles 7 and 8 belong to the first share sequence, so the iOS press before it built no
    // intent of its own; a second sequence would have ended on higher numbers.
    EXPECT_EQ(world->service<sk::Android>().recorder()->calls().back(), "#7.startActivity(#8)");
    // Both panels are switched on so that each back button can be seen to hide its own and leave
    // the other alone.
    cashAssigned->setActive(true);
    connectionProb->setActive(true);
    press("BackPanalFinc");
    EXPECT_FALSE(cashAssigned->activeSelf());
    EXPECT_TRUE(connectionProb->activeSelf());
    press("BackPanalFinc1");
    EXPECT_FALSE(connectionProb->activeSelf());
}

TEST(ShareAndRateSettings, LinksTheStoreBodyAndTheRateUriAreAuthoredSettings) {
    sk::TypeRegistry types;
    registerAdsTypes(types);
    const sk::TypeInfo* info = types.find("ShareAndRate");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<sk::Component> share = types.create("ShareAndRate");
    // Only the first entry names std::pair; the others take its type. Each default is compared as
    // JSON, the form in which the field table writes it.
    for (auto [field, value] : {std::pair{"faceBookLink", kDefaultFaceBookLink}, {"twitterLink", kDefaultTwitterLink},
                                {"youtubeLink", kDefaultYoutubeLink}, {"body", kDefaultShareBody},
                                {"rateUri", kDefaultRateUri}}) {
        ASSERT_NE(info->field(field), nullptr) << field;
        EXPECT_EQ(info->field(field)->write(*share), nlohmann::json(value)) << field;
    }
    // The same registration call must also provide the other ad components, since a scene naming
    // an unregistered type could not create it.
    for (const char* type : {"GDPRScript", "CompleteAds", "GamePlayAds", "PauseAds", "MenuAds", "OnLoading"})
        EXPECT_NE(types.find(type), nullptr) << type;
}

}  // namespace
}  // namespace game

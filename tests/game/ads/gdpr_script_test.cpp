// The consent flow over the simulated consent platform, through real frames: when the
// form is loaded and shown, the user dismissing it until consenting, no form, an error at
// each step, a second script in a later scene, and an answer that outlives the script.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "game/ads/gdpr_script.h"
#include "game/ads/register.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "tests/support/world_fixture.h"

namespace game {
namespace {

using namespace sk::ads;
using Words = std::vector<std::string>;

class GDPRScriptTest : public sk::testing::WorldTest {
protected:
    // Dereferences the simulated platform's pointer without a check, so these tests need a world
    // whose AdNetworks runs on the simulation.
    SimulatedConsentPlatform& consent() { return *world->service<AdNetworks>().simulatedConsent(); }
    const AdTimeline& timeline() { return world->service<AdNetworks>().timeline(); }
    // Only the consent network's events are turned into words, so the exact comparisons below are
    // not disturbed by another network writing to the same timeline.
    Words words() { return timeline().words({.network = AdNetworkId::Consent}); }
    std::size_t count(AdKind kind, AdEvent event) {
        return timeline().count({.network = AdNetworkId::Consent, .kind = kind, .event = event});
    }
    GDPRScript& addScript(const std::string& name = "Consent") {
        return world->createEntity(name).addComponent<GDPRScript>();
    }
    // Keeps the text of Error lines alone and in log order; lines of other levels do not make a
    // comparison with this list fail.
    Words errors() {
        Words out;
        for (const sk::LogLine& l : logs->lines())
            if (l.level == sk::LogLevel::Error) out.push_back(l.text);
        return out;
    }
};

// The timeline words of each successful stage, in the order they are recorded. The tests join them
// into whole flows, so a missing, extra or reordered event breaks the equality.
const Words kUpdate{"consent init initialize", "consent init initialized"};
const Words kLoad{"consent form load", "consent form loaded"};
const Words kShowAndDismiss{"consent form show", "consent form shown", "consent form closed"};

Words concat(std::initializer_list<Words> parts) {
    Words out;
    for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(GDPRScriptTest, NotRequiredLoadsTheFormOnceAndNeverShowsItWithTheDebugRequestOfOurTestDevice) {
    consent().setMode(ConsentMode::NotRequired);
    addScript();
    // Comparing the whole flow after twenty frames proves two things at once: the form is loaded a
    // single time, and no show follows it.
    frames(20);
    EXPECT_EQ(words(), concat({kUpdate, kLoad}));
    EXPECT_TRUE(errors().empty());

    const auto& request = consent().lastParameters();
    // Both levels are checked before use, as the request may not have been made and its debug
    // settings may be absent; the lines after it dereference both.
    ASSERT_TRUE(request && request->debugSettings);
    EXPECT_EQ(request->debugSettings->debugGeography, DebugGeography::EEA);
    EXPECT_EQ(request->debugSettings->testDeviceHashedIds, Words{kDefaultConsentTestDevice});
    EXPECT_FALSE(request->tagForUnderAgeOfConsent);
}

TEST_F(GDPRScriptTest, OnOurTestDeviceTheDebugGeographyMakesConsentRequiredOutsideTheEEA) {
    consent().setMode(ConsentMode::NotRequired);
    // The setting that differs from the previous test. With the device's hash listed in the
    // request, the EEA debug geography takes effect and overrides NotRequired, so a form is shown.
    consent().setDeviceHashedId(kDefaultConsentTestDevice);
    addScript();
    frames(20);
    EXPECT_EQ(count(AdKind::Form, AdEvent::Show), 1u);
}

class DismissalsTest : public GDPRScriptTest, public ::testing::WithParamInterface<int> {};

// The form comes back after every dismissal while consent is required; once the user has
// consented one more form is loaded, kept, and not shown.
TEST_P(DismissalsTest, TheFormIsShownAgainAfterEachDismissalUntilConsentThenLoadedOnceMore) {
    const int dismissals = GetParam();
    consent().setMode(ConsentMode::Required);
    consent().setUser(ConsentUser::dismissing(dismissals));
    addScript();
    // Ten frames for each shown form, of which there are dismissals + 1, and ten for the last
    // load: 20 frames for 0 dismissals, 30 for 1 and 60 for 4.
    frames(10 * (dismissals + 2));

    Words expected = kUpdate;
    // Runs once more than the number of dismissals, because the form on which the user consents is
    // also loaded, shown and closed. One dismissal gives two rounds. The braced list copies
    // `expected` before the assignment replaces it.
    for (int i = 0; i <= dismissals; ++i) expected = concat({expected, kLoad, kShowAndDismiss});
    expected = concat({expected, kLoad});
    EXPECT_EQ(words(), expected);

    auto closes = timeline().select({.network = AdNetworkId::Consent, .event = AdEvent::Closed});
    // Fatal on a wrong count, since the indexing and back() below need exactly this many entries.
    ASSERT_EQ(closes.size(), static_cast<std::size_t>(dismissals + 1));
    for (int i = 0; i < dismissals; ++i) EXPECT_EQ(closes[static_cast<std::size_t>(i)].detail, "dismissed without consent");
    EXPECT_EQ(closes.back().detail, "consent given");
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(errors().empty());
}

// Consent on the first form, after one dismissal, and after several in a row.
INSTANTIATE_TEST_SUITE_P(Users, DismissalsTest, ::testing::Values(0, 1, 4));

TEST_F(GDPRScriptTest, NoFormAvailableEndsTheFlowAfterTheUpdate) {
    consent().setMode(ConsentMode::NoForm);
    addScript();
    frames(20);
    // The update succeeds and nothing else is recorded, so the absence of a form is found before a
    // load is tried.
    EXPECT_EQ(words(), kUpdate);
}

// One failing step and the words expected from it.
struct ErrorCase {
    ConsentStep step;
    Words flow;  // the whole flow, ending where the error stopped it
};

class ErrorTest : public GDPRScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ErrorTest, AnErrorIsLoggedOnceWithItsTextAndEndsTheFlowWhereItHappened) {
    consent().setMode(ConsentMode::Required);
    // A user who never consents would keep the form coming back, so a flow that carried on past
    // the error would add words during the sixty frames.
    consent().setUser(ConsentUser::refusing());
    consent().setError(GetParam().step, "Simulated consent error.");
    addScript();
    frames(60);
    EXPECT_EQ(words(), GetParam().flow);
    // Equality with a one-element list checks both the text and that it is logged a single time.
    EXPECT_EQ(errors(), Words{"Simulated consent error."});
}

// Each flow holds the stages that succeeded before the failing one, then the failing pair: two
// words for Update, 2 + 2 = 4 for Load and 2 + 2 + 2 = 6 for Show.
INSTANTIATE_TEST_SUITE_P(
    Steps, ErrorTest,
    ::testing::Values(ErrorCase{ConsentStep::Update, {"consent init initialize", "consent init init-failed"}},
                      ErrorCase{ConsentStep::Load, concat({kUpdate, {"consent form load", "consent form load-failed"}})},
                      ErrorCase{ConsentStep::Show,
                                concat({kUpdate, kLoad, {"consent form show", "consent form show-failed"}})}));

TEST_F(GDPRScriptTest, ASecondScriptInALaterSceneRunsTheWholeFlowAgainAndTheFirstStaysPublished) {
    consent().setMode(ConsentMode::Required);
    GDPRScript& first = addScript("First");
    // Without this the scene load below would take the first script's entity with it, and the last
    // check compares against that script's address.
    world->keepAcrossLoads(first.entity());
    GDPRScript* second = nullptr;
    // The builder runs when the scene is loaded, so `second` stays null until then. It captures
    // locals by reference and must not be called after the test body ends.
    world->scenes().setBuildList({{"Later", [&](sk::World& w) {
                                       second = &w.createEntity("Second").addComponent<GDPRScript>();
                                       return sk::Status();
                                   }}});
    frames(20);
    // The first flow has to be finished before the load; otherwise its remaining events would mix
    // with those of the second script.
    ASSERT_EQ(words(), concat({kUpdate, kLoad, kShowAndDismiss, kLoad}));
    ASSERT_TRUE(world->scenes().loadNow(0));
    frames(20);
    ASSERT_NE(second, nullptr);
    // consent was given under the first script: the second loads one form and keeps it
    EXPECT_EQ(words(), concat({kUpdate, kLoad, kShowAndDismiss, kLoad, kUpdate, kLoad}));
    // The later script runs its own flow but does not replace the published instance.
    EXPECT_EQ(GDPRScript::inst.get(), &first);
}

TEST_F(GDPRScriptTest, AnAnswerArrivingAfterTheScriptIsGoneIsDropped) {
    consent().setMode(ConsentMode::Required);
    // One frame sends the update request, and a latency of one second keeps its answer pending
    // while the script is destroyed. The three seconds that follow let the answer arrive: the
    // platform still records it, but no form load comes after.
    consent().setLatency(1.0f);
    GDPRScript& script = addScript();
    frames(1);
    world->destroy(script.entity());
    seconds(3.0f);
    EXPECT_EQ(words(), kUpdate);
}

TEST(GDPRScriptSettings, TheTestDeviceIsAnAuthoredSettingOf32UpperCaseHexDigits) {
    sk::TypeRegistry types;
    registerAdsTypes(types);
    const sk::TypeInfo* info = types.find("GDPRScript");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(info->field("testDeviceHashedId"), nullptr);
    // Reads the field from a freshly created component, so it is the default value that is
    // checked, by the same name a scene would use.
    const std::string id = info->field("testDeviceHashedId")->write(*types.create("GDPRScript")).get<std::string>();
    EXPECT_EQ(id.size(), 32u);
    // The character is taken as unsigned because std::isdigit is undefined for negative values.
    // Lower-case hex digits are refused.
    EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }));
}

}  // namespace
}  // namespace game

// The simulated consent platform: the status an update reports from the region, the
// device's debug settings and the user's past consent; a user who dismisses the form a
// given number of times and then consents; every call and callback on the ad timeline.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/ads/ad_networks.h"
#include "tests/support/world_fixture.h"

namespace sk::ads {
namespace {

using Words = std::vector<std::string>;

class SimulatedConsentTest : public testing::WorldTest {
protected:
    SimulatedConsentPlatform& consent() { return *world->service<AdNetworks>().simulatedConsent(); }
    Words words() { return world->service<AdNetworks>().timeline().words({.network = AdNetworkId::Consent}); }

    // The geography counts only when the device id in the list is this device's own; the cases
    // below pass both a matching and a foreign id.
    static ConsentRequestParameters debugParameters(DebugGeography geography, std::string device) {
        return {ConsentDebugSettings{geography, {std::move(device)}}, false};
    }
    // Updates and returns the error the callback received (empty when none).
    std::optional<FormError> update(const ConsentRequestParameters& parameters = {}) {
        // The callback writes to these locals by reference, so it has to come within the one frame
        // run below. An update with a longer latency cannot go through this helper; the last test
        // makes that call itself.
        std::optional<FormError> got;
        bool called = false;
        consent().requestConsentInfoUpdate(parameters, [&](std::optional<FormError> e) {
            got = e;
            called = true;
        });
        frames(1);
        EXPECT_TRUE(called);
        return got;
    }
    // Returns null when loading fails and drops the error, so a test that wants the error calls
    // loadConsentForm directly.
    std::shared_ptr<ConsentForm> load() {
        std::shared_ptr<ConsentForm> form;
        consent().loadConsentForm([&](std::shared_ptr<ConsentForm> f, std::optional<FormError>) { form = f; });
        frames(1);
        return form;
    }
    void showAndDismiss(ConsentForm& form) {
        bool dismissed = false;
        // Only a dismissal without an error counts, and it must come within the two frames that
        // follow. A form that stays up longer needs its own loop.
        form.show([&](std::optional<FormError> e) { dismissed = !e; });
        frames(2);
        EXPECT_TRUE(dismissed);
    }
};

// One row: the script sets up the platform, then a single update with the parameters must lead to
// the status and the form availability given.
struct StatusCase {
    const char* name;
    std::function<void(SimulatedConsentPlatform&)> script;
    ConsentRequestParameters parameters;
    ConsentStatus status;
    bool formAvailable;
};

TEST_F(SimulatedConsentTest, AnUpdateReportsTheStatusOfTheRegionUnlessTheDeviceIsADebugDeviceOrTheStatusIsForced) {
    const std::string device = kSimulatedDeviceHashedId;
    const std::vector<StatusCase> cases = {
        {"required mode", [](auto& c) { c.setMode(*consentModeFromString("required")); }, {}, ConsentStatus::Required, true},
        {"not-required mode", [](auto& c) { c.setMode(*consentModeFromString("not-required")); }, {},
         ConsentStatus::NotRequired, true},
        {"no-form mode", [](auto& c) { c.setMode(*consentModeFromString("no-form")); }, {}, ConsentStatus::Required, false},
        {"debug EEA on this device", [](auto& c) { c.setRegion(ConsentRegion::NotEEA); },
         debugParameters(DebugGeography::EEA, device), ConsentStatus::Required, true},
        {"debug not-EEA on this device", [](auto& c) { c.setRegion(ConsentRegion::EEA); },
         debugParameters(DebugGeography::NotEEA, device), ConsentStatus::NotRequired, true},
        {"debug EEA on another device", [](auto& c) { c.setRegion(ConsentRegion::NotEEA); },
         debugParameters(DebugGeography::EEA, "00000000000000000000000000000000"), ConsentStatus::NotRequired, true},
        {"forced unknown", [](auto& c) {
             // The mode alone would report Required, as in the first case; the forced status wins,
             // and the form is still available.
             c.setMode(ConsentMode::Required);
             c.setStatus(ConsentStatus::Unknown);
         }, {}, ConsentStatus::Unknown, true},
    };
    for (const StatusCase& c : cases) {
        // A new world for each case, so no mode, region or status carries over. Before its first
        // update the platform reports Unknown and has no form.
        world = std::make_unique<World>();
        EXPECT_EQ(consent().consentStatus(), ConsentStatus::Unknown) << c.name;
        EXPECT_FALSE(consent().isConsentFormAvailable()) << c.name;
        c.script(consent());
        // An empty result means that the update reported no error.
        EXPECT_FALSE(update(c.parameters)) << c.name;
        EXPECT_EQ(consent().consentStatus(), c.status) << c.name;
        EXPECT_EQ(consent().isConsentFormAvailable(), c.formAvailable) << c.name;
    }
    // Mode names are case-sensitive: "required" is read above, "Required" is not.
    EXPECT_FALSE(consentModeFromString("Required"));
}

TEST_F(SimulatedConsentTest, TheUserDismissesTheGivenNumberOfTimesThenConsentsAndLaterUpdatesSayObtained) {
    consent().setMode(ConsentMode::Required);
    // Two forms are dismissed and leave the status at Required; the third one ends in consent.
    consent().setUser(ConsentUser::dismissing(2));
    update();
    for (int i = 0; i < 2; ++i) {
        showAndDismiss(*load());
        EXPECT_EQ(consent().consentStatus(), ConsentStatus::Required);
    }
    EXPECT_EQ(consent().dismissals(), 2);
    showAndDismiss(*load());
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);
    // The mode is still Required, so this shows that past consent outlasts a new update and is not
    // replaced by the mode's status.
    update();
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);

    // Two entries for the first update, five for each of the three forms and two for the last
    // update. A dismissed form and one that ends in consent leave the same five entries.
    Words expected{"consent init initialize", "consent init initialized"};
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), {"consent form load", "consent form loaded", "consent form show",
                                         "consent form shown", "consent form closed"});
    expected.insert(expected.end(), {"consent init initialize", "consent init initialized"});
    EXPECT_EQ(words(), expected);
}

TEST_F(SimulatedConsentTest, TheFormStaysUpForTheUsersRealViewingTimeAndErrorsReachTheCallbacks) {
    consent().setMode(ConsentMode::Required);
    // The last value is the viewing time in seconds: the form must still be up after 1.9 and be
    // gone after 2.1.
    consent().setUser({0, false, 2.0f});
    update();
    auto form = load();
    ASSERT_TRUE(form);
    bool dismissed = false;
    form->show([&](std::optional<FormError>) { dismissed = true; });
    // With game time stopped, the form can only close if its viewing time is counted in real time.
    world->clock().setTimeScale(0);
    seconds(1.9f);
    EXPECT_TRUE(consent().formShowing());
    seconds(0.2f);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(consent().formShowing());

    consent().setError(ConsentStep::Load, "Form unavailable.");
    std::optional<FormError> loadError;
    // This pointer starts out null, so the null check below does not prove that the callback ran;
    // the error it received does.
    std::shared_ptr<ConsentForm> none;
    consent().loadConsentForm([&](std::shared_ptr<ConsentForm> f, std::optional<FormError> e) {
        none = f;
        loadError = e;
    });
    frames(1);
    EXPECT_FALSE(none);
    ASSERT_TRUE(loadError);
    EXPECT_EQ(loadError->message, "Form unavailable.");
    // The error's message also ends up as the detail of the newest consent entry.
    EXPECT_EQ(world->service<AdNetworks>().timeline().select({.network = AdNetworkId::Consent}).back().detail,
              "Form unavailable.");
}

// A scenario's answers: one per form shown, in the order given, the last one standing for
// every later form; each keeps its form up for its own time. The update has a delay of its own.
TEST_F(SimulatedConsentTest, GivenAnswersDecideEachFormInTurnAndTheLastOneStands) {
    consent().setMode(ConsentMode::Required);
    consent().setUser(ConsentUser::dismissing(0));  // would consent at once
    // Each answer holds whether the user consents and how many seconds the form stays up. Queued
    // answers go ahead of the user set above.
    consent().queueAnswer({false, 1.0f});
    consent().queueAnswer({false, 0.5f});
    update();
    std::vector<float> upFor;
    // Two answers for four forms: the first takes 1.0 s, the second 0.5 s, and the third and
    // fourth repeat the second.
    for (int i = 0; i < 4; ++i) {
        auto form = load();
        ASSERT_TRUE(form);
        bool dismissed = false;
        form->show([&](std::optional<FormError>) { dismissed = true; });
        float up = 0;
        // The limit of 5 seconds ends the loop if a form never closes, so the test fails on the
        // times instead of hanging.
        while (!dismissed && up < 5) {
            frames(1);
            up += 1.0f / 60;
        }
        // Time is counted in whole frames, so a form can close a little past its time. At 61
        // frames the sum is about 1.017, which rounds to 1.0.
        upFor.push_back(std::round(up * 10) / 10);
    }
    EXPECT_EQ(upFor, (std::vector<float>{1.0f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Required);
    EXPECT_EQ(consent().dismissals(), 4);

    // A new answer takes over from the one that was standing, so the next form ends in consent at
    // once.
    consent().queueAnswer({true, 0});
    showAndDismiss(*load());
    EXPECT_EQ(consent().consentStatus(), ConsentStatus::Obtained);

    // The delay is 3 seconds: no answer after 2.9, an answer after 3.1.
    consent().setUpdateLatency(3);
    bool answered = false;
    consent().requestConsentInfoUpdate({}, [&](std::optional<FormError>) { answered = true; });
    seconds(2.9f);
    EXPECT_FALSE(answered);
    seconds(0.2f);
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace sk::ads

#pragma once
// The ad networks of one world, as a world service: the primary and secondary networks,
// the application-state notifier, the consent platform, the ad timeline and what is on
// screen. By default all four backends are the simulated ones; the program or a test
// scripts them through the simulated*() accessors, or installs other backends before the
// game first uses them.
//
//     auto& ads = world.service<sk::ads::AdNetworks>();
//     ads.simulatedPrimary()->setLoad(AdKind::Interstitial, LoadScript::failing());

#include <memory>

#include "platform/ads/ad_screen.h"
#include "platform/ads/ad_timeline.h"
#include "platform/ads/app_state.h"
#include "platform/ads/consent.h"
#include "platform/ads/primary_network.h"
#include "platform/ads/secondary_network.h"
#include "platform/ads/simulated_consent.h"
#include "platform/ads/simulated_primary.h"
#include "platform/ads/simulated_secondary.h"
#include "platform/core/world.h"

namespace sk::ads {

class AdNetworks final : public WorldService {
public:
    explicit AdNetworks(World& world);
    ~AdNetworks() override;  // joins the simulated networks' background work

    PrimaryAdNetwork& primary() { return *primary_; }
    SecondaryAdNetwork& secondary() { return *secondary_; }
    AppStateNotifier& appState() { return *appState_; }
    ConsentPlatform& consent() { return *consent_; }
    AdTimeline& timeline() { return timeline_; }
    const AdTimeline& timeline() const { return timeline_; }

    // The simulated backends; empty once another backend has replaced them.
    SimulatedPrimaryNetwork* simulatedPrimary() { return simPrimary_; }
    SimulatedSecondaryNetwork* simulatedSecondary() { return simSecondary_; }
    SimulatedAppState* simulatedAppState() { return simAppState_; }
    SimulatedConsentPlatform* simulatedConsent() { return simConsent_; }

    void setPrimary(std::unique_ptr<PrimaryAdNetwork> network);
    void setSecondary(std::unique_ptr<SecondaryAdNetwork> network);
    void setAppState(std::unique_ptr<AppStateNotifier> notifier);
    void setConsent(std::unique_ptr<ConsentPlatform> platform);

    // What the player sees now, and the player's action on the full-screen ad (false when
    // none is shown).
    VisibleAds visibleNow() const;
    bool closeFullScreen(UserAction action) { return screen_.close(action); }

    void beforeUpdate() override;  // delivers what the simulated networks and consent have due
    void afterUpdate() override;   // the primary network reports its initialisation

private:
    // declared first: the networks record into them until they are gone
    AdTimeline timeline_;
    AdScreen screen_;

    std::unique_ptr<PrimaryAdNetwork> primary_;
    std::unique_ptr<SecondaryAdNetwork> secondary_;
    std::unique_ptr<AppStateNotifier> appState_;
    std::unique_ptr<ConsentPlatform> consent_;
    SimulatedPrimaryNetwork* simPrimary_ = nullptr;
    SimulatedSecondaryNetwork* simSecondary_ = nullptr;
    SimulatedAppState* simAppState_ = nullptr;
    SimulatedConsentPlatform* simConsent_ = nullptr;
};

} // namespace sk::ads

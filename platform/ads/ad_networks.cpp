/*
 * Owns the four ad backends of a world and drives the simulated ones from beforeUpdate and
 * afterUpdate. Each backend has two pointers: the owning one that the game calls through, and a
 * raw one to the same object that is null unless the backend is simulated. Ticks, visible banners
 * and the final join go through the raw pointers, so another backend gets none of them. The two
 * simulated networks share one timeline and one screen.
 */
#include "platform/ads/ad_networks.h"

namespace sk::ads {

AdNetworks::AdNetworks(World& world) {
    auto primary = std::make_unique<SimulatedPrimaryNetwork>(world.clock(), world.executor(), timeline_, screen_);
    // The raw pointer has to be taken before the move, which leaves primary empty.
    simPrimary_ = primary.get();
    primary_ = std::move(primary);
    auto secondary = std::make_unique<SimulatedSecondaryNetwork>(world.clock(), timeline_, screen_);
    simSecondary_ = secondary.get();
    secondary_ = std::move(secondary);
    auto appState = std::make_unique<SimulatedAppState>();
    simAppState_ = appState.get();
    appState_ = std::move(appState);
    auto consent = std::make_unique<SimulatedConsentPlatform>(world.clock(), timeline_);
    simConsent_ = consent.get();
    consent_ = std::move(consent);
}

AdNetworks::~AdNetworks() {
    // Runs while timeline_ and the network itself still exist, as members are destroyed only after
    // this body.
    if (simPrimary_) simPrimary_->joinBackgroundWork();
}

void AdNetworks::setPrimary(std::unique_ptr<PrimaryAdNetwork> network) {
    // The cast gives null for any other backend. It must come before the move, after which network
    // is empty.
    simPrimary_ = dynamic_cast<SimulatedPrimaryNetwork*>(network.get());
    primary_ = std::move(network);
}

void AdNetworks::setSecondary(std::unique_ptr<SecondaryAdNetwork> network) {
    simSecondary_ = dynamic_cast<SimulatedSecondaryNetwork*>(network.get());
    secondary_ = std::move(network);
}

void AdNetworks::setAppState(std::unique_ptr<AppStateNotifier> notifier) {
    simAppState_ = dynamic_cast<SimulatedAppState*>(notifier.get());
    appState_ = std::move(notifier);
}

void AdNetworks::setConsent(std::unique_ptr<ConsentPlatform> platform) {
    simConsent_ = dynamic_cast<SimulatedConsentPlatform*>(platform.get());
    consent_ = std::move(platform);
}

VisibleAds AdNetworks::visibleNow() const {
    VisibleAds out;
    if (simPrimary_) out.banners = simPrimary_->visibleBanners();
    if (simSecondary_)
        if (auto b = simSecondary_->visibleBanner()) out.banners.push_back(*b);
    out.fullScreen = screen_.current();
    return out;
}

void AdNetworks::beforeUpdate() {
    if (simPrimary_) simPrimary_->tick();
    if (simSecondary_) simSecondary_->tick();
    if (simConsent_) simConsent_->tick();
}

void AdNetworks::afterUpdate() {
    if (simPrimary_) simPrimary_->reportInitialisations();
}

} // namespace sk::ads

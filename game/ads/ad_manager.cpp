#include "game/ads/ad_manager.h"

#include <mutex>

#include "platform/ads/ad_networks.h"
#include "platform/core/world.h"

namespace game {

using namespace sk::ads;

// The primary network may finish initialising on another thread. Under this lock the
// background callback either reaches a live manager (and posts before onDestroy cancels
// its posts) or finds it gone and does nothing, so a continuation never outlives us.
struct ADManager::InitHandOver {
    std::mutex mutex;
    ADManager* target = nullptr;

    void deliver(const InitializationStatus& status) {
        std::lock_guard lock(mutex);
        if (target) target->HandleInitCompleteAction(status);
    }
    void close() {
        std::lock_guard lock(mutex);
        target = nullptr;
    }
};

const StaticsEntries ADManager::statics_{{"ADManager._instance", _instance}};

ADManager::ADManager() = default;
ADManager::~ADManager() = default;

AdNetworks& ADManager::networks() const { return world().service<AdNetworks>(); }

// ---- lookup and publication ----------------------------------------------------------------

sk::Ref<ADManager> ADManager::Instance(sk::World& world) {
    if (!_instance) {
        for (ADManager* manager : world.findObjectsOfType<ADManager>()) {
            if (!manager->enabled()) continue;
            _instance = manager;
            world.keepAcrossLoads(manager->entity());
            break;
        }
    }
    return _instance;
}

void ADManager::onCreate() {
    if (!_instance) {
        _instance = this;
        world().keepAcrossLoads(entity());
    } else if (_instance.get() != this) {
        // the first manager stays in charge
        world().destroy(entity());
    }
}

// ---- start-up ------------------------------------------------------------------------------

void ADManager::start() {
    PrimaryAdNetwork& primary = networks().primary();
    primary.setIosAppPauseOnBackground(true);
    RequestConfiguration configuration;
    configuration.tagForChildDirectedTreatment = ChildDirectedTag::True;
    primary.setRequestConfiguration(configuration);
    primaryExecutor_ = &primary.mainThreadExecutor();
    handOver_ = std::make_shared<InitHandOver>();
    handOver_->target = this;
    // Runs wherever the network likes: it holds no Ref and touches nothing but the hand-over.
    primary.initialize([handOver = handOver_](const InitializationStatus& status) { handOver->deliver(status); });
    invoke([this] { InIt(); }, 3.0f);
    appStateSubscription_ = networks().appState().subscribe([this](AppState state) { OnAppStateChanged(state); });
}

void ADManager::HandleInitCompleteAction(const InitializationStatus& /*status: not examined*/) {
    primaryExecutor_->post([this] { OnPrimaryReady(); }, objectId());
}

void ADManager::OnPrimaryReady() {
    RequestBanner();
    LoadInterstitialAd();
    LoadRewardedAd();
    LoadAppOpenAd();
}

void ADManager::InIt() {
    networks().secondary().initialize(gameID, TestADS, sk::Ref<SecondaryInitializationListener>(this));
}

void ADManager::LoadAds() {
    LoadBanner();
    LoadInterstitial();
    LoadRewarded();
}

void ADManager::OnAppStateChanged(AppState state) {
    world().log().info("App State changed to : " + std::string(toString(state)));
    if (state == AppState::Foreground && appOpenAd) ShowAppOpenAd();
}

void ADManager::onDestroy() {
    if (appStateSubscription_ != 0) networks().appState().unsubscribe(appStateSubscription_);
    appStateSubscription_ = 0;
    if (handOver_) handOver_->close();
    if (primaryExecutor_) primaryExecutor_->cancel(objectId());
}

}  // namespace game

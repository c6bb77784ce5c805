// The secondary network: initialisation, placement loads and shows, and its callbacks.

#include "game/ads/ad_manager.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/world.h"

namespace game {

using namespace sk::ads;

// The second of two 3 s waits: start() delays InIt by 3 s, and the placements are requested 3 s
// after the network answers, so no secondary ad is requested in the first 6 s.
void ADManager::onInitializationComplete() {
    invoke([this] { LoadAds(); }, 3.0f);
}

// A failed initialisation is not retried: the run goes on without the secondary network.
void ADManager::onInitializationFailed(SecondaryInitError, const std::string&) {}

void ADManager::LoadInterstitial() {
    networks().secondary().load(interstitialPlacement, sk::Ref<SecondaryLoadListener>(this));
}

void ADManager::LoadRewarded() {
    networks().secondary().load(rewardedVideoPlacement, sk::Ref<SecondaryLoadListener>(this));
}

// The second call goes to the primary network, replacing its held interstitial. The secondary
// placement is requested again by onShowComplete or onShowFailure.
void ADManager::ShowSecondaryInterstitial() {
    networks().secondary().show(interstitialPlacement, sk::Ref<SecondaryShowListener>(this));
    LoadInterstitialAd();
}

void ADManager::ShowSecondaryRewardedVideo() {
    networks().secondary().show(rewardedVideoPlacement, sk::Ref<SecondaryShowListener>(this));
}

// Both loads go without a listener, so their answers leave isRewardedLoaded as it was. The banner
// is left out because it has its own retry in OnBannerError.
void ADManager::OnSecondaryAdsError(const std::string&) {
    networks().secondary().load(interstitialPlacement, nullptr);
    networks().secondary().load(rewardedVideoPlacement, nullptr);
}

// Only the rewarded placement leaves a mark, which isRewardedVideoAvailable() reads; an
// interstitial's arrival needs no action.
void ADManager::onAdLoaded(const std::string& placementId) {
    if (placementId == rewardedVideoPlacement) isRewardedLoaded = true;
}

// Reloaded without a listener, so one failure per placement reaches us until the next
// load that asks for news.
void ADManager::onAdFailedToLoad(const std::string& placementId, SecondaryLoadError, const std::string&) {
    if (placementId == rewardedVideoPlacement) isRewardedLoaded = false;
    networks().secondary().load(placementId, nullptr);
}

// This reload names the manager as listener, so a rewarded placement's answer updates
// isRewardedLoaded.
void ADManager::onShowFailure(const std::string& placementId, SecondaryShowError, const std::string&) {
    networks().secondary().load(placementId, sk::Ref<SecondaryLoadListener>(this));
}

void ADManager::onShowStart(const std::string&) {}
void ADManager::onShowClick(const std::string&) {}

void ADManager::onShowComplete(const std::string& placementId, ShowCompletionState state) {
    world().log().info(placementId + "-----------------------------");
    // A rewarded ad that ended Unknown or Skipped is requested through LoadRewarded, whose answer
    // comes back to this listener. A Completed one skips this block.
    if (placementId == rewardedVideoPlacement && state != ShowCompletionState::Completed) {
        if (state == ShowCompletionState::Unknown) {
            LoadRewarded();
            world().log().warning("The ad did not finish due to an error.");
        } else if (state == ShowCompletionState::Skipped) {
            LoadRewarded();
        }
    }
    // Reached for each placement and state; without a listener, this load's outcome does not
    // change isRewardedLoaded.
    networks().secondary().load(placementId, nullptr);
}

}  // namespace game

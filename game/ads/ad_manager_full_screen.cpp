// Interstitial, rewarded and app-open ads of the primary network.

#include "platform/core/compat.h"

#include "game/ads/ad_manager.h"
#include "game/progress/keys.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/world.h"

namespace game {

using namespace sk::ads;

namespace {

std::string errorText(const std::optional<AdError>& error) { return error ? error->message : std::string(); }

std::string responseText(const FullScreenAd& ad) {
    std::optional<ResponseInfo> info = ad.responseInfo();
    return info ? info->text : std::string();
}

// The shortest text that reads back as the same number: 10 -> "10", 2.5 -> "2.5".
std::string numberText(double value) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::to_string(value);
}

}  // namespace

// ---- loads ---------------------------------------------------------------------------------

namespace {

// The network's call for each kind. Interstitial and rewarded requests carry the one
// keyword; the app-open request carries none and asks for landscape.
void requestLoad(PrimaryAdNetwork& network, const std::string& adUnit, const std::string& keyword,
                 LoadCompletion<InterstitialAd> done) {
    network.loadInterstitial(adUnit, AdRequestBuilder().addKeyword(keyword).build(), std::move(done));
}
void requestLoad(PrimaryAdNetwork& network, const std::string& adUnit, const std::string& keyword,
                 LoadCompletion<RewardedAd> done) {
    network.loadRewarded(adUnit, AdRequestBuilder().addKeyword(keyword).build(), std::move(done));
}
void requestLoad(PrimaryAdNetwork& network, const std::string& adUnit, const std::string& /*no keyword*/,
                 LoadCompletion<AppOpenAd> done) {
    network.loadAppOpen(adUnit, ScreenOrientation::Landscape, AdRequestBuilder().build(), std::move(done));
}

}  // namespace

template <class Ad>
struct ADManager::FullScreenKind {
    std::shared_ptr<Ad> ADManager::*handle;
    std::string ADManager::*adUnit;
    const char* loading;  // information line as the load starts
    const char* failed;   // error line of a failed load, before the error's text
    const char* loaded;   // information line of a load that delivered, before the response's text
    void (ADManager::*onHeld)(Ad& ad) = nullptr;  // what a newly held ad gets
};

const ADManager::FullScreenKind<InterstitialAd> ADManager::kInterstitial{
    &ADManager::interstitialAd, &ADManager::interstitialID, "Loading the interstitial ad.",
    "interstitial ad failed to load an ad with error : ", "Interstitial ad loaded with response : "};
const ADManager::FullScreenKind<RewardedAd> ADManager::kRewarded{
    &ADManager::rewardedAd, &ADManager::rewardedVideoID, "Loading the rewarded ad.",
    "Rewarded ad failed to load an ad with error : ", "Rewarded ad loaded with response : "};
const ADManager::FullScreenKind<AppOpenAd> ADManager::kAppOpen{
    &ADManager::appOpenAd, &ADManager::openAdID, "Loading the app open ad.",
    "app open ad failed to load an ad with error : ", "App open ad loaded with response : ",
    &ADManager::RegisterAppOpenEvents};

template <class Ad>
void ADManager::LoadFullScreenAd(const FullScreenKind<Ad>& kind) {
    if (std::shared_ptr<Ad>& held = this->*kind.handle) {
        held->destroy();
        held.reset();
    }
    world().log().info(kind.loading);
    ++loadsInFlight_;
    requestLoad(networks().primary(), this->*kind.adUnit, requestKeyword,
                [self = sk::Ref<ADManager>(this), &kind](std::shared_ptr<Ad> ad, std::optional<AdError> error) {
                    if (self) self->OnFullScreenLoaded(kind, std::move(ad), error);
                });
}

// A completion stores its ad even when a later load is in flight: the last to arrive wins.
template <class Ad>
void ADManager::OnFullScreenLoaded(const FullScreenKind<Ad>& kind, std::shared_ptr<Ad> ad,
                                   const std::optional<AdError>& error) {
    --loadsInFlight_;
    if (!ad || error) {
        world().log().error(kind.failed + errorText(error));
        return;
    }
    world().log().info(kind.loaded + responseText(*ad));
    std::shared_ptr<Ad>& held = this->*kind.handle;
    held = std::move(ad);
    if (kind.onHeld) (this->*kind.onHeld)(*held);
}

void ADManager::LoadInterstitialAd() { LoadFullScreenAd(kInterstitial); }
void ADManager::LoadRewardedAd() { LoadFullScreenAd(kRewarded); }
void ADManager::LoadAppOpenAd() { LoadFullScreenAd(kAppOpen); }

void ADManager::RegisterAppOpenEvents(AppOpenAd& ad) {
    // The log outlives every ad: the networks are world services, torn down before it.
    sk::Log& log = world().log();
    FullScreenEvents& events = ad.events();
    events.onAdPaid = [&log](const AdValue& value) {
        log.info("App open ad paid " + std::to_string(value.valueMicros) + " " + value.currencyCode + ".");
    };
    events.onAdImpressionRecorded = [&log] { log.info("App open ad recorded an impression."); };
    events.onAdClicked = [&log] { log.info("App open ad was clicked."); };
    events.onAdFullScreenContentOpened = [&log] { log.info("App open ad full screen content opened."); };
    events.onAdFullScreenContentClosed = [&log] { log.info("App open ad full screen content closed."); };
    events.onAdFullScreenContentFailed = [&log](const AdError& error) {
        log.error("App open ad failed to open full screen content with error : " + error.message);
    };
}

// ---- shows ---------------------------------------------------------------------------------

void ADManager::ShowPrimaryInterstitial() {
    if (world().prefs().getInt(keys::RemoveAD, 0) != 0) return;
    if (interstitialAd && interstitialAd->canShowAd()) {
        interstitialAd->show();
        return;
    }
    LoadInterstitialAd();
}

void ADManager::ShowPrimaryRewardedVideo() {
    if (rewardedAd && rewardedAd->canShowAd()) {
        sk::Log& log = world().log();
        rewardedAd->show([&log](const Reward& reward) {
            log.info("Rewarded ad rewarded the user. Type: " + reward.type + ", amount: " + numberText(reward.amount) + ".");
        });
        return;
    }
    LoadRewardedAd();
}

bool ADManager::isRewardedVideoAvailable() const {
    return (rewardedAd && rewardedAd->canShowAd()) || isRewardedLoaded;
}

void ADManager::ShowAppOpenAd() {
    if (!appOpenAd || !appOpenAd->canShowAd()) return;
    world().log().info("Showing app open ad.");
    appOpenAd->show();
}

}  // namespace game

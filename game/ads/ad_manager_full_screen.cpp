// Interstitial, rewarded and app-open ads of the primary network.

#include "platform/core/compat.h"

#include "game/ads/ad_manager.h"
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

void ADManager::LoadInterstitialAd() {
    if (interstitialAd) {
        interstitialAd->destroy();
        interstitialAd.reset();
    }
    world().log().info("Loading the interstitial ad.");
    ++loadsInFlight_;
    AdRequest request = AdRequestBuilder().addKeyword(requestKeyword).build();
    networks().primary().loadInterstitial(
        interstitialID, request,
        [self = sk::Ref<ADManager>(this)](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
            if (self) self->OnInterstitialLoaded(std::move(ad), error);
        });
}

void ADManager::LoadRewardedAd() {
    if (rewardedAd) {
        rewardedAd->destroy();
        rewardedAd.reset();
    }
    world().log().info("Loading the rewarded ad.");
    ++loadsInFlight_;
    AdRequest request = AdRequestBuilder().addKeyword(requestKeyword).build();
    networks().primary().loadRewarded(
        rewardedVideoID, request,
        [self = sk::Ref<ADManager>(this)](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
            if (self) self->OnRewardedLoaded(std::move(ad), error);
        });
}

void ADManager::LoadAppOpenAd() {
    if (appOpenAd) {
        appOpenAd->destroy();
        appOpenAd.reset();
    }
    world().log().info("Loading the app open ad.");
    ++loadsInFlight_;
    networks().primary().loadAppOpen(
        openAdID, ScreenOrientation::Landscape, AdRequestBuilder().build(),
        [self = sk::Ref<ADManager>(this)](std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error) {
            if (self) self->OnAppOpenLoaded(std::move(ad), error);
        });
}

// A completion stores its ad even when a later load is in flight: the last to arrive wins.
void ADManager::OnInterstitialLoaded(std::shared_ptr<InterstitialAd> ad, const std::optional<AdError>& error) {
    --loadsInFlight_;
    if (!ad || error) {
        world().log().error("interstitial ad failed to load an ad with error : " + errorText(error));
        return;
    }
    world().log().info("Interstitial ad loaded with response : " + responseText(*ad));
    interstitialAd = std::move(ad);
}

void ADManager::OnRewardedLoaded(std::shared_ptr<RewardedAd> ad, const std::optional<AdError>& error) {
    --loadsInFlight_;
    if (!ad || error) {
        world().log().error("Rewarded ad failed to load an ad with error : " + errorText(error));
        return;
    }
    world().log().info("Rewarded ad loaded with response : " + responseText(*ad));
    rewardedAd = std::move(ad);
}

void ADManager::OnAppOpenLoaded(std::shared_ptr<AppOpenAd> ad, const std::optional<AdError>& error) {
    --loadsInFlight_;
    if (!ad || error) {
        world().log().error("app open ad failed to load an ad with error : " + errorText(error));
        return;
    }
    world().log().info("App open ad loaded with response : " + responseText(*ad));
    appOpenAd = std::move(ad);
    RegisterAppOpenEvents(*appOpenAd);
}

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
    if (world().prefs().getInt("RemoveAD", 0) != 0) return;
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

/*
 * Binds C++ types and member functions to the strings by which scene data refers to them. One
 * function fills the type registry with the ad components, the other fills the method registry
 * with the operations a scene button can call. Neither keeps state of its own; each only writes
 * into the registry it is handed. A method entry pairs a class with a name, so the same string
 * could serve two classes without the code here telling them apart in any other way.
 */
#include "game/ads/register.h"

#include <utility>

#include "game/ads/ad_manager.h"
#include "game/ads/ad_moments.h"
#include "game/ads/gdpr_script.h"
#include "game/ads/share_and_rate.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/ui/method_registry.h"

namespace game {

// The strings, not the C++ identifiers, are what scene data is matched against. Renaming a class
// leaves its string valid, while changing a string cuts off the scenes that use it.
void registerAdsTypes(sk::TypeRegistry& types) {
    types.add<ADManager>("ADManager");
    types.add<GDPRScript>("GDPRScript");
    types.add<CompleteAds>("CompleteAds");
    types.add<GamePlayAds>("GamePlayAds");
    types.add<PauseAds>("PauseAds");
    types.add<MenuAds>("MenuAds");
    types.add<OnLoading>("OnLoading");
    types.add<ShareAndRate>("ShareAndRate");
}

void registerAdsMethods(sk::MethodRegistry& methods) {
    // Every public operation of the manager: what the game itself never calls, a scene
    // button may.
    using Op = void (ADManager::*)();
    // One element type for the whole table, so only non-const members that take nothing and return
    // void fit in it. An operation with another signature needs its own add call below.
    const std::pair<const char*, Op> managerOps[] = {
        {"ShowBannerTopLeftSmall", &ADManager::ShowBannerTopLeftSmall},
        {"HideBannerTopLeftSmall", &ADManager::HideBannerTopLeftSmall},
        {"ShowBannerTopRightSmall", &ADManager::ShowBannerTopRightSmall},
        {"HideBannerTopRightSmall", &ADManager::HideBannerTopRightSmall},
        {"ShowBannerBottomLeftSmall", &ADManager::ShowBannerBottomLeftSmall},
        {"HideBannerBottomLeftSmall", &ADManager::HideBannerBottomLeftSmall},
        {"ShowBannerBottomRightSmall", &ADManager::ShowBannerBottomRightSmall},
        {"HideBannerBottomRightSmall", &ADManager::HideBannerBottomRightSmall},
        {"ShowBannerTopLeftLarge", &ADManager::ShowBannerTopLeftLarge},
        {"HideBannerTopLeftLarge", &ADManager::HideBannerTopLeftLarge},
        {"ShowBannerTopRightLarge", &ADManager::ShowBannerTopRightLarge},
        {"HideBannerTopRightLarge", &ADManager::HideBannerTopRightLarge},
        {"ShowBannerBottomLeftLarge", &ADManager::ShowBannerBottomLeftLarge},
        {"HideBannerBottomLeftLarge", &ADManager::HideBannerBottomLeftLarge},
        {"ShowBannerBottomRightLarge", &ADManager::ShowBannerBottomRightLarge},
        {"HideBannerBottomRightLarge", &ADManager::HideBannerBottomRightLarge},
        {"ShowSmartTopBanner", &ADManager::ShowSmartTopBanner},
        {"HideSmartTopBanner", &ADManager::HideSmartTopBanner},
        {"HideAllBanner", &ADManager::HideAllBanner},
        {"LoadAppOpenAd", &ADManager::LoadAppOpenAd},
        {"ShowAppOpenAd", &ADManager::ShowAppOpenAd},
        {"LoadInterstitialAd", &ADManager::LoadInterstitialAd},
        {"ShowPrimaryInterstitial", &ADManager::ShowPrimaryInterstitial},
        {"LoadRewardedAd", &ADManager::LoadRewardedAd},
        {"ShowPrimaryRewardedVideo", &ADManager::ShowPrimaryRewardedVideo},
        {"LoadBanner", &ADManager::LoadBanner},
        {"ShowSecondaryInterstitial", &ADManager::ShowSecondaryInterstitial},
        {"ShowSecondaryRewardedVideo", &ADManager::ShowSecondaryRewardedVideo},
    };
    // The table is local, but its names are string literals and outlive it.
    for (const auto& [name, op] : managerOps) methods.add<ADManager>(name, op);
    methods.add<ADManager>("OnSecondaryAdsError", &ADManager::OnSecondaryAdsError);

    // Takes a string argument, the key that picks the link, so one entry serves several buttons.
    methods.add<ShareAndRate>("LinkClicks", &ShareAndRate::LinkClicks);
    methods.add<ShareAndRate>("OnAndroidTextSharingClick", &ShareAndRate::OnAndroidTextSharingClick);
    methods.add<ShareAndRate>("OniOSTextSharingClick", &ShareAndRate::OniOSTextSharingClick);
    methods.add<ShareAndRate>("RateUs", &ShareAndRate::RateUs);
    // Returns a routine rather than void, as VideoAdIsNotReady does; both are bound by the same
    // call as the plain methods.
    methods.add<ShareAndRate>("RewardedVideoDone", &ShareAndRate::RewardedVideoDone);
    methods.add<ShareAndRate>("BackPanalFinc", &ShareAndRate::BackPanalFinc);
    methods.add<ShareAndRate>("BackPanalFinc1", &ShareAndRate::BackPanalFinc1);
    methods.add<ShareAndRate>("VideoAdIsNotReady", &ShareAndRate::VideoAdIsNotReady);

    // The consent callbacks are private to GDPRScript and cannot be bound from here.
    methods.add<GDPRScript>("LoadConsentForm", &GDPRScript::LoadConsentForm);
}

}  // namespace game

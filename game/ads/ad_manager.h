#pragma once
// The one ad manager of the game. It survives every scene load, owns every ad object of
// both networks, starts them in order (primary at once, secondary 3 s later), shows the
// app-open ad on each return to the foreground, and is the way every other component
// shows or hides ads: ADManager::Instance(world())->ShowBannerTopLeftSmall().
//
// The networks come from the world's sk::ads::AdNetworks service (simulated by default).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "game/progress/statics.h"
#include "platform/ads/app_state.h"
#include "platform/ads/primary_network.h"
#include "platform/ads/secondary_network.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class MainThreadExecutor;
namespace ads {
class AdNetworks;
}
}  // namespace sk

namespace game {

// Our placeholder ad units: account prefix, 16 digits, "/", 10 digits.
inline constexpr const char* kDefaultBannerAdUnit = "sk-app-pub-0000000000000000/1000000001";
inline constexpr const char* kDefaultOpenAdUnit = "sk-app-pub-0000000000000000/1000000002";
inline constexpr const char* kDefaultInterstitialAdUnit = "sk-app-pub-0000000000000000/1000000003";
inline constexpr const char* kDefaultRewardedAdUnit = "sk-app-pub-0000000000000000/1000000004";
inline constexpr const char* kDefaultRequestKeyword = "action game";

class ADManager : public sk::Component,
                  public sk::ads::SecondaryInitializationListener,
                  public sk::ads::SecondaryLoadListener,
                  public sk::ads::SecondaryShowListener {
public:
    // Settings. The secondary network's values and TestADS come from the scene.
    std::string gameID;
    std::string bannerPlacement;
    std::string interstitialPlacement;
    std::string rewardedVideoPlacement;
    std::string bannerSmartID = kDefaultBannerAdUnit;
    std::string bannerBottomLeftSmallAU = kDefaultBannerAdUnit;
    std::string bannerBottomRightSmallAU = kDefaultBannerAdUnit;
    std::string bannerTopLeftSmallAU = kDefaultBannerAdUnit;
    std::string bannerTopRightSmallAU = kDefaultBannerAdUnit;
    std::string bannerBottomRightLargeAU = kDefaultBannerAdUnit;
    std::string bannerBottomLeftLargeAU = kDefaultBannerAdUnit;
    std::string bannerTopLeftLargeAU = kDefaultBannerAdUnit;
    std::string bannerTopRightLargeAU = kDefaultBannerAdUnit;
    std::string openAdID = kDefaultOpenAdUnit;
    std::string interstitialID = kDefaultInterstitialAdUnit;
    std::string rewardedVideoID = kDefaultRewardedAdUnit;
    bool TestADS = false;
    std::string requestKeyword = kDefaultRequestKeyword;  // the one keyword of interstitial and rewarded requests

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("gameID", &T::gameID);
        t.field("bannerPlacement", &T::bannerPlacement);
        t.field("interstitialPlacement", &T::interstitialPlacement);
        t.field("rewardedVideoPlacement", &T::rewardedVideoPlacement);
        t.field("bannerSmartID", &T::bannerSmartID);
        t.field("bannerBottomLeftSmallAU", &T::bannerBottomLeftSmallAU);
        t.field("bannerBottomRightSmallAU", &T::bannerBottomRightSmallAU);
        t.field("bannerTopLeftSmallAU", &T::bannerTopLeftSmallAU);
        t.field("bannerTopRightSmallAU", &T::bannerTopRightSmallAU);
        t.field("bannerBottomRightLargeAU", &T::bannerBottomRightLargeAU);
        t.field("bannerBottomLeftLargeAU", &T::bannerBottomLeftLargeAU);
        t.field("bannerTopLeftLargeAU", &T::bannerTopLeftLargeAU);
        t.field("bannerTopRightLargeAU", &T::bannerTopRightLargeAU);
        t.field("openAdID", &T::openAdID);
        t.field("interstitialID", &T::interstitialID);
        t.field("rewardedVideoID", &T::rewardedVideoID);
        t.field("TestADS", &T::TestADS);
        t.field("requestKeyword", &T::requestKeyword);
    }

    ADManager();
    ~ADManager() override;

    // The published manager; looks it up in the world's scenes while none is published.
    static sk::Ref<ADManager> Instance(sk::World& world);

    // True while an app-open ad is held (not whether it can still be shown).
    bool IsAdAvailable() const { return appOpenAd != nullptr; }
    // The primary network is ready and no full-screen load of it is waiting for its answer:
    // the banners exist and each kind holds an ad unless its load failed.
    bool primaryReady() const { return bannerSmartTop != nullptr && loadsInFlight_ == 0; }

    // Banners of the primary network: each does nothing until the banners exist.
    void ShowBannerTopLeftSmall();
    void HideBannerTopLeftSmall();
    void ShowBannerTopRightSmall();
    void HideBannerTopRightSmall();
    void ShowBannerBottomLeftSmall();
    void HideBannerBottomLeftSmall();
    void ShowBannerBottomRightSmall();
    void HideBannerBottomRightSmall();
    void ShowBannerTopLeftLarge();
    void HideBannerTopLeftLarge();
    void ShowBannerTopRightLarge();
    void HideBannerTopRightLarge();
    void ShowBannerBottomLeftLarge();
    void HideBannerBottomLeftLarge();
    void ShowBannerBottomRightLarge();
    void HideBannerBottomRightLarge();
    void ShowSmartTopBanner();
    void HideSmartTopBanner();
    void HideAllBanner();

    // Full-screen ads of the primary network.
    void LoadInterstitialAd();
    void ShowPrimaryInterstitial();
    void LoadRewardedAd();
    void ShowPrimaryRewardedVideo();
    bool isRewardedVideoAvailable() const;
    void LoadAppOpenAd();
    void ShowAppOpenAd();

    // The secondary network.
    void LoadBanner();
    void ShowSecondaryInterstitial();
    void ShowSecondaryRewardedVideo();
    void OnSecondaryAdsError(const std::string& message);

    // The secondary network's listener callbacks (main thread).
    const sk::Object* refOwner() const override { return this; }
    void onInitializationComplete() override;
    void onInitializationFailed(sk::ads::SecondaryInitError error, const std::string& message) override;
    void onAdLoaded(const std::string& placementId) override;
    void onAdFailedToLoad(const std::string& placementId, sk::ads::SecondaryLoadError error,
                          const std::string& message) override;
    void onShowFailure(const std::string& placementId, sk::ads::SecondaryShowError error,
                       const std::string& message) override;
    void onShowStart(const std::string& placementId) override;
    void onShowClick(const std::string& placementId) override;
    void onShowComplete(const std::string& placementId, sk::ads::ShowCompletionState state) override;

    void onCreate() override;
    void start() override;
    void onDestroy() override;

private:
    struct InitHandOver;
    struct BannerSlot;

    sk::ads::AdNetworks& networks() const;

    // start-up
    void HandleInitCompleteAction(const sk::ads::InitializationStatus& status);  // any thread
    void OnPrimaryReady();
    void InIt();
    void LoadAds();
    void OnAppStateChanged(sk::ads::AppState state);

    // banners
    void RequestBanner();
    void OnBannerError(const std::string& message);

    // The primary network's three full-screen kinds load and complete alike; a kind's row
    // says what differs (its handle, ad unit and log lines).
    template <class Ad>
    struct FullScreenKind;
    static const FullScreenKind<sk::ads::InterstitialAd> kInterstitial;
    static const FullScreenKind<sk::ads::RewardedAd> kRewarded;
    static const FullScreenKind<sk::ads::AppOpenAd> kAppOpen;
    template <class Ad>
    void LoadFullScreenAd(const FullScreenKind<Ad>& kind);
    template <class Ad>
    void OnFullScreenLoaded(const FullScreenKind<Ad>& kind, std::shared_ptr<Ad> ad,
                            const std::optional<sk::ads::AdError>& error);
    void RegisterAppOpenEvents(sk::ads::AppOpenAd& ad);

    // the secondary network's placements
    void LoadInterstitial();
    void LoadRewarded();

    inline static sk::Ref<ADManager> _instance;
    // _instance in the one registry of statics; only this class reaches it.
    static const StaticsEntries statics_;

    std::shared_ptr<sk::ads::BannerView> bannerSmartTop, bannerBottomLeftSmall, bannerBottomRightSmall,
        bannerTopRightLarge, bannerTopLeftLarge, bannerBottomRightLarge, bannerBottomLeftLarge, bannerTopLeftSmall,
        bannerTopRightSmall;
    std::shared_ptr<sk::ads::InterstitialAd> interstitialAd;
    std::shared_ptr<sk::ads::AppOpenAd> appOpenAd;
    std::shared_ptr<sk::ads::RewardedAd> rewardedAd;
    bool isRewardedLoaded = false;
    int loadsInFlight_ = 0;  // primary full-screen loads asked for and not yet answered

    sk::ads::AppStateNotifier::Subscription appStateSubscription_ = 0;
    // Read by the background initialisation; set before it starts and never changed.
    sk::MainThreadExecutor* primaryExecutor_ = nullptr;
    std::shared_ptr<InitHandOver> handOver_;
};

}  // namespace game

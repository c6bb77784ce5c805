#pragma once
// The primary ad network as the game sees it: banners placed by ad unit, size and position;
// interstitial, rewarded and app-open ads loaded with a completion callback and then held
// by the caller; the application-state notifier lives beside it (app_state.h).
//
// Threads: initialize() may report on any thread; everything else reports on the main
// thread. Code that reacts to initialisation hands over through mainThreadExecutor().

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ads/primary_types.h"
#include "platform/core/executor.h"

namespace sk::ads {

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
};

class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // False once the ad has been shown, destroyed or has expired.
    virtual bool canShowAd() const = 0;
    virtual void destroy() = 0;
    virtual std::optional<ResponseInfo> responseInfo() const = 0;
    FullScreenEvents& events() { return events_; }

private:
    FullScreenEvents events_;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
public:
    // onReward runs when the user has earned the reward.
    virtual void show(std::function<void(const Reward&)> onReward) = 0;
};

class AppOpenAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

// A completion receives the ad, or an error (which may be absent even on failure).
template <class Ad>
using LoadCompletion = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;

    virtual void setIosAppPauseOnBackground(bool pause) = 0;
    virtual void setRequestConfiguration(const RequestConfiguration& configuration) = 0;
    // onComplete may run on a background thread: it must only hand over.
    virtual void initialize(std::function<void(const InitializationStatus&)> onComplete) = 0;

    // The view starts loading only when asked; a new view is shown until hidden.
    virtual std::shared_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size,
                                                         AdPosition position) = 0;
    virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                  LoadCompletion<InterstitialAd> onLoaded) = 0;
    virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request,
                              LoadCompletion<RewardedAd> onLoaded) = 0;
    virtual void loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                             LoadCompletion<AppOpenAd> onLoaded) = 0;

    virtual MainThreadExecutor& mainThreadExecutor() = 0;
};

} // namespace sk::ads

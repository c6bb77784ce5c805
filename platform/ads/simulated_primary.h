#pragma once
// The simulated primary ad network. Tests and the program script it: fill or failure per
// kind and placement, latency, can-show, the user's action on a shown ad, and the thread
// on which initialisation reports (a real background thread by default, so the hand-over
// to the main thread runs every time). Every call and callback goes onto the timeline.
//
// Loads, shows and closes are delivered by tick() on the main thread, at the earliest in
// the frame after the call. Initialisation reports once the frame's updates are over
// (reportInitialisations()), on its thread while the rest of the frame runs; that thread is
// joined at the next tick (or by the destructor), so whatever its callback hands over to
// the main thread runs in the next frame update, every time.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ads/ad_screen.h"
#include "platform/ads/ad_timeline.h"
#include "platform/ads/primary_network.h"
#include "platform/ads/sim_scripts.h"
#include "platform/core/clock.h"

namespace sk::ads {

class SimulatedPrimaryNetwork final : public PrimaryAdNetwork {
public:
    SimulatedPrimaryNetwork(const Clock& clock, MainThreadExecutor& executor, AdTimeline& timeline, AdScreen& screen);
    ~SimulatedPrimaryNetwork() override;

    // Scripting. placement: the banner's placement word ("bottom-left-large"); empty for
    // every placement of the kind (full-screen kinds have only the empty one).
    void setInitThread(CallbackThread thread) { initThread_ = thread; }
    void setInitLatency(float realSeconds) { initLatency_ = realSeconds; }
    void setLoad(AdKind kind, LoadScript script, const std::string& placement = {});
    void queueLoad(AdKind kind, LoadScript script, const std::string& placement = {});
    // Forces the answer of canShowAd for every ad of the kind (a destroyed ad still says
    // no); empty: an ad can be shown once, until destroyed.
    void setCanShow(AdKind kind, std::optional<bool> canShow);
    void setShow(AdKind kind, ShowScript script);
    void setReward(Reward reward) { reward_ = std::move(reward); }
    void setPaid(AdValue value) { paid_ = std::move(value); }
    // Offline, every load fails when it is answered, with a no-network error, whatever the
    // script says; a load answered after coming back online follows its script.
    void setOffline(bool offline) { offline_ = offline; }

    // What the game has set and done.
    bool iosAppPauseOnBackground() const { return pauseOnBackground_; }
    const RequestConfiguration& requestConfiguration() const { return configuration_; }
    bool initReportedOffMainThread() const { return initOffMain_.load(); }
    std::size_t callsOffMainThread() const { return callsOffMain_.load(); }
    std::vector<VisibleBanner> visibleBanners() const;

    // Main thread, once a frame: joins finished background work, delivers what is due.
    void tick();
    // Main thread, after the frame's updates: reports the initialisations that are due.
    void reportInitialisations();
    void joinBackgroundWork();

    // PrimaryAdNetwork
    void setIosAppPauseOnBackground(bool pause) override;
    void setRequestConfiguration(const RequestConfiguration& configuration) override;
    void initialize(std::function<void(const InitializationStatus&)> onComplete) override;
    std::shared_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size, AdPosition position) override;
    void loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                          LoadCompletion<InterstitialAd> onLoaded) override;
    void loadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCompletion<RewardedAd> onLoaded) override;
    void loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                     LoadCompletion<AppOpenAd> onLoaded) override;
    MainThreadExecutor& mainThreadExecutor() override { return executor_; }

    // Internal: the simulated ads and banners report through these.
    struct AdState {
        AdKind kind = AdKind::Interstitial;
        int number = 0;
        bool withResponseInfo = true;
        bool shown = false;
        bool destroyed = false;
        std::string label() const { return "ad " + std::to_string(number); }
    };
    struct BannerState {
        std::string adUnitId;
        std::string placement;
        AdSize size;
        AdPosition position = AdPosition::Top;
        bool hidden = false;
        bool loaded = false;
        bool destroyed = false;
    };
    bool canShow(const AdState& ad) const;
    void showAd(std::shared_ptr<FullScreenAd> ad, AdState& state, std::function<void(const Reward&)> onReward);
    void destroyAd(AdState& state);
    std::optional<ResponseInfo> responseOf(const AdState& state) const;
    void bannerCall(std::shared_ptr<BannerState> banner, AdEvent event);

private:
    void note(AdKind kind, const std::string& placement, AdEvent event, std::string detail = {}, AdFacts facts = {});
    void checkThread();
    void after(float realSeconds, std::function<void()> fn);
    void fireInit(std::function<void(const InitializationStatus&)> onComplete);
    void openShow(std::shared_ptr<FullScreenAd> ad, AdState& state, std::uint64_t serial);
    void finishShow(std::shared_ptr<FullScreenAd> ad, AdState& state, const std::function<void(const Reward&)>& onReward,
                    UserAction action);
    template <class Sim, class Ad>
    void loadFullScreen(AdKind kind, std::string detail, AdFacts request, LoadCompletion<Ad> onLoaded);

    const Clock& clock_;
    MainThreadExecutor& executor_;
    AdTimeline& timeline_;
    AdScreen& screen_;
    const std::thread::id mainThread_;

    CallbackThread initThread_ = CallbackThread::Background;
    float initLatency_ = 0;
    ScriptBook<LoadScript> loads_;
    std::map<AdKind, std::optional<bool>> canShow_;
    std::map<AdKind, ShowScript> shows_;
    Reward reward_{"coins", 10};
    AdValue paid_{1500, "USD"};
    bool offline_ = false;

    bool pauseOnBackground_ = false;
    RequestConfiguration configuration_;
    std::vector<std::shared_ptr<BannerState>> banners_;
    DueCalls due_;
    int adCount_ = 0;
    std::uint64_t showSerial_ = 0;    // the show that holds the screen, 0 when none
    std::uint64_t nextSerial_ = 1;

    struct PendingInit {
        double due;
        std::function<void(const InitializationStatus&)> onComplete;
    };
    std::vector<PendingInit> pendingInits_;
    std::thread worker_;
    std::atomic<bool> initOffMain_{false};
    std::atomic<std::size_t> callsOffMain_{0};
};

} // namespace sk::ads

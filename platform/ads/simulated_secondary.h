#pragma once
// The simulated secondary ad network. Scripted per placement: whether initialisation
// succeeds, fill or failure and latency of loads, and the user's action on a shown ad
// (watched: completed, skipped: skipped, closed: unknown). Placements are declared with
// their kind, as on the network's dashboard; an undeclared one is classed by its name
// ("reward" rewarded, "banner" banner, else interstitial). Callbacks arrive on the main
// thread from tick(), at the earliest in the frame after the call.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/ads/ad_screen.h"
#include "platform/ads/ad_timeline.h"
#include "platform/ads/secondary_network.h"
#include "platform/ads/sim_scripts.h"
#include "platform/core/clock.h"

namespace sk::ads {

struct SecondaryInitScript {
    bool succeed = true;
    float latency = 0;  // real seconds
    std::string message = "Initialization failed.";
};

class SimulatedSecondaryNetwork final : public SecondaryAdNetwork {
public:
    SimulatedSecondaryNetwork(const Clock& clock, AdTimeline& timeline, AdScreen& screen);
    ~SimulatedSecondaryNetwork() override;

    // Scripting; an empty placement stands for every placement.
    void setInit(SecondaryInitScript script) { init_ = std::move(script); }
    void definePlacement(const std::string& placementId, AdKind kind) { kinds_[placementId] = kind; }
    void setLoad(LoadScript script, const std::string& placementId = {}) { loads_.set(placementId, std::move(script)); }
    void queueLoad(LoadScript script, const std::string& placementId = {}) { loads_.queue(placementId, std::move(script)); }
    void setShow(ShowScript script, const std::string& placementId = {}) { shows_.set(placementId, std::move(script)); }
    // Offline, every load fails when it is answered, with a no-network error.
    void setOffline(bool offline) { offline_ = offline; }

    // What the game has asked for.
    bool initialized() const { return initialized_; }
    const std::optional<std::string>& gameId() const { return gameId_; }
    const std::optional<bool>& testMode() const { return testMode_; }
    bool isLoaded(const std::string& placementId) const { return loaded_.count(placementId) > 0; }
    AdPosition bannerPosition() const { return bannerPosition_; }
    std::optional<VisibleBanner> visibleBanner() const;
    AdKind kindOf(const std::string& placementId) const;

    void tick();

    // SecondaryAdNetwork
    void initialize(const std::string& gameId, bool testMode, Ref<SecondaryInitializationListener> listener) override;
    void load(const std::string& placementId, Ref<SecondaryLoadListener> listener) override;
    void show(const std::string& placementId, Ref<SecondaryShowListener> listener) override;
    void bannerSetPosition(AdPosition position) override { bannerPosition_ = position; }
    void bannerLoad(const std::string& placementId, BannerLoadOptions options) override;
    void bannerShow(const std::string& placementId, BannerShowOptions options) override;
    void bannerHide(bool destroy) override;

private:
    void note(AdKind kind, const std::string& placement, AdEvent event, std::string detail = {}, AdFacts facts = {});
    void after(float realSeconds, std::function<void()> fn);
    void openShow(const std::string& placementId, Ref<SecondaryShowListener> listener, std::uint64_t serial);
    void finishShow(const std::string& placementId, const Ref<SecondaryShowListener>& listener, UserAction action);

    const Clock& clock_;
    AdTimeline& timeline_;
    AdScreen& screen_;

    SecondaryInitScript init_;
    std::map<std::string, AdKind> kinds_;
    ScriptBook<LoadScript> loads_;
    ScriptBook<ShowScript> shows_;

    bool offline_ = false;
    bool initialized_ = false;
    std::optional<std::string> gameId_;
    std::optional<bool> testMode_;
    std::set<std::string> loaded_;
    DueCalls due_;
    std::uint64_t showSerial_ = 0;
    std::uint64_t nextSerial_ = 1;

    AdPosition bannerPosition_ = AdPosition::Bottom;
    std::string bannerPlacement_;
    bool bannerLoaded_ = false;
    bool bannerShown_ = false;
};

} // namespace sk::ads

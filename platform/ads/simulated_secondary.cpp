/*
 * Plays a second ad network, addressed by placement id instead of by ad objects. Requests are
 * recorded at once, and their answers wait in due_ until tick() passes them to a listener or
 * option callback. A full-screen placement must be initialised and loaded before show(), which
 * then leads through openShow() to finishShow(). Loading fills loaded_ and showing uses the entry
 * up, so a placement needs a new load for its next show. The banner is a single slot with its own
 * flags, apart from loaded_.
 */
#include "platform/ads/simulated_secondary.h"

#include <algorithm>
#include <cctype>

namespace sk::ads {

// The final return is reached only by a value outside the enumerators. finishShow() writes these
// words to the timeline.
std::string_view toString(ShowCompletionState state) {
    switch (state) {
    case ShowCompletionState::Skipped: return "SKIPPED";
    case ShowCompletionState::Completed: return "COMPLETED";
    case ShowCompletionState::Unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

SimulatedSecondaryNetwork::SimulatedSecondaryNetwork(const Clock& clock, AdTimeline& timeline, AdScreen& screen)
    : clock_(clock), timeline_(timeline), screen_(screen) {}

SimulatedSecondaryNetwork::~SimulatedSecondaryNetwork() {
    // The open show's callback on the screen captures this, so the screen is released before the
    // network goes.
    if (showSerial_ != 0) screen_.release();
}

// A declared kind wins over the name. Otherwise "reward" is looked for before "banner", so
// "Reward_Banner" counts as rewarded, and a name with neither word is an interstitial.
AdKind SimulatedSecondaryNetwork::kindOf(const std::string& placementId) const {
    if (auto it = kinds_.find(placementId); it != kinds_.end()) return it->second;
    std::string lower = placementId;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower.find("reward") != std::string::npos) return AdKind::Rewarded;
    if (lower.find("banner") != std::string::npos) return AdKind::Banner;
    return AdKind::Interstitial;
}

std::optional<VisibleBanner> SimulatedSecondaryNetwork::visibleBanner() const {
    // Both flags are needed: unlike the primary network's banners, a loaded one stays invisible
    // until bannerShow().
    if (!bannerLoaded_ || !bannerShown_) return std::nullopt;
    return VisibleBanner{AdNetworkId::Secondary, bannerPlacement_, bannerPosition_, AdSize::banner(),
                         "secondary " + bannerPlacement_};
}

void SimulatedSecondaryNetwork::tick() { due_.runDue(clock_.realTimeExact()); }

void SimulatedSecondaryNetwork::note(AdKind kind, const std::string& placement, AdEvent event, std::string detail,
                                     AdFacts facts) {
    timeline_.record({clock_.timeExact(), AdNetworkId::Secondary, kind, placement, event, std::move(detail),
                      std::move(facts)});
}

void SimulatedSecondaryNetwork::after(float realSeconds, std::function<void()> fn) {
    due_.at(clock_.realTimeExact() + static_cast<double>(realSeconds), std::move(fn));
}

// ---- initialisation ------------------------------------------------------------------------

void SimulatedSecondaryNetwork::initialize(const std::string& gameId, bool testMode,
                                           Ref<SecondaryInitializationListener> listener) {
    gameId_ = gameId;
    testMode_ = testMode;
    note(AdKind::Init, "", AdEvent::Initialize, "game " + gameId + ", test mode " + (testMode ? "on" : "off"));
    // The init script is copied here, so a later setInit() affects later calls only.
    after(init_.latency, [this, listener, script = init_] {
        if (script.succeed) {
            // Set before the listener is told, so code run from onInitializationComplete() already
            // finds the network initialised. A failed attempt leaves the flag as it was.
            initialized_ = true;
            note(AdKind::Init, "", AdEvent::Initialized);
            if (listener) listener->onInitializationComplete();
        } else {
            note(AdKind::Init, "", AdEvent::InitFailed, script.message, AdFacts::failed(script.message));
            if (listener) listener->onInitializationFailed(SecondaryInitError::Internal, script.message);
        }
    });
}

// ---- placements ----------------------------------------------------------------------------

void SimulatedSecondaryNetwork::load(const std::string& placementId, Ref<SecondaryLoadListener> listener) {
    const AdKind kind = kindOf(placementId);
    note(kind, placementId, AdEvent::Load, listener ? "" : "no listener");
    LoadScript script = loads_.next(placementId);
    after(script.latency, [this, placementId, kind, listener, script] {
        // Initialisation is tested when the answer is due, not at the call. With an init latency
        // of 1 second and a load latency of 2, a load requested right after initialize() is
        // answered by its script. If several causes apply, not initialised comes first, then
        // offline, then no fill.
        if (!initialized_ || offline_ || !script.fill) {
            const auto error = !initialized_ ? SecondaryLoadError::InitializeFailed
                               : offline_    ? SecondaryLoadError::Internal
                                             : SecondaryLoadError::NoFill;
            const std::string message = !initialized_ ? "The network is not initialized."
                                        : offline_    ? kNoNetworkError
                                                      : script.error.value_or("");
            // A failed load also takes away readiness from an earlier successful one, so show()
            // would then report the placement as not ready.
            loaded_.erase(placementId);
            note(kind, placementId, AdEvent::LoadFailed, message, AdFacts::failed(message));
            if (listener) listener->onAdFailedToLoad(placementId, error, message);
            return;
        }
        loaded_.insert(placementId);
        note(kind, placementId, AdEvent::Loaded);
        if (listener) listener->onAdLoaded(placementId);
    });
}

void SimulatedSecondaryNetwork::show(const std::string& placementId, Ref<SecondaryShowListener> listener) {
    const AdKind kind = kindOf(placementId);
    note(kind, placementId, AdEvent::Show);
    const ShowScript& script = shows_.standing(placementId);
    std::optional<std::pair<SecondaryShowError, std::string>> failure;
    // The first matching cause is reported, so a placement that is not loaded is still told
    // AlreadyShowing while the screen is busy. A refused show keeps the entry in loaded_, and the
    // placement can be shown later without a new load.
    if (!initialized_) failure = {SecondaryShowError::NotInitialized, "The network is not initialized."};
    else if (screen_.busy()) failure = {SecondaryShowError::AlreadyShowing, "Another ad is being shown."};
    else if (!isLoaded(placementId)) failure = {SecondaryShowError::NotReady, "Placement " + placementId + " is not ready."};
    else if (script.failure) failure = {SecondaryShowError::InternalError, *script.failure};
    if (failure) {
        // The lambda copies the id and the failure, since the caller's string and the local
        // optional may be gone when tick() runs it.
        after(0, [this, kind, placementId, listener, failure = *failure] {
            note(kind, placementId, AdEvent::ShowFailed, failure.second, AdFacts::failed(failure.second));
            if (listener) listener->onShowFailure(placementId, failure.first, failure.second);
        });
        return;
    }
    // Used up as soon as the show is accepted, not when it ends, so isLoaded() is false while the
    // ad is on screen and a reload can be requested meanwhile.
    loaded_.erase(placementId);
    const std::uint64_t serial = nextSerial_++;
    // Marks the show that now holds the screen; openShow() and the closing timer compare their own
    // serial with it and do nothing if it has changed.
    showSerial_ = serial;
    screen_.open({AdNetworkId::Secondary, kind, placementId, "secondary " + std::string(toString(kind)) + " " + placementId},
                 [this, placementId, listener](UserAction action) { finishShow(placementId, listener, action); });
    after(0, [this, placementId, listener, serial] { openShow(placementId, listener, serial); });
}

void SimulatedSecondaryNetwork::openShow(const std::string& placementId, Ref<SecondaryShowListener> listener,
                                         std::uint64_t serial) {
    if (showSerial_ != serial) return;  // closed by the player before it opened
    const AdKind kind = kindOf(placementId);
    note(kind, placementId, AdEvent::Shown);
    if (listener) listener->onShowStart(placementId);
    const ShowScript& script = shows_.standing(placementId);
    if (script.click) {
        note(kind, placementId, AdEvent::Clicked);
        if (listener) listener->onShowClick(placementId);
    }
    // Without a timer, the show lasts until something else closes the screen.
    if (script.holdUntilClosed) return;
    after(script.viewSeconds, [this, serial, action = script.action] {
        // A timer left over from a show that ended early must not close the one that followed it.
        if (showSerial_ == serial) screen_.close(action);
    });
}

void SimulatedSecondaryNetwork::finishShow(const std::string& placementId, const Ref<SecondaryShowListener>& listener,
                                           UserAction action) {
    // Given up before the listener is called: a listener that starts the next show from
    // onShowComplete() sets a new serial, which must not be overwritten with 0.
    showSerial_ = 0;
    screen_.release();
    const AdKind kind = kindOf(placementId);
    // Unknown stands for an ad that was closed without being watched or skipped. It gets no
    // Completed or Skipped event, only Closed with "UNKNOWN".
    ShowCompletionState state = ShowCompletionState::Unknown;
    if (action == UserAction::Watched) {
        state = ShowCompletionState::Completed;
        note(kind, placementId, AdEvent::Completed);
    } else if (action == UserAction::Skipped) {
        state = ShowCompletionState::Skipped;
        note(kind, placementId, AdEvent::Skipped);
    }
    note(kind, placementId, AdEvent::Closed, std::string(toString(state)), AdFacts::ended(std::string(toString(state))));
    if (listener) listener->onShowComplete(placementId, state);
}

// ---- banner --------------------------------------------------------------------------------

void SimulatedSecondaryNetwork::bannerLoad(const std::string& placementId, BannerLoadOptions options) {
    bannerPlacement_ = placementId;
    // The position written here is the one set at this moment; visibleBanner() reads the current
    // one, so a later bannerSetPosition() still moves the banner.
    note(AdKind::Banner, placementId, AdEvent::Load, "at " + std::string(toString(bannerPosition_)));
    LoadScript script = loads_.next(placementId);
    after(script.latency, [this, placementId, script, options = std::move(options)] {
        if (!initialized_ || offline_ || !script.fill) {
            const std::string message = !initialized_ ? "The network is not initialized."
                                        : offline_    ? kNoNetworkError
                                                      : script.error.value_or("");
            note(AdKind::Banner, placementId, AdEvent::LoadFailed, message, AdFacts::failed(message));
            if (options.errorCallback) options.errorCallback(message);
            return;
        }
        bannerLoaded_ = true;
        note(AdKind::Banner, placementId, AdEvent::Loaded);
        if (options.loadCallback) options.loadCallback();
    });
}

void SimulatedSecondaryNetwork::bannerShow(const std::string& placementId, BannerShowOptions options) {
    note(AdKind::Banner, placementId, AdEvent::Show);
    // A show for a banner that is not loaded, or for another placement than the last one
    // requested, ends here with its Show event recorded and showCallback not called.
    if (!bannerLoaded_ || placementId != bannerPlacement_) return;
    // Takes effect at once, so visibleBanner() can return the banner before Shown and the callback
    // arrive from tick().
    bannerShown_ = true;
    after(0, [this, placementId, options = std::move(options)] {
        note(AdKind::Banner, placementId, AdEvent::Shown);
        if (options.showCallback) options.showCallback();
    });
}

void SimulatedSecondaryNetwork::bannerHide(bool destroy) {
    note(AdKind::Banner, bannerPlacement_, AdEvent::Hide);
    bannerShown_ = false;
    // A plain hide keeps the banner loaded, so bannerShow() can bring it back; after a destroy it
    // needs bannerLoad() first.
    if (!destroy) return;
    note(AdKind::Banner, bannerPlacement_, AdEvent::Destroy);
    bannerLoaded_ = false;
}

} // namespace sk::ads

/*
 * Plays an ad network from scripts, so that loads, shows and initialisation give chosen results at
 * chosen times. The ad and banner objects handed out hold little logic: they forward to the
 * network, which records calls on the timeline and queues answers in due_ for tick(). A
 * full-screen ad goes from loadFullScreen() to showAd(), openShow() and finishShow(), with
 * showSerial_ telling which show holds the screen. Initialisation takes another path, through
 * pendingInits_ and reportInitialisations(), and may call back from worker_. The network must
 * outlive its ads and banners, which keep a plain reference to it.
 */
#include "platform/ads/simulated_primary.h"

#include "platform/core/compat.h"

namespace sk::ads {

namespace {

using Net = SimulatedPrimaryNetwork;

// The slash stays even when placement is empty, so the entry for a whole kind is the kind's name
// and a bare slash. loadFullScreen() asks for exactly that key.
std::string scriptKey(AdKind kind, const std::string& placement) {
    return std::string(toString(kind)) + "/" + placement;
}

class SimBanner final : public BannerView {
public:
    // The state is shared with the network's banners_ list, which is how a call made on this view
    // shows up in visibleBanners().
    SimBanner(Net& net, std::shared_ptr<Net::BannerState> state) : net_(net), state_(std::move(state)) {}
    void loadAd(const AdRequest&) override { net_.bannerCall(state_, AdEvent::Load); }
    void show() override { net_.bannerCall(state_, AdEvent::Show); }
    void hide() override { net_.bannerCall(state_, AdEvent::Hide); }
    void destroy() override { net_.bannerCall(state_, AdEvent::Destroy); }

private:
    Net& net_;
    std::shared_ptr<Net::BannerState> state_;
};

// The three kinds differ only in how they are shown.
template <class Base>
class SimAd : public Base {
public:
    SimAd(Net& net, Net::AdState state) : net_(net), state_(state) {}
    bool canShowAd() const override { return net_.canShow(state_); }
    void destroy() override { net_.destroyAd(state_); }
    std::optional<ResponseInfo> responseInfo() const override { return net_.responseOf(state_); }

protected:
    Net& net_;
    // The ad's own copy, taken when the load is answered. showAd() and its delayed steps refer to
    // it by reference, so they also carry the ad's shared_ptr to keep it alive.
    Net::AdState state_;
};

// show() works only while a shared_ptr owns the ad, as shared_from_this() throws otherwise;
// loadFullScreen() creates the ads with make_shared for this reason.
class SimInterstitial final : public SimAd<InterstitialAd>, public std::enable_shared_from_this<SimInterstitial> {
public:
    using SimAd::SimAd;
    void show() override { net_.showAd(shared_from_this(), state_, nullptr); }
};

class SimRewarded final : public SimAd<RewardedAd>, public std::enable_shared_from_this<SimRewarded> {
public:
    using SimAd::SimAd;
    void show(std::function<void(const Reward&)> onReward) override {
        net_.showAd(shared_from_this(), state_, std::move(onReward));
    }
};

class SimAppOpen final : public SimAd<AppOpenAd>, public std::enable_shared_from_this<SimAppOpen> {
public:
    using SimAd::SimAd;
    void show() override { net_.showAd(shared_from_this(), state_, nullptr); }
};

std::string describeRequest(const std::string& adUnitId, const AdRequest& request) {
    std::string out = "unit " + adUnitId;
    if (!request.keywords.empty()) {
        out += ", keywords";
        for (const auto& k : request.keywords) out += " " + k;
    }
    return out;
}

// Joins the keywords with a space between them and none in front: "a" and "b" give "a b".
AdFacts factsOf(const std::string& adUnitId, const AdRequest& request) {
    std::string keywords;
    for (const auto& k : request.keywords) keywords += (keywords.empty() ? "" : " ") + k;
    return AdFacts::unit(adUnitId, keywords);
}

// Relies on std::to_string writing six decimals, then cuts trailing zeros and a point left bare:
// 10 goes from "10.000000" to "10." to "10", and 2.5 ends as "2.5". The point stops the cut from
// reaching the zeros of the whole part.
std::string formatAmount(double amount) {
    std::string s = std::to_string(amount);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

SimulatedPrimaryNetwork::SimulatedPrimaryNetwork(const Clock& clock, MainThreadExecutor& executor,
                                                 AdTimeline& timeline, AdScreen& screen)
    : clock_(clock), executor_(executor), timeline_(timeline), screen_(screen),
      mainThread_(std::this_thread::get_id()) {}

SimulatedPrimaryNetwork::~SimulatedPrimaryNetwork() {
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so the join comes first.
    joinBackgroundWork();
    // A show still in progress has given the screen a callback that captures this, so the screen
    // is released before the network goes.
    if (showSerial_ != 0) screen_.release();
}

// ---- scripting -----------------------------------------------------------------------------

void SimulatedPrimaryNetwork::setLoad(AdKind kind, LoadScript script, const std::string& placement) {
    loads_.set(scriptKey(kind, placement), std::move(script));
}

void SimulatedPrimaryNetwork::queueLoad(AdKind kind, LoadScript script, const std::string& placement) {
    loads_.queue(scriptKey(kind, placement), std::move(script));
}

void SimulatedPrimaryNetwork::setCanShow(AdKind kind, std::optional<bool> canShow) { canShow_[kind] = canShow; }

void SimulatedPrimaryNetwork::setShow(AdKind kind, ShowScript script) { shows_[kind] = std::move(script); }

std::vector<VisibleBanner> SimulatedPrimaryNetwork::visibleBanners() const {
    std::vector<VisibleBanner> out;
    // A banner starts out not hidden, so a successful load alone makes it visible, without show().
    // A hidden one stays loaded and comes back with show().
    for (const auto& b : banners_)
        if (b->loaded && !b->hidden && !b->destroyed)
            out.push_back({AdNetworkId::Primary, b->placement, b->position, b->size, "primary " + b->placement});
    return out;
}

// ---- frame ---------------------------------------------------------------------------------

void SimulatedPrimaryNetwork::tick() {
    // Joining before the due calls run means that the worker's callback has finished by the time
    // loads and shows are delivered.
    joinBackgroundWork();
    due_.runDue(clock_.realTimeExact());
}

void SimulatedPrimaryNetwork::joinBackgroundWork() {
    if (worker_.joinable()) worker_.join();
}

void SimulatedPrimaryNetwork::note(AdKind kind, const std::string& placement, AdEvent event, std::string detail,
                                   AdFacts facts) {
    timeline_.record({clock_.timeExact(), AdNetworkId::Primary, kind, placement, event, std::move(detail),
                      std::move(facts)});
}

// Counts calls from other threads instead of stopping them, so a test can check the total
// afterwards. The main thread is whichever one constructed the network.
void SimulatedPrimaryNetwork::checkThread() {
    if (std::this_thread::get_id() != mainThread_) ++callsOffMain_;
}

// Due times are in real time, while note() stamps events with the clock's other time, so the two
// must not be compared. A delay of 0 still goes through the queue and does not run fn here.
void SimulatedPrimaryNetwork::after(float realSeconds, std::function<void()> fn) {
    due_.at(clock_.realTimeExact() + static_cast<double>(realSeconds), std::move(fn));
}

// ---- start-up ------------------------------------------------------------------------------

void SimulatedPrimaryNetwork::setIosAppPauseOnBackground(bool pause) {
    checkThread();
    pauseOnBackground_ = pause;
}

void SimulatedPrimaryNetwork::setRequestConfiguration(const RequestConfiguration& configuration) {
    checkThread();
    configuration_ = configuration;
}

void SimulatedPrimaryNetwork::initialize(std::function<void(const InitializationStatus&)> onComplete) {
    checkThread();
    // what was configured when initialisation began shows whether the order was kept
    const bool childDirected = configuration_.tagForChildDirectedTreatment == ChildDirectedTag::True;
    note(AdKind::Init, "", AdEvent::Initialize,
         std::string("child-directed ") + (childDirected ? "yes" : "no") + ", pause on background " +
             (pauseOnBackground_ ? "yes" : "no"));
    // The latency is added now, so a later setInitLatency() leaves this initialisation's due time
    // as it is.
    pendingInits_.push_back({clock_.realTimeExact() + static_cast<double>(initLatency_), std::move(onComplete)});
}

void SimulatedPrimaryNetwork::reportInitialisations() {
    const double now = clock_.realTimeExact();
    for (auto it = pendingInits_.begin(); it != pendingInits_.end();) {
        if (it->due > now) {
            ++it;
            continue;
        }
        // The callback is moved out before its entry is erased, since erasing destroys the entry.
        // erase() returns the next element, which is why this path does not advance the iterator
        // itself.
        auto cb = std::move(it->onComplete);
        it = pendingInits_.erase(it);
        fireInit(std::move(cb));
    }
}

void SimulatedPrimaryNetwork::fireInit(std::function<void(const InitializationStatus&)> onComplete) {
    if (initThread_ == CallbackThread::Main || !kHasThreads) {  // a build without threads reports on main
        note(AdKind::Init, "", AdEvent::Initialized, "main thread");
        onComplete(InitializationStatus{"ready"});
        return;
    }
    // Two initialisations can fall due in the same pass. Assigning a new thread to a worker_ that
    // is still joinable would end the program, so the earlier one is waited for.
    joinBackgroundWork();
    // The worker touches nothing but the timeline (locked) and the callback; the time is
    // taken here, on the main thread.
    const double time = clock_.timeExact();
    worker_ = std::thread([this, time, cb = std::move(onComplete)] {
        initOffMain_ = std::this_thread::get_id() != mainThread_;
        // Recorded before the callback, so that Initialized precedes whatever the callback itself
        // puts on the timeline.
        timeline_.record({time, AdNetworkId::Primary, AdKind::Init, "", AdEvent::Initialized, "background thread"});
        cb(InitializationStatus{"ready"});
    });
}

// ---- banners -------------------------------------------------------------------------------

std::shared_ptr<BannerView> SimulatedPrimaryNetwork::createBannerView(const std::string& adUnitId, AdSize size,
                                                                      AdPosition position) {
    checkThread();
    auto state = std::make_shared<BannerState>();
    state->adUnitId = adUnitId;
    state->placement = bannerPlacementName(position, size);
    state->size = size;
    state->position = position;
    // The network keeps a share of the state, so a banner whose view is dropped without destroy()
    // still counts as visible.
    banners_.push_back(state);
    note(AdKind::Banner, state->placement, AdEvent::Create, "unit " + adUnitId, AdFacts::unit(adUnitId));
    return std::make_shared<SimBanner>(*this, std::move(state));
}

void SimulatedPrimaryNetwork::bannerCall(std::shared_ptr<BannerState> banner, AdEvent event) {
    checkThread();
    note(AdKind::Banner, banner->placement, event);
    switch (event) {
    case AdEvent::Show: banner->hidden = false; break;
    case AdEvent::Hide: banner->hidden = true; break;
    case AdEvent::Destroy: banner->destroyed = true; break;
    case AdEvent::Load: {
        // The script is taken at the call and copied into the answer, so scripting done while the
        // load is pending does not change it. offline_, by contrast, is read when the answer is
        // due.
        LoadScript script = loads_.next(scriptKey(AdKind::Banner, banner->placement));
        after(script.latency, [this, banner, script] {
            // A banner destroyed while its load was pending gets no answer, not even a failure on
            // the timeline.
            if (banner->destroyed) return;
            if (offline_) {
                note(AdKind::Banner, banner->placement, AdEvent::LoadFailed, kNoNetworkError, AdFacts::failed(kNoNetworkError));
            } else if (script.fill) {
                banner->loaded = true;
                note(AdKind::Banner, banner->placement, AdEvent::Loaded);
            } else {
                note(AdKind::Banner, banner->placement, AdEvent::LoadFailed, script.error.value_or(""),
                     AdFacts::failed(script.error.value_or("")));
            }
        });
        break;
    }
    default: break;
    }
}

// ---- full-screen ads -----------------------------------------------------------------------

template <class Sim, class Ad>
void SimulatedPrimaryNetwork::loadFullScreen(AdKind kind, std::string detail, AdFacts request,
                                             LoadCompletion<Ad> onLoaded) {
    checkThread();
    AdState state;
    state.kind = kind;
    // Numbers are given out per load request, not per loaded ad: if the first load fails and the
    // second fills, the ad that arrives is "ad 2".
    state.number = ++adCount_;
    note(kind, "", AdEvent::Load, state.label() + ", " + detail, std::move(request));
    LoadScript script = loads_.next(scriptKey(kind, ""));
    state.withResponseInfo = script.withResponseInfo;
    // The lambda holds state by value, so nothing outside the queue has to live until the answer.
    // Being offline is tested before the script's fill and overrides it.
    after(script.latency, [this, state, script, cb = std::move(onLoaded)] {
        if (offline_) {
            note(state.kind, "", AdEvent::LoadFailed, state.label() + ", " + kNoNetworkError, AdFacts::failed(kNoNetworkError));
            cb(nullptr, AdError{2, kNoNetworkError});
            return;
        }
        if (!script.fill) {
            note(state.kind, "", AdEvent::LoadFailed, state.label() + (script.error ? ", " + *script.error : ""),
                 AdFacts::failed(script.error.value_or("")));
            // A failure scripted without an error text gives neither an ad nor an error, so a
            // completion has to recognise failure by the null ad and not by the presence of an
            // error.
            cb(nullptr, script.error ? std::optional<AdError>(AdError{3, *script.error}) : std::nullopt);
            return;
        }
        note(state.kind, "", AdEvent::Loaded, state.label());
        cb(std::make_shared<Sim>(*this, state), std::nullopt);
    });
}

void SimulatedPrimaryNetwork::loadInterstitial(const std::string& adUnitId, const AdRequest& request,
                                               LoadCompletion<InterstitialAd> onLoaded) {
    loadFullScreen<SimInterstitial>(AdKind::Interstitial, describeRequest(adUnitId, request), factsOf(adUnitId, request),
                                    std::move(onLoaded));
}

void SimulatedPrimaryNetwork::loadRewarded(const std::string& adUnitId, const AdRequest& request,
                                           LoadCompletion<RewardedAd> onLoaded) {
    loadFullScreen<SimRewarded>(AdKind::Rewarded, describeRequest(adUnitId, request), factsOf(adUnitId, request),
                                std::move(onLoaded));
}

void SimulatedPrimaryNetwork::loadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                                          const AdRequest& request, LoadCompletion<AppOpenAd> onLoaded) {
    // The orientation goes only into the readable detail, after the keywords; the facts hold the
    // unit and keywords alone. A value other than Landscape is written as portrait.
    std::string detail = describeRequest(adUnitId, request) +
                         (orientation == ScreenOrientation::Landscape ? ", landscape" : ", portrait");
    loadFullScreen<SimAppOpen>(AdKind::AppOpen, std::move(detail), factsOf(adUnitId, request), std::move(onLoaded));
}

// The order decides the answer: destroyed beats a forced value, and a forced value beats the shown
// flag. With true forced, an ad that was already shown may be shown again; an entry holding an
// empty optional falls through to the default of one show.
bool SimulatedPrimaryNetwork::canShow(const AdState& ad) const {
    if (ad.destroyed) return false;
    auto it = canShow_.find(ad.kind);
    if (it != canShow_.end() && it->second) return *it->second;
    return !ad.shown;
}

std::optional<ResponseInfo> SimulatedPrimaryNetwork::responseOf(const AdState& state) const {
    if (!state.withResponseInfo) return std::nullopt;
    return ResponseInfo{"simulated " + std::string(toString(state.kind)) + " " + state.label()};
}

void SimulatedPrimaryNetwork::destroyAd(AdState& state) {
    checkThread();
    note(state.kind, "", AdEvent::Destroy, state.label());
    state.destroyed = true;
}

// Checks, in order, that the ad is alive, showable, that the screen is free and that no failure is
// scripted; the first obstacle gives the message. A refusal leaves shown unset, so an ad refused
// because the screen was busy can be tried again later.
void SimulatedPrimaryNetwork::showAd(std::shared_ptr<FullScreenAd> ad, AdState& state,
                                     std::function<void(const Reward&)> onReward) {
    checkThread();
    note(state.kind, "", AdEvent::Show, state.label());
    // operator[] creates a default script for a kind that has none. The failure is judged here,
    // but openShow() looks the script up again, so a setShow() in between changes the click and
    // the closing.
    const ShowScript& script = shows_[state.kind];
    std::optional<std::string> failure;
    if (state.destroyed) failure = "The ad has been destroyed.";
    else if (!canShow(state)) failure = state.shown ? "The ad has already been shown." : "The ad is not ready.";
    else if (screen_.busy()) failure = "Another ad is being shown.";
    else if (script.failure) failure = script.failure;
    if (failure) {
        // Queued even though the outcome is known, so the failure event reaches the game from
        // tick() and not from inside its own show() call.
        after(0, [this, ad, &state, message = *failure] {
            note(state.kind, "", AdEvent::ShowFailed, state.label() + ", " + message, AdFacts::failed(message));
            if (auto& h = ad->events().onAdFullScreenContentFailed) h(AdError{4, message});
        });
        return;
    }
    state.shown = true;
    const std::uint64_t serial = nextSerial_++;
    // Set before the screen opens, so that finishShow() and the queued steps can tell this show
    // from others. Serials start at 1, which leaves 0 free to mean no show.
    showSerial_ = serial;
    screen_.open({AdNetworkId::Primary, state.kind, "", "primary " + std::string(toString(state.kind)) + " " + state.label()},
                 [this, ad, &state, onReward](UserAction action) { finishShow(ad, state, onReward, action); });
    after(0, [this, ad, &state, serial] { openShow(ad, state, serial); });
}

void SimulatedPrimaryNetwork::openShow(std::shared_ptr<FullScreenAd> ad, AdState& state, std::uint64_t serial) {
    if (showSerial_ != serial) return;  // closed by the player before it opened
    note(state.kind, "", AdEvent::Shown, state.label());
    FullScreenEvents& events = ad->events();
    if (events.onAdFullScreenContentOpened) events.onAdFullScreenContentOpened();
    if (events.onAdImpressionRecorded) events.onAdImpressionRecorded();
    if (events.onAdPaid) events.onAdPaid(paid_);
    const ShowScript& script = shows_[state.kind];
    if (script.click) {
        note(state.kind, "", AdEvent::Clicked, state.label());
        if (events.onAdClicked) events.onAdClicked();
    }
    if (script.holdUntilClosed) return;
    after(script.viewSeconds, [this, serial, action = script.action] {
        // The player may have closed this ad already and another may be on screen. If show 1 was
        // closed early and show 2 is running, the timer of show 1 finds 2 in showSerial_ and
        // leaves it alone.
        if (showSerial_ == serial) screen_.close(action);
    });
}

void SimulatedPrimaryNetwork::finishShow(std::shared_ptr<FullScreenAd> ad, AdState& state,
                                         const std::function<void(const Reward&)>& onReward, UserAction action) {
    // Cleared ahead of the callbacks, because a callback may start the next show. Clearing it
    // afterwards would wipe that show's serial, and its openShow() would then return without doing
    // anything.
    showSerial_ = 0;
    screen_.release();
    if (action == UserAction::Watched) {
        // Only a rewarded ad watched to the end pays out, and it does so before Completed and
        // Closed. A skipped or closed one goes straight past this, so a missing reward callback
        // call is how the game learns of it.
        if (state.kind == AdKind::Rewarded) {
            note(state.kind, "", AdEvent::Reward, reward_.type + " " + formatAmount(reward_.amount));
            if (onReward) onReward(reward_);
        }
        note(state.kind, "", AdEvent::Completed, state.label());
    } else if (action == UserAction::Skipped) {
        note(state.kind, "", AdEvent::Skipped, state.label());
    }
    // Runs for whichever action ended the show, even when the player closed it before Shown was
    // recorded; the facts carry that action.
    note(state.kind, "", AdEvent::Closed, state.label(), AdFacts::ended(std::string(toString(action))));
    if (auto& h = ad->events().onAdFullScreenContentClosed) h();
}

} // namespace sk::ads

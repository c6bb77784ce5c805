/*
 * Plays the consent platform against a clock, with the region, user and errors taken from scripts.
 * Each request notes itself on the timeline at once and queues its outcome in due_, which tick()
 * runs, so nothing answers until the owner ticks. An update settles the status and whether a form
 * is available; a load depends on that availability; a loaded form calls back into the platform to
 * be shown. Closing a form with consent sets the status directly and makes later unforced updates
 * report it as obtained.
 */
#include "platform/ads/simulated_consent.h"

#include <algorithm>

namespace sk::ads {

namespace {

// Holds the platform by reference, so a form the game keeps must not be shown after the platform
// is gone.
class SimulatedForm final : public ConsentForm {
public:
    SimulatedForm(SimulatedConsentPlatform& platform, int number) : platform_(platform), number_(number) {}
    void show(FormCallback onDismissed) override { platform_.showForm(number_, std::move(onDismissed)); }

private:
    SimulatedConsentPlatform& platform_;
    int number_;
};

std::string describe(const ConsentRequestParameters& p) {
    std::string out = "debug geography ";
    out += p.debugSettings ? toString(p.debugSettings->debugGeography) : toString(DebugGeography::Disabled);
    if (p.debugSettings)
        for (const std::string& id : p.debugSettings->testDeviceHashedIds) out += ", test device " + id;
    out += p.tagForUnderAgeOfConsent ? ", under age of consent" : ", not under age of consent";
    return out;
}

}  // namespace

std::optional<ConsentMode> consentModeFromString(std::string_view word) {
    if (word == "required") return ConsentMode::Required;
    if (word == "not-required") return ConsentMode::NotRequired;
    if (word == "no-form") return ConsentMode::NoForm;
    return std::nullopt;
}

SimulatedConsentPlatform::SimulatedConsentPlatform(const Clock& clock, AdTimeline& timeline)
    : clock_(clock), timeline_(timeline) {}

// Sets region and form together and drops any forced status, which would otherwise hide the new
// region. Consent already given stays, so an unforced update still reports obtained. Status and
// availability seen by the game change at the next successful update.
void SimulatedConsentPlatform::setMode(ConsentMode mode) {
    region_ = mode == ConsentMode::NotRequired ? ConsentRegion::NotEEA : ConsentRegion::EEA;
    formAvailable_ = mode != ConsentMode::NoForm;
    forcedStatus_.reset();
}

void SimulatedConsentPlatform::setError(ConsentStep step, std::optional<std::string> message) {
    switch (step) {
    case ConsentStep::Update: updateError_ = std::move(message); break;
    case ConsentStep::Load: loadError_ = std::move(message); break;
    case ConsentStep::Show: showError_ = std::move(message); break;
    }
}

std::optional<FormError> SimulatedConsentPlatform::errorOf(ConsentStep step) const {
    const std::optional<std::string>& message =
        step == ConsentStep::Update ? updateError_ : step == ConsentStep::Load ? loadError_ : showError_;
    if (!message) return std::nullopt;
    // Codes follow the step order: Update 1, Load 2, Show 3. The load's own "no form" failure uses
    // 4 to stay distinct.
    return FormError{static_cast<int>(step) + 1, *message};
}

void SimulatedConsentPlatform::tick() { due_.runDue(clock_.realTimeExact()); }

void SimulatedConsentPlatform::note(AdKind kind, AdEvent event, std::string detail, AdFacts facts) {
    timeline_.record({clock_.timeExact(), AdNetworkId::Consent, kind, "", event, std::move(detail), std::move(facts)});
}

void SimulatedConsentPlatform::after(float realSeconds, std::function<void()> fn) {
    // Even a delay of 0 waits for a later tick when asked for inside a callback, because runDue()
    // has already taken out its batch.
    due_.at(clock_.realTimeExact() + static_cast<double>(realSeconds), std::move(fn));
}

bool SimulatedConsentPlatform::inEea(const ConsentRequestParameters& parameters) const {
    // The debug geography overrides the region if this device's identifier is listed. With region
    // NotEEA and debug EEA, a listed device counts as in the EEA and an unlisted one does not.
    if (const auto& debug = parameters.debugSettings; debug && debug->debugGeography != DebugGeography::Disabled) {
        const auto& ids = debug->testDeviceHashedIds;
        if (std::find(ids.begin(), ids.end(), deviceId_) != ids.end())
            return debug->debugGeography == DebugGeography::EEA;
    }
    return region_ == ConsentRegion::EEA;
}

// ---- update --------------------------------------------------------------------------------

void SimulatedConsentPlatform::requestConsentInfoUpdate(const ConsentRequestParameters& parameters,
                                                        FormCallback onUpdated) {
    lastParameters_ = parameters;
    note(AdKind::Init, AdEvent::Initialize, describe(parameters));
    // The error is fixed when the update is asked for, whereas forced status, consent, region and
    // form availability are read when it completes. A failed update leaves the earlier status and
    // availability untouched.
    after(updateLatency_, [this, parameters, onUpdated = std::move(onUpdated), error = errorOf(ConsentStep::Update)] {
        if (error) {
            note(AdKind::Init, AdEvent::InitFailed, error->message, AdFacts::failed(error->message));
            if (onUpdated) onUpdated(error);
            return;
        }
        if (forcedStatus_) status_ = *forcedStatus_;
        else if (consented_) status_ = ConsentStatus::Obtained;
        else status_ = inEea(parameters) ? ConsentStatus::Required : ConsentStatus::NotRequired;
        // Copied here so that setFormAvailable() stays invisible to the game, and to loads, until
        // an update succeeds.
        available_ = formAvailable_;
        note(AdKind::Init, AdEvent::Initialized,
             "status " + std::string(toString(status_)) + (available_ ? ", form available" : ", no form"));
        if (onUpdated) onUpdated(std::nullopt);
    });
}

// ---- forms ---------------------------------------------------------------------------------

void SimulatedConsentPlatform::loadConsentForm(FormLoadCallback onLoaded) {
    note(AdKind::Form, AdEvent::Load);
    after(latency_, [this, onLoaded = std::move(onLoaded), error = errorOf(ConsentStep::Load)]() mutable {
        std::optional<FormError> failure = error;
        // A scripted error wins over the missing form. Availability is checked on delivery, so an
        // update finishing while the load waits can still decide it.
        if (!failure && !available_) failure = FormError{4, "No consent form is available."};
        if (failure) {
            note(AdKind::Form, AdEvent::LoadFailed, failure->message, AdFacts::failed(failure->message));
            if (onLoaded) onLoaded(nullptr, failure);
            return;
        }
        const int number = ++forms_;
        note(AdKind::Form, AdEvent::Loaded, "form " + std::to_string(number));
        if (onLoaded) onLoaded(std::make_shared<SimulatedForm>(*this, number), std::nullopt);
    });
}

void SimulatedConsentPlatform::showForm(int number, FormCallback onDismissed) {
    note(AdKind::Form, AdEvent::Show, "form " + std::to_string(number));
    if (std::optional<FormError> error = errorOf(ConsentStep::Show)) {
        after(0, [this, onDismissed = std::move(onDismissed), error] {
            note(AdKind::Form, AdEvent::ShowFailed, error->message, AdFacts::failed(error->message));
            if (onDismissed) onDismissed(error);
        });
        return;
    }
    // Counted from the call, one tick before "shown" is noted, so formShowing() is already true in
    // between.
    ++showing_;
    const std::optional<ConsentAnswer> scripted = nextAnswer();
    const float view = scripted ? scripted->afterSeconds : user_.viewSeconds;
    // The answer and user are fixed at the call. The nested delay puts closing at least one tick
    // after "shown", even with a view time of 0.
    after(0, [this, onDismissed = std::move(onDismissed), user = user_, scripted, view]() mutable {
        note(AdKind::Form, AdEvent::Shown);
        after(view, [this, onDismissed = std::move(onDismissed), user, scripted] {
            --showing_;
            const bool consents =
                scripted ? scripted->consents : !user.neverConsents && dismissals_ >= user.dismissalsBeforeConsent;
            if (consents) {
                consented_ = true;
                status_ = ConsentStatus::Obtained;
                note(AdKind::Form, AdEvent::Closed, "consent given", AdFacts::ended("consent given"));
            } else {
                ++dismissals_;
                note(AdKind::Form, AdEvent::Closed, "dismissed without consent", AdFacts::ended("dismissed without consent"));
            }
            // Runs last, so the callback sees the new status and count and may load another form.
            if (onDismissed) onDismissed(std::nullopt);
        });
    });
}

std::optional<ConsentAnswer> SimulatedConsentPlatform::nextAnswer() {
    if (!answers_.empty()) {
        // The front answer also becomes the standing one: after queueing A and B, successive forms
        // get A, B, B. With none ever queued the result is empty and the user decides.
        standingAnswer_ = answers_.front();
        answers_.pop_front();
    }
    return standingAnswer_;
}

} // namespace sk::ads

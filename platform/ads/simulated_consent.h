#pragma once
// The simulated consent platform. Tests and the program script the user's region, the
// device's hashed identifier (debug settings listing it override the region), whether a
// form is available, the status an update reports, the user (who dismisses the form
// without consenting a given number of times, then consents, or never does), and an error
// at any of the three steps. Every call and callback goes onto the ad timeline as the
// network "consent"; callbacks arrive on the main thread from tick(), at the earliest in
// the frame after the call.
//
// Timeline words: "consent init initialize" (the update asked for), "... initialized" or
// "... init-failed"; "consent form load", "loaded", "load-failed", "show", "shown",
// "show-failed", and "closed" with "consent given" or "dismissed without consent".
//
// The status an update reports, unless forced: obtained once the user has consented in
// this run, else required in the EEA, else not required.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/ad_timeline.h"
#include "platform/ads/consent.h"
#include "platform/ads/sim_scripts.h"
#include "platform/core/clock.h"

namespace sk::ads {

enum class ConsentRegion : std::uint8_t { EEA, NotEEA };

// The scenario runner's modes: "required" (EEA, form available), "not-required" (outside
// the EEA, form available), "no-form" (EEA, no form).
enum class ConsentMode : std::uint8_t { Required, NotRequired, NoForm };
std::optional<ConsentMode> consentModeFromString(std::string_view word);

struct ConsentUser {
    int dismissalsBeforeConsent = 0;  // dismisses without consenting this many times, then consents
    bool neverConsents = false;       // dismisses every time
    float viewSeconds = 0;            // real seconds the form stays up before the user acts

    static ConsentUser dismissing(int times) { return {times, false, 0}; }
    static ConsentUser refusing() { return {0, true, 0}; }
};

// What the user does with one shown form, after how long: the scenario's "consent answer".
struct ConsentAnswer {
    bool consents = true;
    float afterSeconds = 0;  // real seconds
};

enum class ConsentStep : std::uint8_t { Update, Load, Show };

// Not one of the user's real devices: the game's test identifier does not match it, so
// debug settings apply only where a test sets this device's identifier to the game's.
inline constexpr const char* kSimulatedDeviceHashedId = "5131A7ED0000000000000000DE71CE00";

class SimulatedConsentPlatform final : public ConsentPlatform {
public:
    SimulatedConsentPlatform(const Clock& clock, AdTimeline& timeline);

    // Scripting.
    void setMode(ConsentMode mode);
    void setRegion(ConsentRegion region) { region_ = region; }
    void setDeviceHashedId(std::string id) { deviceId_ = std::move(id); }
    void setFormAvailable(bool available) { formAvailable_ = available; }
    void setStatus(std::optional<ConsentStatus> forced) { forcedStatus_ = forced; }
    // The count of dismissals starts again from the new user.
    void setUser(ConsentUser user) {
        user_ = user;
        dismissals_ = 0;
    }
    // Answers to the forms shown from now on, in the order given; the last one given stands
    // for every later form. While any has been given they decide, not the user above.
    void queueAnswer(ConsentAnswer answer) { answers_.push_back(answer); }
    // Every step answers after this long; setUpdateLatency then sets the update's own.
    void setLatency(float realSeconds) { latency_ = updateLatency_ = realSeconds; }
    void setUpdateLatency(float realSeconds) { updateLatency_ = realSeconds; }
    // Every call of the step fails with this message from now on; empty: it succeeds again.
    void setError(ConsentStep step, std::optional<std::string> message);

    // What the game has asked for and what the user has done.
    const std::optional<ConsentRequestParameters>& lastParameters() const { return lastParameters_; }
    bool formShowing() const { return showing_ > 0; }
    int dismissals() const { return dismissals_; }
    bool consentGiven() const { return consented_; }

    void tick();

    // ConsentPlatform
    void requestConsentInfoUpdate(const ConsentRequestParameters& parameters, FormCallback onUpdated) override;
    bool isConsentFormAvailable() const override { return available_; }
    ConsentStatus consentStatus() const override { return status_; }
    void loadConsentForm(FormLoadCallback onLoaded) override;

    // Internal: a simulated form shows through this.
    void showForm(int number, FormCallback onDismissed);

private:
    void note(AdKind kind, AdEvent event, std::string detail = {}, AdFacts facts = {});
    void after(float realSeconds, std::function<void()> fn);
    bool inEea(const ConsentRequestParameters& parameters) const;
    std::optional<FormError> errorOf(ConsentStep step) const;
    std::optional<ConsentAnswer> nextAnswer();

    const Clock& clock_;
    AdTimeline& timeline_;

    ConsentRegion region_ = ConsentRegion::NotEEA;
    std::string deviceId_ = kSimulatedDeviceHashedId;
    bool formAvailable_ = true;
    std::optional<ConsentStatus> forcedStatus_;
    ConsentUser user_;
    float latency_ = 0;
    float updateLatency_ = 0;
    std::deque<ConsentAnswer> answers_;
    std::optional<ConsentAnswer> standingAnswer_;
    std::optional<std::string> updateError_, loadError_, showError_;

    std::optional<ConsentRequestParameters> lastParameters_;
    ConsentStatus status_ = ConsentStatus::Unknown;
    bool available_ = false;
    bool consented_ = false;
    int dismissals_ = 0;
    int forms_ = 0;
    int showing_ = 0;
    DueCalls due_;
};

} // namespace sk::ads

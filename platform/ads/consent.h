#pragma once
// The user-consent platform as the game sees it: update the consent information with
// request parameters, ask whether a form is available and what the status is, load a
// form, and show a loaded form until the user dismisses it. Every callback arrives on the
// main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sk::ads {

enum class DebugGeography : std::uint8_t { Disabled, EEA, NotEEA };
std::string_view toString(DebugGeography geography);  // "disabled", "EEA", "not EEA"

// Debug settings apply only on the devices whose hashed identifiers are listed.
struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    std::optional<ConsentDebugSettings> debugSettings;
    bool tagForUnderAgeOfConsent = false;
};

enum class ConsentStatus : std::uint8_t { Unknown, NotRequired, Required, Obtained };
std::string_view toString(ConsentStatus status);  // "unknown", "not required", "required", "obtained"

struct FormError {
    int code = 0;
    std::string message;
};

using FormCallback = std::function<void(std::optional<FormError> error)>;

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // onDismissed runs once: when the user dismisses the form (no error) or it fails.
    virtual void show(FormCallback onDismissed) = 0;
};

// A load completion receives the form, or an error.
using FormLoadCallback = std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)>;

class ConsentPlatform {
public:
    virtual ~ConsentPlatform() = default;

    virtual void requestConsentInfoUpdate(const ConsentRequestParameters& parameters, FormCallback onUpdated) = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual void loadConsentForm(FormLoadCallback onLoaded) = 0;
};

} // namespace sk::ads

#pragma once
// The consent flow: asks the consent platform whether a privacy-consent form must be
// shown and, while consent stays required, loads and shows it again after each dismissal.
// It runs by itself from its first frame, beside the ad manager, which never waits for it.

#include <memory>
#include <optional>
#include <string>

#include "game/progress/statics.h"
#include "platform/ads/consent.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace game {

// Our own test phone's hashed identifier: 32 upper-case hexadecimal characters.
inline constexpr const char* kDefaultConsentTestDevice = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

class GDPRScript : public sk::Component {
public:
    // Setting: the device on which the debug geography (EEA) applies.
    std::string testDeviceHashedId = kDefaultConsentTestDevice;

    inline static sk::Ref<GDPRScript> inst;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("testDeviceHashedId", &T::testDeviceHashedId);
    }

    // Loads the form again and shows it while consent is still required: the cycle's own
    // step, and a privacy button's way to ask once more.
    void LoadConsentForm();

    void onCreate() override;
    void start() override;

private:
    void OnConsentInfoUpdated(const std::optional<sk::ads::FormError>& error);
    void OnLoadConsentForm(std::shared_ptr<sk::ads::ConsentForm> consentForm,
                           const std::optional<sk::ads::FormError>& error);
    void OnShowForm(const std::optional<sk::ads::FormError>& error);

    sk::ads::ConsentPlatform& platform() const;

    std::shared_ptr<sk::ads::ConsentForm> _consentForm;
};

inline const StaticsEntries kGDPRScriptStatics{{"GDPRScript.inst", GDPRScript::inst}};

}  // namespace game

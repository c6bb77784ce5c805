/*
 * Brings the player's consent information up to date when the scene starts, then loads a consent
 * form and shows it while consent is still required. Each step begins in the callback of the one
 * before: update, load, show, and load again after the form closes. An error at any step is logged
 * and ends the chain, with no retry.
 */
#include "game/ads/gdpr_script.h"

#include "platform/ads/ad_networks.h"
#include "platform/core/world.h"

namespace game {

using sk::ads::ConsentForm;
using sk::ads::FormError;

sk::ads::ConsentPlatform& GDPRScript::platform() const { return world().service<sk::ads::AdNetworks>().consent(); }

// The first script keeps inst; a later one is not destroyed and still runs its own start().
void GDPRScript::onCreate() {
    if (!inst) inst = this;
}

void GDPRScript::start() {
    sk::ads::ConsentDebugSettings debugSettings;
    debugSettings.debugGeography = sk::ads::DebugGeography::EEA;
    debugSettings.testDeviceHashedIds = {testDeviceHashedId};

    sk::ads::ConsentRequestParameters request;
    request.debugSettings = debugSettings;
    request.tagForUnderAgeOfConsent = false;

    // The platform may answer after this scene is gone; a Ref keeps us from answering dead.
    platform().requestConsentInfoUpdate(request, [self = sk::Ref<GDPRScript>(this)](std::optional<FormError> error) {
        if (self) self->OnConsentInfoUpdated(error);
    });
}

void GDPRScript::OnConsentInfoUpdated(const std::optional<FormError>& error) {
    if (error) {
        world().log().error(error->message);
        return;
    }
    // With no form available the chain ends here without a log line.
    if (platform().isConsentFormAvailable()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    platform().loadConsentForm(
        [self = sk::Ref<GDPRScript>(this)](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
            if (self) self->OnLoadConsentForm(std::move(form), error);
        });
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, const std::optional<FormError>& error) {
    if (error) {
        world().log().error(error->message);
        return;
    }
    // The member keeps the form alive after this callback returns, while it is on screen.
    _consentForm = std::move(consentForm);
    if (!_consentForm) {
        world().log().error("the consent platform loaded no form and reported no error");
        return;
    }
    // This check ends the load and show cycle: once the status is no longer Required, the newly
    // loaded form is held but not shown.
    if (platform().consentStatus() != sk::ads::ConsentStatus::Required) return;
    _consentForm->show([self = sk::Ref<GDPRScript>(this)](std::optional<FormError> showError) {
        if (self) self->OnShowForm(showError);
    });
}

void GDPRScript::OnShowForm(const std::optional<FormError>& error) {
    if (error) {
        world().log().error(error->message);
        return;
    }
    // Whether the next form appears is decided in OnLoadConsentForm, from the status after this
    // one closed.
    LoadConsentForm();
}

}  // namespace game

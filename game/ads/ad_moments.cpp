#include "game/ads/ad_moments.h"

#include "game/ads/ad_manager.h"
#include "game/progress/keys.h"
#include "platform/core/prefs.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace game {

namespace {

// A panel in a scene with no manager anywhere loses its ads, not its frame.
template <class F>
void withManager(const sk::Component& moment, const char* what, F&& call) {
    if (ADManager* ads = ADManager::Instance(moment.world()).get()) {
        call(*ads);
        return;
    }
    moment.world().log().warning("ad moment on " + sk::referencePath(&moment.entity()) + ": no ad manager in the game; " +
                                 what + " skipped");
}

}  // namespace

void ShowAlternatingInterstitial(sk::PrefsStore& prefs, ADManager& ads) {
    if (prefs.getInt(keys::CO) == 0) {
        ads.ShowPrimaryInterstitial();
        prefs.setInt(keys::CO, 1);
    } else if (prefs.getInt(keys::CO) == 1) {
        ads.ShowSecondaryInterstitial();
        prefs.setInt(keys::CO, 0);
    }
}

void CornerBannerMoment::onEnable() {
    withManager(*this, "banners and interstitial", [&](ADManager& ads) {
        ads.ShowBannerTopLeftSmall();
        ads.ShowBannerTopRightSmall();
        ads.ShowBannerBottomRightLarge();
        ShowAlternatingInterstitial(world().prefs(), ads);
    });
}

void CornerBannerMoment::onDisable() {
    // Without a manager no banner of it is up, so there is nothing to hide and nothing to
    // say: the manager goes before the HUD when the game shuts down.
    if (ADManager* ads = ADManager::Instance(world()).get()) {
        ads->HideBannerTopLeftSmall();
        ads->HideBannerTopRightSmall();
        ads->HideBannerBottomRightLarge();
    }
}

void OnLoading::onEnable() { startRoutine(Waitting()); }

sk::Routine OnLoading::Waitting() {
    withManager(*this, "loading banners", [](ADManager& ads) {
        ads.ShowBannerBottomLeftLarge();
        ads.ShowBannerBottomRightLarge();
    });
    co_await sk::wait(2.0f);
    withManager(*this, "loading interstitial", [&](ADManager& ads) {
        ShowAlternatingInterstitial(world().prefs(), ads);
        ads.HideBannerTopLeftSmall();
        ads.HideBannerTopRightSmall();
        ads.HideBannerBottomLeftLarge();
        ads.HideBannerBottomRightLarge();
    });
    co_await sk::nextFrame();
}

}  // namespace game

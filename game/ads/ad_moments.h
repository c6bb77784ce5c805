#pragma once
// Ad moments: small components on UI panels. Showing the panel enables the component,
// which shows its banners and, on most screens, the interstitial whose turn it is; hiding
// the panel hides its banners. The turn alternates between the networks through the one
// persisted switch "CO", shared by every moment and kept across runs.

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace sk {
class PrefsStore;
}

namespace game {

class ADManager;

// "CO" 0: the primary network's interstitial, then 1; 1: the secondary's, then 0; any other
// value asks for nothing and stays. The turn passes whether or not an ad was shown.
void ShowAlternatingInterstitial(sk::PrefsStore& prefs, ADManager& ads);

// Mission complete, gameplay and pause: small top-left, small top-right and large
// bottom-right banners, then the interstitial; the same banners go when the panel does.
class CornerBannerMoment : public sk::Component {
public:
    void onEnable() override;
    void onDisable() override;
};

class CompleteAds final : public CornerBannerMoment {};
class GamePlayAds final : public CornerBannerMoment {};
class PauseAds final : public CornerBannerMoment {};

// The menu's moment shows nothing.
class MenuAds final : public sk::Component {};

// The loading panel: large bottom banners at once, the interstitial 2 s later.
class OnLoading final : public sk::Component {
public:
    void onEnable() override;
    sk::Routine Waitting();
};

}  // namespace game

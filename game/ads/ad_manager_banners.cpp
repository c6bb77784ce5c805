// The primary network's nine banners and the secondary network's one.

#include "game/ads/ad_manager.h"

#include "platform/ads/ad_networks.h"
#include "platform/core/world.h"

namespace game {

using namespace sk::ads;

// One row of RequestBanner's table. It holds pointers to members, not to objects, so a single
// static table serves whichever manager runs it, and the ad unit's text is read from that manager
// when the request is made. For example, the bannerTopLeftSmall row takes its text from this
// manager's bannerTopLeftSmallAU.
struct ADManager::BannerSlot {
    std::shared_ptr<BannerView> ADManager::*view;
    std::string ADManager::*adUnit;
    AdSize size;
    AdPosition position;
};

namespace {
// The handles are null until OnPrimaryReady has run RequestBanner. A show asked for before then is
// dropped, not remembered: the banner is created hidden and stays so until the next show.
void show(const std::shared_ptr<BannerView>& view) {
    if (view) view->show();
}
void hide(const std::shared_ptr<BannerView>& view) {
    if (view) view->hide();
}
}  // namespace

// Fills all nine handles within one call, which is why primaryReady() can test bannerSmartTop
// alone. A new banner needs its row here and its own line in HideAllBanner, which does not read
// this table.
void ADManager::RequestBanner() {
    static const BannerSlot kSlots[] = {
        {&ADManager::bannerSmartTop, &ADManager::bannerSmartID, AdSize::banner(), AdPosition::Top},
        {&ADManager::bannerBottomLeftSmall, &ADManager::bannerBottomLeftSmallAU, AdSize::banner(), AdPosition::BottomLeft},
        {&ADManager::bannerBottomRightSmall, &ADManager::bannerBottomRightSmallAU, AdSize::banner(), AdPosition::BottomRight},
        {&ADManager::bannerTopLeftSmall, &ADManager::bannerTopLeftSmallAU, AdSize::banner(), AdPosition::TopLeft},
        {&ADManager::bannerTopRightSmall, &ADManager::bannerTopRightSmallAU, AdSize::banner(), AdPosition::TopRight},
        {&ADManager::bannerBottomLeftLarge, &ADManager::bannerBottomLeftLargeAU, AdSize::mediumRectangle(), AdPosition::BottomLeft},
        {&ADManager::bannerBottomRightLarge, &ADManager::bannerBottomRightLargeAU, AdSize::mediumRectangle(), AdPosition::BottomRight},
        {&ADManager::bannerTopLeftLarge, &ADManager::bannerTopLeftLargeAU, AdSize::mediumRectangle(), AdPosition::TopLeft},
        {&ADManager::bannerTopRightLarge, &ADManager::bannerTopRightLargeAU, AdSize::mediumRectangle(), AdPosition::TopRight},
    };
    PrimaryAdNetwork& primary = networks().primary();
    for (const BannerSlot& slot : kSlots) {
        // A reference to the manager's own field: with a copy, the assignment below would leave
        // the member null and show() would skip it.
        std::shared_ptr<BannerView>& view = this->*slot.view;
        view = primary.createBannerView(this->*slot.adUnit, slot.size, slot.position);
        view->loadAd(AdRequestBuilder().build());
        // The ad loads ahead of its use and waits out of sight. Each corner has both a small and a
        // large banner, so which one appears is left to the callers.
        view->hide();
    }
}

void ADManager::ShowBannerTopLeftSmall() { show(bannerTopLeftSmall); }
void ADManager::HideBannerTopLeftSmall() { hide(bannerTopLeftSmall); }
void ADManager::ShowBannerTopRightSmall() { show(bannerTopRightSmall); }
void ADManager::HideBannerTopRightSmall() { hide(bannerTopRightSmall); }
void ADManager::ShowBannerBottomLeftSmall() { show(bannerBottomLeftSmall); }
void ADManager::HideBannerBottomLeftSmall() { hide(bannerBottomLeftSmall); }
void ADManager::ShowBannerBottomRightSmall() { show(bannerBottomRightSmall); }
void ADManager::HideBannerBottomRightSmall() { hide(bannerBottomRightSmall); }
void ADManager::ShowBannerTopLeftLarge() { show(bannerTopLeftLarge); }
void ADManager::HideBannerTopLeftLarge() { hide(bannerTopLeftLarge); }
void ADManager::ShowBannerTopRightLarge() { show(bannerTopRightLarge); }
void ADManager::HideBannerTopRightLarge() { hide(bannerTopRightLarge); }
void ADManager::ShowBannerBottomLeftLarge() { show(bannerBottomLeftLarge); }
void ADManager::HideBannerBottomLeftLarge() { hide(bannerBottomLeftLarge); }
void ADManager::ShowBannerBottomRightLarge() { show(bannerBottomRightLarge); }
void ADManager::HideBannerBottomRightLarge() { hide(bannerBottomRightLarge); }
void ADManager::ShowSmartTopBanner() { show(bannerSmartTop); }
void ADManager::HideSmartTopBanner() { hide(bannerSmartTop); }

// Covers the primary network's banners only; the one requested by LoadBanner is not touched.
void ADManager::HideAllBanner() {
    hide(bannerSmartTop);
    hide(bannerTopLeftLarge);
    hide(bannerTopRightLarge);
    hide(bannerBottomRightLarge);
    hide(bannerBottomLeftLarge);
    hide(bannerTopLeftSmall);
    hide(bannerTopRightSmall);
    hide(bannerBottomRightSmall);
    hide(bannerBottomLeftSmall);
}

// Reached from LoadAds, 3 s after the secondary network reports itself initialised, and again from
// OnBannerError after each failed load.
void ADManager::LoadBanner() {
    BannerLoadOptions options;
    options.loadCallback = [] {};
    // The answer may come after the manager is gone, so the Ref is tested when the callback runs,
    // not when it is made.
    options.errorCallback = [self = sk::Ref<ADManager>(this)](const std::string& message) {
        if (self) self->OnBannerError(message);
    };
    SecondaryAdNetwork& secondary = networks().secondary();
    secondary.bannerSetPosition(AdPosition::Top);
    secondary.bannerLoad(bannerPlacement, std::move(options));
}

void ADManager::OnBannerError(const std::string& message) {
    world().log().info("Banner Error: " + message);
    // The pause keeps a failing placement from being asked again at once. Attempts are not
    // counted: the retry repeats every 3 s or so for as long as loads report errors.
    invoke([this] { LoadBanner(); }, 3.0f);
}

}  // namespace game

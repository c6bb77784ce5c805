#pragma once
// The full-screen ad as the desktop shows it: a panel over the whole game with the ad's
// label and the ways the player can leave it (a rewarded ad can be watched to the end or
// skipped; any ad can be closed). Escape closes it too.

#include <string>
#include <vector>

#include "platform/ads/ad_screen.h"
#include "platform/ui/ui_rect.h"

namespace sk::desktop {

struct AdOverlayButton {
    PixelRect rect;
    ads::UserAction action = ads::UserAction::Closed;
    std::string label;
};

struct AdOverlay {
    PixelRect panel;
    std::string title;
    std::vector<AdOverlayButton> buttons;
};

AdOverlay adOverlayLayout(const ads::ShownFullScreenAd& ad, vec2 window);
// The action under a click, if the click lands on one of the overlay's buttons.
const AdOverlayButton* adButtonAt(const AdOverlay& overlay, vec2 point);

}  // namespace sk::desktop

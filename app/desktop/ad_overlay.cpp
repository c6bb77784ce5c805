/*
 * Lays out the full-screen ad for a window size, with its buttons in one centred row, and finds
 * the button under a point.
 */
#include "app/desktop/ad_overlay.h"

#include "app/desktop/ui_layout.h"

namespace sk::desktop {

AdOverlay adOverlayLayout(const ads::ShownFullScreenAd& ad, vec2 window) {
    const float s = uiScale(window);
    AdOverlay o;
    o.panel = {window * 0.1f, window * 0.8f};
    o.title = ad.label.empty() ? std::string("full-screen ad") : ad.label;
    std::vector<std::pair<ads::UserAction, std::string>> choices;
    if (ad.kind == ads::AdKind::Rewarded) {
        choices = {{ads::UserAction::Watched, "Watch to the end"}, {ads::UserAction::Skipped, "Skip"}};
    }
    // Added for each kind of ad, so the row is never empty and size() - 1 below cannot wrap.
    choices.emplace_back(ads::UserAction::Closed, "Close");
    const vec2 size = vec2(220, 56) * s;
    const float gap = 24 * s;
    // Three buttons at scale 1 take 3 * 220 + 2 * 24 = 708 pixels, so the row starts 354 left of
    // centre.
    const float total = static_cast<float>(choices.size()) * size.x + static_cast<float>(choices.size() - 1) * gap;
    vec2 at{window.x / 2 - total / 2, o.panel.min.y + o.panel.size.y - size.y - 40 * s};
    for (auto& [action, label] : choices) {
        o.buttons.push_back({{at, size}, action, label});
        at.x += size.x + gap;
    }
    return o;
}

// The result points into the overlay's own list, so it lasts only as long as that list stays
// unchanged.
const AdOverlayButton* adButtonAt(const AdOverlay& overlay, vec2 point) {
    for (const AdOverlayButton& b : overlay.buttons)
        if (contains(b.rect, point)) return &b;
    return nullptr;
}

}  // namespace sk::desktop

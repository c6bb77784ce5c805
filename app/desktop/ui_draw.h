#pragma once
// The 2D pass with Dear ImGui: the scene's UI where its rects place it, the crosshair,
// the ad networks' banners as labelled placeholders, and the full-screen ad overlay.
// Clicks are resolved by ui_layout and ad_overlay; this only draws.

#include <optional>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/ui_layout.h"
#include "platform/ads/ad_screen.h"

namespace sk::desktop {

struct UiFrame {
    vec2 window{1280, 720};
    std::vector<UiItem> items;
    const Button* hovered = nullptr;
    bool crosshair = false;  // the front end's own, for scenes that draw none
    ads::VisibleAds ads;
    std::optional<AdOverlay> overlay;
    vec2 mouse{-1};
};

// Between ImGui::NewFrame and ImGui::Render.
void drawUi(const UiFrame& frame);

}  // namespace sk::desktop

#pragma once
// The 2D pass: the scene's UI where its rects place it (panels, buttons in their states,
// labels, pictures drawn from their names), the HUD's crosshair in its aim state, the hit
// markers and the hurt edges, the death fade, the ad networks' banners as labelled
// placeholders, the full-screen ad overlay and the stats line. Clicks are resolved by
// ui_layout and ad_overlay; this only draws, with the 2D batch.

#include <optional>
#include <string>
#include <vector>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/hud_effects.h"
#include "app/desktop/ui_layout.h"
#include "platform/ads/ad_screen.h"

namespace sk::desktop {

class Batch2D;

// How the crosshair stands: its arms sit as far out as the weapon's shots may stray.
struct CrosshairLook {
    bool shown = false;
    float gap = 8;         // pixels from the centre to the arms
    bool aiming = false;   // down the sights: a tight mark
    enum class Target { None, Enemy, Ally } target = Target::None;
    float reload = -1;     // 0..1 while reloading, else negative
};

struct UiFrame {
    vec2 window{1280, 720};
    std::vector<UiItem> items;
    const Button* hovered = nullptr;
    const Button* pressed = nullptr;  // held down under the pointer
    float time = 0;                   // real seconds: what moves by itself (the loading sheen)
    bool backdrop = false;            // no 3D view behind the screens: the menu's own backdrop
    CrosshairLook crosshair;
    bool ownCrosshair = false;        // the front end's, for scenes that draw none
    HudFx fx;
    ads::VisibleAds ads;
    std::optional<AdOverlay> overlay;
    vec2 mouse{-1};
    std::vector<std::string> stats;   // lines of the --stats readout, empty without it
};

// Between the batch's begin and end.
void drawUi(Batch2D& batch, const UiFrame& frame);

// Where the --stats readout sits: at the left edge, halfway down, where no banner and no
// screen of the game puts anything.
PixelRect statsRect(vec2 window, std::size_t lines);

}  // namespace sk::desktop

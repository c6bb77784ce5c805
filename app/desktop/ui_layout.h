#pragma once
// Where the scene's UI lands in the window and what a click hits. UI entities carry a
// UiRect; a rect is placed in its nearest UiRect ancestor's rect, or in the window. The
// scene's UI is authored for a 1280 x 720 landscape screen and scales with the window's
// height, so the HUD keeps its proportions in any window.

#include <vector>

#include "platform/ads/primary_types.h"
#include "platform/ui/ui_rect.h"

namespace sk {
class Button;
class Entity;
class Image;
class Text;
class World;
}  // namespace sk

namespace sk::desktop {

inline constexpr float kReferenceHeight = 720;

float uiScale(vec2 window);

struct UiItem {
    Entity* entity = nullptr;
    PixelRect rect;
    const Image* image = nullptr;  // enabled components only
    const Text* text = nullptr;
    Button* button = nullptr;
};

// Active UI entities with something to show or press, in drawing order (parents before
// their children, siblings in order): later items lie on top.
std::vector<UiItem> layoutUi(const World& world, vec2 window);
// Everything the scene's UI can show, hidden panels included: where each thing would land
// if it were shown (the content checks read it).
std::vector<UiItem> layoutUi(const World& world, vec2 window, bool hiddenToo);

// The button a click at `point` presses: the topmost image or button under it takes the
// click (a panel shields what lies beneath); an image inside a button passes it to the
// button. Labels never take clicks. Null when the click lands on nothing pressable.
Button* buttonAt(const std::vector<UiItem>& items, vec2 point);

bool contains(const PixelRect& r, vec2 p);

// A banner of the network's size (in its units, scaled like the UI) at its anchored place.
PixelRect bannerRect(ads::AdPosition position, ads::AdSize size, vec2 window);

}  // namespace sk::desktop

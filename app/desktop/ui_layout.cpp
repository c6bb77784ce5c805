/*
 * Flattens the entity tree into a list of pixel rects, then resolves clicks by reading that list
 * backwards. List order is the only record of what lies on top, so it must stay as built. Items
 * hold raw pointers into the world and must not outlive the entities and components behind them.
 */
#include "app/desktop/ui_layout.h"

#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk::desktop {

namespace {

template <class T>
T* enabledComponent(const Entity& e) {
    T* c = e.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// An entity without an enabled UiRect passes its parent's rect on unchanged, so its children are
// still placed. A destroyed entity drops its whole branch, even with hiddenToo.
void layoutBranch(Entity& e, const PixelRect& parent, float scale, bool hiddenToo, std::vector<UiItem>& out) {
    if ((!hiddenToo && !e.activeInHierarchy()) || e.destroyed()) return;
    PixelRect here = parent;
    if (const UiRect* r = enabledComponent<UiRect>(e)) {
        here = r->placeIn(parent, scale);
        UiItem item{&e, here, enabledComponent<Image>(e), enabledComponent<Text>(e), enabledComponent<Button>(e)};
        if (item.image || item.text || item.button) out.push_back(item);
    }
    for (Transform* child : e.transform().children()) layoutBranch(child->entity(), here, scale, hiddenToo, out);
}

}  // namespace

// A window 1080 high gives 1.5; a height of zero or less falls back to 1, so sizes never collapse
// to nothing.
float uiScale(vec2 window) { return window.y > 0 ? window.y / kReferenceHeight : 1.0f; }

// The right and bottom edges are outside, so two rects that share an edge never both claim a
// point.
bool contains(const PixelRect& r, vec2 p) {
    return p.x >= r.min.x && p.y >= r.min.y && p.x < r.min.x + r.size.x && p.y < r.min.y + r.size.y;
}

std::vector<UiItem> layoutUi(const World& world, vec2 window) { return layoutUi(world, window, false); }

std::vector<UiItem> layoutUi(const World& world, vec2 window, bool hiddenToo) {
    std::vector<UiItem> out;
    const PixelRect screen{{0, 0}, window};
    const float scale = uiScale(window);
    for (Entity* root : world.rootEntities()) layoutBranch(*root, screen, scale, hiddenToo, out);
    return out;
}

Button* buttonAt(const std::vector<UiItem>& items, vec2 point) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->image && !it->button) continue;
        if (!contains(it->rect, point)) continue;
        if (it->button) return it->button;
        // The climb reads the entity tree, not the list, so it also finds a button further up than
        // the direct parent.
        for (Transform* up = it->entity->transform().parent(); up; up = up->parent())
            if (Button* b = enabledComponent<Button>(up->entity())) return b;
        // Stopping here is what makes a plain image block the items beneath it.
        return nullptr;
    }
    return nullptr;
}

PixelRect bannerRect(ads::AdPosition position, ads::AdSize size, vec2 window) {
    using ads::AdPosition;
    // For example, 320 x 50 in a 2560 x 1440 window becomes 640 x 100, and Bottom puts it at (960,
    // 1340).
    const vec2 s = vec2(size.width, size.height) * uiScale(window);
    vec2 at{0};
    switch (position) {
        case AdPosition::Top: at = {(window.x - s.x) / 2, 0}; break;
        case AdPosition::Bottom: at = {(window.x - s.x) / 2, window.y - s.y}; break;
        case AdPosition::TopLeft: at = {0, 0}; break;
        case AdPosition::TopRight: at = {window.x - s.x, 0}; break;
        case AdPosition::BottomLeft: at = {0, window.y - s.y}; break;
        case AdPosition::BottomRight: at = {window.x - s.x, window.y - s.y}; break;
        case AdPosition::Center: at = (window - s) / 2.0f; break;
    }
    return {at, s};
}

}  // namespace sk::desktop

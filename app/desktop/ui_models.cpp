/*
 * Matches UI images to 3D models by sprite name and gives each uncovered match a place, a size and
 * a swing that follows the time passed in. Both public functions use the same lookup, so a picture
 * leaves the 2D list only when a model exists for it.
 */
#include "app/desktop/ui_models.h"

#include <cmath>
#include <string>

#include "platform/ui/image.h"

namespace sk::desktop {

namespace {

// "weapon_rifle" loses its seven-character prefix and is looked up as "weapons/rifle".
const Model* modelOf(const UiItem& item, const ModelLibrary& models) {
    if (!item.image) return nullptr;
    const std::string& sprite = item.image->sprite;
    if (!sprite.starts_with("weapon_")) return nullptr;
    return models.find("weapons/" + sprite.substr(7));
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x && a.min.y < b.min.y + b.size.y &&
           b.min.y < a.min.y + a.size.y;
}

}  // namespace

std::vector<UiModel> uiModels(const std::vector<UiItem>& items, const ModelLibrary& models, float realTime) {
    std::vector<UiModel> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Model* m = modelOf(items[i], models);
        if (!m) continue;
        // models are drawn after the whole UI, so one under a later panel (a popup) waits
        bool covered = false;
        // Later items lie on top, so only those are tested; a label or a button without an image
        // doesn't cover.
        for (std::size_t j = i + 1; j < items.size() && !covered; ++j)
            covered = items[j].image && overlaps(items[i].rect, items[j].rect);
        // The last value swings between -20 and 20, one full cycle in about 7.9 seconds.
        if (!covered) out.push_back({m, items[i].rect.min, items[i].rect.size, 20.0f * std::sin(realTime * 0.8f)});
    }
    return out;
}

// Works on a copy and keeps the item, so its text and button remain. Clicks need the original
// list, since buttonAt skips items with neither image nor button.
std::vector<UiItem> withoutModelImages(const std::vector<UiItem>& items, const ModelLibrary& models) {
    std::vector<UiItem> out = items;
    for (UiItem& item : out)
        if (modelOf(item, models)) item.image = nullptr;
    return out;
}

}  // namespace sk::desktop

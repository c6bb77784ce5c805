#include "app/desktop/ui_models.h"

#include <cmath>
#include <string>

#include "platform/ui/image.h"

namespace sk::desktop {

namespace {

const Model* modelOf(const UiItem& item, const ModelLibrary& models) {
    if (!item.image) return nullptr;
    const std::string& sprite = item.image->sprite;
    if (!sprite.starts_with("weapon_")) return nullptr;
    return models.find("weapons/" + sprite.substr(7));
}

}  // namespace

std::vector<UiModel> uiModels(const std::vector<UiItem>& items, const ModelLibrary& models, float realTime) {
    std::vector<UiModel> out;
    for (const UiItem& item : items)
        if (const Model* m = modelOf(item, models))
            out.push_back({m, item.rect.min, item.rect.size, 20.0f * std::sin(realTime * 0.8f)});
    return out;
}

std::vector<UiItem> withoutModelImages(const std::vector<UiItem>& items, const ModelLibrary& models) {
    std::vector<UiItem> out = items;
    for (UiItem& item : out)
        if (modelOf(item, models)) item.image = nullptr;
    return out;
}

}  // namespace sk::desktop

#pragma once
// Pictures of the UI that are 3D models: an image whose sprite is "weapon_NAME" (the shop's
// weapon) shows the weapon's model, turning slowly, in the image's rect, unless a panel
// drawn after it (a popup) covers it.

#include <vector>

#include "app/desktop/gl_renderer.h"
#include "app/desktop/ui_layout.h"

namespace sk::desktop {

std::vector<UiModel> uiModels(const std::vector<UiItem>& items, const ModelLibrary& models, float realTime);

// The items without the images that uiModels draws, so the flat placeholder is not drawn
// under the model.
std::vector<UiItem> withoutModelImages(const std::vector<UiItem>& items, const ModelLibrary& models);

}  // namespace sk::desktop

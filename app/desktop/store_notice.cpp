#include "app/desktop/store_notice.h"

#include <algorithm>
#include <cstdio>

#include <imgui.h>

namespace sk::desktop {

void drawStoreNotice(const PrefsStore& prefs, vec2 window) {
    if (!prefs.savingFails()) return;
    ImDrawList& dl = *ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    float size = std::max(16.0f, window.y / 30);
    ImVec2 extent = font->CalcTextSizeA(size, 1e6f, 0, kNotSavedNotice);
    float pad = size * 0.4f;
    ImVec2 at((window.x - extent.x) / 2, pad);
    dl.AddRectFilled({at.x - pad, at.y - pad / 2}, {at.x + extent.x + pad, at.y + extent.y + pad / 2},
                     IM_COL32(150, 20, 20, 230), pad / 2);
    dl.AddText(font, size, at, IM_COL32(255, 255, 255, 255), kNotSavedNotice);
}

int progressSavedAtEnd(PrefsStore& prefs) {
    prefs.save();
    if (!prefs.hasPendingWrites()) return 0;
    std::fprintf(stderr, "skirmish play: progress could not be saved to %s: %s\n", prefs.backend().describe().c_str(),
                 prefs.commitError().c_str());
    return 3;
}

}  // namespace sk::desktop

/*
 * Tells of unsaved progress twice: as a red strip over the running game, and as an exit code with
 * its reason on stderr at the end.
 */
#include "app/desktop/store_notice.h"

#include <algorithm>
#include <cstdio>

#include "app/desktop/batch2d.h"

namespace sk::desktop {

void drawStoreNotice(Batch2D& batch, bool savingFails, vec2 window) {
    if (!savingFails) return;
    // A thirtieth of the window's height but at least 16 pixels: 1080 gives 36, 300 gives 16.
    float size = std::max(16.0f, window.y / 30);
    const FontAtlas& font = batch.font();
    const vec2 extent{font.lineWidth(kNotSavedNotice, size), font.lineHeight(size)};
    const float pad = size * 0.4f;
    const vec2 at{(window.x - extent.x) / 2, pad};
    batch.box({at - vec2(pad, pad / 2), extent + vec2(2 * pad, pad)}, {pad / 2}, {150 / 255.0f, 20 / 255.0f, 20 / 255.0f, 0.9f});
    batch.text(kNotSavedNotice, {at.x, at.y + font.ascent(size)}, size, {1, 1, 1, 1});
}

int progressSavedAtEnd(PrefsStore& prefs) {
    // Saving is tried once more before the check, so only writes still pending after it count.
    prefs.save();
    if (!prefs.hasPendingWrites()) return 0;
    std::fprintf(stderr, "skirmish play: progress could not be saved to %s: %s\n", prefs.backend().describe().c_str(),
                 prefs.commitError().c_str());
    return 3;
}

}  // namespace sk::desktop

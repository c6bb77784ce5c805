#pragma once
// What a screenshot holds, for the screenshot check: how many distinct colours a region
// of it shows. A flat-shaded debug view has a few hundred; a lit, textured scene thousands.

#include "app/desktop/png.h"

namespace sk::desktop {

struct Region {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, top-left origin; 0 × 0 the whole picture
};

// Distinct RGB colours inside the region (clipped to the picture).
int distinctColours(const Picture& picture, Region region = {});

}  // namespace sk::desktop

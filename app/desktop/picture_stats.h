#pragma once
// What a screenshot holds, for the screenshot check: its size, whether it is more than one
// flat colour, and how many distinct colours a region of it shows. A flat-shaded debug view
// has a few hundred; a lit, textured scene thousands.

#include <string>

#include "app/png/png.h"

namespace sk::desktop {

struct Region {
    int x = 0, y = 0, width = 0, height = 0;  // pixels, top-left origin; 0 × 0 the whole picture
};

// Distinct RGB colours inside the region (clipped to the picture).
int distinctColours(const Picture& picture, Region region = {});

// What a screenshot check wants of a file: it reads as a PNG of exactly this size and is
// not one flat colour.
Status checkScreenshot(const std::string& path, int width, int height);

}  // namespace sk::desktop

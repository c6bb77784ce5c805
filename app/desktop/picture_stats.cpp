/*
 * Judges a screenshot from its pixels, by counting the distinct colours in a region or by checking
 * a PNG's size and that it is not uniform.
 */
#include "app/desktop/picture_stats.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sk::desktop {

int distinctColours(const Picture& p, Region r) {
    // One side of 0 or less is enough to select the whole picture.
    if (r.width <= 0 || r.height <= 0) r = {0, 0, p.width, p.height};
    const int x0 = std::clamp(r.x, 0, p.width), x1 = std::clamp(r.x + r.width, 0, p.width);
    const int y0 = std::clamp(r.y, 0, p.height), y1 = std::clamp(r.y + r.height, 0, p.height);
    // One flag for each 24-bit RGB value, so memory stays the same whatever the region's size.
    std::vector<bool> seen(1u << 24);
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint8_t* px = &p.pixels[(std::size_t(y) * p.width + x) * p.channels];
            const std::uint32_t key = (std::uint32_t(px[0]) << 16) | (std::uint32_t(px[1]) << 8) | px[2];
            if (!seen[key]) {
                seen[key] = true;
                ++count;
            }
        }
    return count;
}

Status checkScreenshot(const std::string& path, int width, int height) {
    auto pic = readPng(path);
    if (!pic) return pic.status();
    if (pic->width != width || pic->height != height)
        return Status::error(path + " is " + std::to_string(pic->width) + "x" + std::to_string(pic->height) +
                             ", the window is " + std::to_string(width) + "x" + std::to_string(height));
    const int n = pic->channels;
    const std::uint8_t* first = pic->pixels.data();
    // Stops at the first pixel that differs from the first one in any channel, alpha included. A
    // picture of a single pixel counts as flat.
    for (std::size_t i = n; i < pic->pixels.size(); i += n)
        if (std::memcmp(first, &pic->pixels[i], static_cast<std::size_t>(n)) != 0) return {};
    return Status::error(path + " is one flat colour");
}

}  // namespace sk::desktop

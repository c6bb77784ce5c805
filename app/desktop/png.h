#pragma once
// A small PNG writer and reader over zlib: 8-bit RGB or RGBA, no interlace. The writer
// is for screenshots; the reader is for the screenshot check, and accepts every filter
// type so it can read pictures other tools wrote too.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace sk::desktop {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 4;  // 3 RGB, 4 RGBA
    std::vector<std::uint8_t> pixels;  // rows top to bottom, width × channels bytes each
};

Result<std::vector<std::uint8_t>> encodePng(const Picture& picture);
Result<Picture> decodePng(const std::vector<std::uint8_t>& bytes);

Status writePng(const std::string& path, const Picture& picture);
Result<Picture> readPng(const std::string& path);

// What a screenshot check wants of a file: it reads as a PNG of exactly this size and is
// not one flat colour.
Status checkScreenshot(const std::string& path, int width, int height);

}  // namespace sk::desktop

#pragma once
// The one PNG codec of the program, over stb's image writer and reader: screenshots, the
// screenshot check and the map pictures all go through here. Pictures are 8-bit RGB or
// RGBA; the reader also takes grey files (as RGB, or RGBA with their alpha).

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/status.h"

namespace sk {

struct Picture {
    int width = 0;
    int height = 0;
    int channels = 4;                  // 3 RGB, 4 RGBA
    std::vector<std::uint8_t> pixels;  // rows top to bottom, width × channels bytes each
};

Result<std::vector<std::uint8_t>> encodePng(const Picture& picture);
// A file of any colour type, bit depth, filter or interlace. Sides past 16384 are refused
// before anything is unpacked, so a hostile header cannot ask for gigabytes.
Result<Picture> decodePng(const std::vector<std::uint8_t>& bytes);

Status writePng(const std::filesystem::path& file, const Picture& picture);
Result<Picture> readPng(const std::filesystem::path& file);

}  // namespace sk

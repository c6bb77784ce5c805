#pragma once
// The smallest PNG writer the map pictures need: 8-bit RGBA, no interlace, rows filtered
// with "none" and packed by zlib.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/core/status.h"

namespace sk::app {

// rgba: width × height × 4 bytes, rows top to bottom.
Result<std::vector<std::uint8_t>> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);
Status writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace sk::app

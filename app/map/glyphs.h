#pragma once
// A small pixel font for the map's legend: 5 by 7 dots, capitals, digits and a few signs.

#include <array>
#include <cstdint>

namespace sk::app {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// Row by row from the top; bit 4 is the leftmost dot. Small letters read as capitals; a
// character the font lacks is a blank.
const std::array<std::uint8_t, kGlyphHeight>& glyph(char c);

} // namespace sk::app

#pragma once
// The UI's typeface as a signed-distance atlas built with stb_truetype when the window
// opens: one bake serves every size the scenes ask for (a distance field scales up and
// down without blurring), and the same field gives outlines and shadows for free. No GL
// here: the 2D batch uploads the pixels.
//
//     auto font = FontAtlas::fromFile(kUiFontFile);
//     float w = font->lineWidth("PLAY", 22);
//     font->layoutLine("PLAY", 22, {x, baseline}, quads);

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/status.h"

namespace sk::desktop {

// fonts-dejavu-core, which scripts/setup installs.
inline constexpr const char* kUiFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Text as code points; a byte that does not belong to valid UTF-8 reads as U+FFFD.
std::u32string decodeUtf8(std::string_view text);

struct GlyphQuad {
    vec2 min{0}, max{0};      // screen pixels
    vec2 uvMin{0}, uvMax{0};  // atlas, 0..1
};

class FontAtlas {
public:
    // A TrueType file; the error names the file and what was wrong with it.
    static Result<FontAtlas> fromFile(const std::string& path, float bakePixels = 48);
    static Result<FontAtlas> fromBytes(std::vector<std::uint8_t> ttf, const std::string& name, float bakePixels = 48);

    float lineHeight(float pixels) const { return (ascent_ - descent_ + lineGap_) * pixels / bake_; }
    float ascent(float pixels) const { return ascent_ * pixels / bake_; }
    float descent(float pixels) const { return descent_ * pixels / bake_; }  // negative: below the baseline
    // The advance of one line (no line breaks) at that size, kerning included.
    float lineWidth(std::string_view utf8, float pixels) const;
    // Appends the glyph quads of one line whose baseline starts at `pen`.
    void layoutLine(std::string_view utf8, float pixels, vec2 pen, std::vector<GlyphQuad>& out) const;

    // Code points the atlas holds; any other is drawn as '?'.
    bool has(char32_t c) const { return glyphs_.contains(c); }

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }  // one byte each, rows top first
    // How far, in screen pixels at that size, the field runs from the edge (value 0.5)
    // to each of its ends: outlines and shadows reach at most this far.
    float spread(float pixels) const { return padding_ * pixels / bake_; }

private:
    struct Glyph {
        vec2 offset{0};  // of the bitmap's top-left from the pen, bake pixels, y down
        vec2 size{0};    // bake pixels
        vec2 uvMin{0}, uvMax{0};
        float advance = 0;
    };
    const Glyph& glyph(char32_t c) const;
    float kern(char32_t a, char32_t b) const;
    static std::uint64_t pair(char32_t a, char32_t b) { return (std::uint64_t(a) << 32) | b; }

    float bake_ = 48;
    float padding_ = 6;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::unordered_map<std::uint64_t, float> kerning_;  // bake pixels, only the pairs that have any
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace sk::desktop

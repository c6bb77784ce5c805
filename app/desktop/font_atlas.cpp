/*
 * Bakes a fixed set of characters from a TrueType font into one distance-field texture, and
 * measures and lays out lines of text with it. fromBytes() checks the file's table directory,
 * renders the glyphs, packs them and records metrics and kerning at the bake size. lineWidth() and
 * layoutLine() scale those by pixels / bake_. The two must walk the text alike, with the same '?'
 * substitution and kerning, or measured widths would not match what is drawn.
 */
#include "app/desktop/font_atlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace sk::desktop {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr int kAtlasWidth = 1024;

// What the game's labels can hold: ASCII, Latin-1, and the few signs a UI writes.
std::vector<char32_t> wantedCodePoints() {
    std::vector<char32_t> v;
    for (char32_t c = 32; c < 127; ++c) v.push_back(c);
    // 127 to 159 are left out: they are control codes with no shape.
    for (char32_t c = 160; c < 256; ++c) v.push_back(c);
    for (char32_t c : {0x2013, 0x2014, 0x2022, 0x2026, 0x20AC, 0x2190, 0x2191, 0x2192, 0x2193, 0x2713, 0x25B6})
        v.push_back(c);
    return v;
}

}  // namespace

// Never fails: a byte that does not start a valid sequence becomes one U+FFFD and decoding resumes
// at the next byte.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string out;
    // Each character uses up at least one byte, so this is enough room.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence.
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        // i + extra is the sequence's last byte, so this also catches text cut off in
        // mid-character.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three more
        // bytes. E2 82 AC starts as 0x02, becomes 0x82, then 0x20AC, the euro sign.
        char32_t c = extra == 0 ? b : b & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (cont & 0x3F);
        }
        // overlong forms and surrogates are not text
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Only the lead byte is passed over, so the overlong pair C0 80 gives two
            // replacements.
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

Result<FontAtlas> FontAtlas::fromFile(const std::string& path, float bakePixels) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Status::error("cannot read the font " + path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromBytes(std::move(bytes), path, bakePixels);
}

Result<FontAtlas> FontAtlas::fromBytes(std::vector<std::uint8_t> ttf, const std::string& name, float bakePixels) {
    // The font header takes 12 bytes, so the size is checked before the library reads any of it.
    const int offset = ttf.size() >= 12 ? stbtt_GetFontOffsetForIndex(ttf.data(), 0) : -1;
    if (offset < 0 || std::size_t(offset) + 12 > ttf.size()) return Status::error(name + " is not a TrueType font");
    // stb_truetype reads tables where the font's directory says, trusting it; a truncated
    // file would send it past the end, so every table must lie inside the bytes we have.
    const std::uint8_t* d = ttf.data() + offset;
    const unsigned tables = (unsigned(d[4]) << 8) | d[5];
    // The directory holds 16 bytes for each table after the 12-byte header: 10 tables need 172
    // bytes from the font's offset.
    if (std::size_t(offset) + 12 + 16 * std::size_t(tables) > ttf.size())
        return Status::error(name + " is cut short: its table directory runs past the end");
    for (unsigned t = 0; t < tables; ++t) {
        const std::uint8_t* e = d + 12 + 16 * t;
        // Big-endian, with the top byte widened first so that the shift by 24 cannot overflow an
        // int.
        auto u32 = [](const std::uint8_t* p) { return (std::size_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
        // Bytes 8 to 11 of an entry are the table's offset and 12 to 15 its length. Offsets count
        // from the start of the file, not from this font's header.
        if (u32(e + 8) + u32(e + 12) > ttf.size())
            return Status::error(name + " is cut short: a table runs past the end of the file");
    }
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, ttf.data(), offset)) return Status::error(name + " is not a TrueType font");

    FontAtlas a;
    a.bake_ = bakePixels;
    // The margin around each letter bounds how far an outline or blur can reach: baking at 48
    // pixels gives 6, and it is at least 2.
    a.padding_ = std::max(2.0f, std::round(bakePixels / 8));
    const float scale = stbtt_ScaleForPixelHeight(&info, bakePixels);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    a.ascent_ = ascent * scale;
    a.descent_ = descent * scale;
    a.lineGap_ = gap * scale;

    struct Baked {
        char32_t c;
        int index;
        int w, h, xoff, yoff;
        // Allocated by stb_truetype and null for a glyph without an outline, such as the space;
        // each one has to go back through stbtt_FreeSDF.
        unsigned char* sdf;
    };
    std::vector<Baked> baked;
    const int pad = static_cast<int>(a.padding_);
    const float distScale = 128.0f / a.padding_;  // the edge at 128, `padding` pixels out at 0
    for (char32_t c : wantedCodePoints()) {
        const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
        // The space is kept even so, since text needs its advance.
        if (index == 0 && c != ' ') continue;  // the font has no such glyph
        Baked b{c, index, 0, 0, 0, 0, nullptr};
        // The returned size already includes the padding on each side, and the offsets run from
        // the pen to the padded corner.
        b.sdf = stbtt_GetGlyphSDF(&info, scale, index, pad, 128, distScale, &b.w, &b.h, &b.xoff, &b.yoff);
        baked.push_back(b);
    }
    if (baked.size() < 95) {
        // The early return has to free the bitmaps made so far.
        for (Baked& b : baked) stbtt_FreeSDF(b.sdf, nullptr);
        return Status::error(name + " lacks most of the Latin letters the game writes");
    }

    // Shelves, tallest first, so the rows waste little.
    std::vector<Baked*> order;
    // These point into baked, which must not grow from here on.
    for (Baked& b : baked) order.push_back(&b);
    std::sort(order.begin(), order.end(), [](const Baked* x, const Baked* y) { return x->h > y->h; });
    struct Place {
        int x, y;
    };
    std::unordered_map<char32_t, Place> at;
    // One empty texel stays around each glyph and along the border, so filtering at an edge does
    // not pick up a neighbour.
    int x = 1, y = 1, row = 0;
    for (Baked* b : order) {
        // At x = 983 a glyph 40 wide still fits, since 983 + 40 + 1 is 1024; at 984 it starts a
        // new shelf.
        if (x + b->w + 1 > kAtlasWidth) {
            x = 1;
            y += row + 1;
            row = 0;
        }
        at[b->c] = {x, y};
        x += b->w + 1;
        row = std::max(row, b->h);
    }
    a.width_ = kAtlasWidth;
    a.height_ = y + row + 1;
    a.pixels_.assign(std::size_t(a.width_) * a.height_, 0);

    for (const Baked& b : baked) {
        // Metrics are stored for glyphs without a bitmap too, so a space still moves the pen.
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&info, b.index, &advance, &lsb);
        Glyph g;
        g.advance = advance * scale;
        const Place p = at[b.c];
        if (b.sdf) {
            for (int row2 = 0; row2 < b.h; ++row2)
                std::copy_n(b.sdf + row2 * b.w, b.w, a.pixels_.begin() + (std::ptrdiff_t(p.y + row2) * a.width_ + p.x));
            stbtt_FreeSDF(b.sdf, nullptr);
            g.offset = {float(b.xoff), float(b.yoff)};
            g.size = {float(b.w), float(b.h)};
            g.uvMin = {float(p.x) / a.width_, float(p.y) / a.height_};
            g.uvMax = {float(p.x + b.w) / a.width_, float(p.y + b.h) / a.height_};
        }
        a.glyphs_[b.c] = g;
    }
    // Pairs are ordered, left letter first. Only non-zero values are stored, which is why kern()
    // answers 0 for a pair it does not find.
    for (const Baked& l : baked)
        for (const Baked& r : baked)
            if (int k = stbtt_GetGlyphKernAdvance(&info, l.index, r.index); k != 0) a.kerning_[pair(l.c, r.c)] = k * scale;
    return a;
}

const FontAtlas::Glyph& FontAtlas::glyph(char32_t c) const {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    // Relies on '?' being among the baked glyphs, as at() throws for a missing key.
    return glyphs_.at('?');
}

float FontAtlas::kern(char32_t a, char32_t b) const {
    auto it = kerning_.find(pair(a, b));
    return it == kerning_.end() ? 0 : it->second;
}

float FontAtlas::lineWidth(std::string_view utf8, float pixels) const {
    const std::u32string text = decodeUtf8(utf8);
    float w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = has(text[i]) ? text[i] : '?';
        w += glyph(c).advance;
        // Kerning uses the characters actually drawn, after substitution, and there is none after
        // the last.
        if (i + 1 < text.size()) w += kern(c, has(text[i + 1]) ? text[i + 1] : '?');
    }
    // Summed at the bake size, then scaled: 96 units baked at 48 come to 48 pixels at size 24.
    return w * pixels / bake_;
}

// Quads are appended and out is not cleared, so a caller reusing a buffer has to empty it first.
// The pen is a copy; the caller's does not move.
void FontAtlas::layoutLine(std::string_view utf8, float pixels, vec2 pen, std::vector<GlyphQuad>& out) const {
    const std::u32string text = decodeUtf8(utf8);
    const float s = pixels / bake_;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t c = has(text[i]) ? text[i] : '?';
        const Glyph& g = glyph(c);
        // The quad covers the padding as well, so neighbouring quads may overlap.
        if (g.size.x > 0) out.push_back({pen + g.offset * s, pen + (g.offset + g.size) * s, g.uvMin, g.uvMax});
        pen.x += g.advance * s;
        if (i + 1 < text.size()) pen.x += kern(c, has(text[i + 1]) ? text[i + 1] : '?') * s;
    }
}

}  // namespace sk::desktop

/*
 * Paints the surface patterns texel by texel from seeded noise, and holds the tables that choose a
 * pattern, colours and atmosphere for a name or game mode. makePattern() picks a painter, calls it
 * for every texel and packs its colour into RGB and its height into alpha. The other lookups hand
 * out Pattern values or their numbers, so the enum's order ties them to the rows of patternLook().
 * Colours written as hex are converted to linear light when the tables are built, once, on first
 * use.
 */
#include "app/desktop/materials.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace sk::desktop {

namespace {

constexpr int N = kPatternSize;

// Unsigned arithmetic wraps on overflow, which the mixing relies on. The same cell and seed give
// the same value, so a pattern comes out alike each time it is painted.
std::uint32_t hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Wraps the cell into the period before hashing, which makes the noise repeat. The second modulo
// handles negatives: x = -1 with period 4 gives -1, then 3. Keeping 24 bits lets the integer fit a
// float exactly, and the result runs from 0 to 1 inclusive. The period must not be zero.
float lattice(int x, int y, int period, std::uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return static_cast<float>(hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xFFFFFF) /
           static_cast<float>(0xFFFFFF);
}

// Value noise that tiles every `period` cells; u and v in cells.
float noise(float u, float v, int period, std::uint32_t seed) {
    // floor rather than a plain cast, which would round negative coordinates toward zero and leave
    // the fraction outside 0..1.
    int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
    float fx = u - static_cast<float>(x), fy = v - static_cast<float>(y);
    // Eases the blend so that its slope is zero at the cell borders; a straight blend would show
    // creases along the lattice. A fraction of 0.25 becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(x, y, period, seed), b = lattice(x + 1, y, period, seed);
    float c = lattice(x, y + 1, period, seed), d = lattice(x + 1, y + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Fractal noise over the tile: s and t in 0..1, `cells` lattice cells across at the
// coarsest octave. 0..1.
float fbm(float s, float t, int cells, int octaves, std::uint32_t seed) {
    // Each octave doubles the cells and the period together, so it still repeats where s or t
    // reaches 1. It also takes the next seed: seed 11 with four octaves reads 11 to 14. Dividing
    // by the summed weights, 0.875 for three octaves, keeps the result in 0..1, so at least one
    // octave is needed.
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(s * static_cast<float>(cells), t * static_cast<float>(cells), cells, seed + o);
        norm += amp;
        amp *= 0.5f;
        cells *= 2;
    }
    return sum / norm;
}

// Folds the noise about its middle: 0.5 becomes a crest of 1, while 0 and 1 both drop to 0. The
// crests form thin winding lines, which suit cracks and rock.
float ridged(float s, float t, int cells, int octaves, std::uint32_t seed) {
    return 1 - std::abs(fbm(s, t, cells, octaves, seed) * 2 - 1);
}

// 0 below e0, 1 above e1 and an S-curve between. With 0.62 and 0.72, an input of 0.67 gives 0.5.
// The two edges must differ.
float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// What a painter returns for one texel. Colour may go over 1 here, since byte() clamps it when the
// picture is packed.
struct Texel {
    vec3 color;  // multiplier, 0.8 = as painted
    float height;
};

using Painter = std::function<Texel(float s, float t, int x, int y)>;

Texel plain(float s, float t, int, int) { return {vec3(0.8f + 0.04f * (fbm(s, t, 4, 3, 1) - 0.5f)), 0.5f}; }

Texel grass(float s, float t, int, int) {
    float patches = fbm(s, t, 4, 4, 11);
    // Four times as many cells along s as along t stretch the noise into narrow strokes that run
    // along t.
    float blades = noise(s * 128, t * 32, 128, 12) * 0.6f + noise(s * 256, t * 64, 256, 13) * 0.4f;
    float dirt = smooth(0.62f, 0.72f, fbm(s, t, 3, 4, 14));
    vec3 green = vec3(0.8f) * (0.75f + 0.5f * patches) * (0.8f + 0.35f * blades);
    green *= vec3(0.95f + 0.2f * patches, 1.0f, 0.85f);
    vec3 soil = vec3(1.15f, 0.78f, 0.52f) * (0.7f + 0.3f * fbm(s, t, 16, 3, 15));
    // Soil takes the blades' relief away as well as their green, so bare patches don't look bumped
    // like grass.
    return {glm::mix(green, soil, dirt), 0.35f + 0.4f * blades * (1 - dirt) + 0.1f * patches};
}

Texel sand(float s, float t, int, int) {
    float warp = fbm(s, t, 4, 3, 21);
    // Ten waves over the tile, pushed by up to three wavelengths of noise. The count has to stay
    // whole for the ripples to meet at the tile's edge.
    float ripple = 0.5f + 0.5f * std::sin((t * 10 + warp * 3) * 6.2831853f);
    float grain = noise(s * 256, t * 256, 256, 22);
    float tone = fbm(s, t, 3, 4, 23);
    return {vec3(0.8f) * (0.85f + 0.25f * tone + 0.08f * grain), 0.3f + 0.35f * ripple + 0.15f * grain};
}

Texel concrete(float s, float t, int x, int y) {
    float blot = fbm(s, t, 4, 5, 31);
    float stain = smooth(0.55f, 0.8f, fbm(s * 0.5f + 0.3f, t, 2, 4, 33));
    float grain = noise(s * 256, t * 256, 256, 32);
    float pit = grain > 0.93f ? 1.0f : 0.0f;
    bool seam = (x % 128) < 2 || (y % 128) < 2;  // formwork joints every metre
    float c = 0.8f * (0.86f + 0.2f * blot + 0.08f * grain) * (1 - 0.18f * stain) * (1 - 0.25f * pit);
    if (seam) c *= 0.72f;
    // A seam sets its own height and ignores pits, so the joint stays an even groove at 0.2, below
    // even the deepest pit at about 0.35.
    return {vec3(c) * vec3(1.0f, 0.99f, 0.97f), seam ? 0.2f : 0.55f + 0.1f * grain - 0.3f * pit};
}

Texel asphalt(float s, float t, int, int) {
    float grain = noise(s * 256, t * 256, 256, 41);
    float fleck = grain > 0.86f ? 0.35f : 0.0f;
    float wear = fbm(s, t, 4, 4, 42);
    // Only noise within about 0.0075 of its midpoint passes the lower threshold, which keeps the
    // cracks hair-thin. Lowering 0.985 widens them quickly.
    float crack = smooth(0.985f, 0.998f, ridged(s, t, 6, 3, 43));
    return {vec3(0.8f * (0.75f + 0.35f * wear + fleck) * (1 - 0.5f * crack)), 0.5f + 0.3f * grain - 0.4f * crack};
}

Texel bricks(float s, float t, int x, int y) {
    const int rowH = 32, brickW = 64, mortar = 3;
    int row = y / rowH;
    // Odd rows move half a brick for a running bond. Texel (40, 40) is in row 1, shifts to 72 and
    // so lies in column 1, 8 texels in and past the mortar.
    int shifted = x + (row % 2) * (brickW / 2);
    int col = shifted / brickW;
    bool isMortar = (y % rowH) < mortar || (shifted % brickW) < mortar;
    // One random tone per brick. The huge period keeps the lattice from wrapping within the
    // picture, and whole coordinates give the lattice value unblended.
    float tone = lattice(col, row, 1 << 16, 51);
    float grain = noise(s * 128, t * 128, 128, 52);
    float dirt = fbm(s, t, 4, 4, 53);
    if (isMortar) return {vec3(0.95f, 0.92f, 0.86f) * (0.8f + 0.15f * grain), 0.1f};
    vec3 c = vec3(0.8f) * (0.7f + 0.45f * tone) * (0.85f + 0.2f * grain) * (0.85f + 0.25f * dirt);
    c *= vec3(1.0f, 0.93f + 0.1f * tone, 0.9f);
    // Distance in texels to the brick's nearest side. The height climbs over the first four,
    // giving rounded edges instead of a hard step.
    float edge = std::min({float(y % rowH - mortar), float(rowH - y % rowH), float(shifted % brickW - mortar),
                           float(brickW - shifted % brickW)});
    return {c, 0.55f + 0.3f * smooth(0, 4, edge) + 0.1f * grain};
}

Texel plaster(float s, float t, int, int) {
    float blot = fbm(s, t, 3, 5, 61);
    float fine = noise(s * 256, t * 256, 256, 62);
    float chip = smooth(0.8f, 0.84f, fbm(s, t, 6, 4, 63));
    vec3 c = vec3(0.8f) * (0.85f + 0.25f * blot + 0.05f * fine);
    // The same chip mask tints the colour and lowers the height, so the exposed patch also looks
    // sunken.
    c = glm::mix(c, vec3(0.55f, 0.45f, 0.4f), chip * 0.7f);  // plaster knocked off the wall
    return {c, 0.55f + 0.1f * fine + 0.15f * blot - 0.35f * chip};
}

Texel planks(float s, float t, int x, int y) {
    const int boardH = 32;
    int board = y / boardH;
    float tone = lattice(board, 0, 1 << 16, 71);
    // Slides each board's grain by its own random amount so that neighbours don't line up. The
    // shift is constant along a board, so the grain still repeats across the tile.
    float along = s + tone * 3.7f;
    float grain = noise(along * 8, t * 128, 8, 72 + board) * 0.5f + noise(along * 32, t * 256, 32, 73) * 0.5f;
    float rings = 0.5f + 0.5f * std::sin((t * 64 + grain * 4) * 6.2831853f);
    bool gap = (y % boardH) < 2;
    // A nail head is 3 by 3 texels, one every 128 along the board, and 37 texels per board
    // staggers them. On board 2 the offset is 74, which puts the middle of a nail at x = 62.
    bool nail = ((x + board * 37) % 128 > 6 && (x + board * 37) % 128 < 10) &&
                ((y % boardH) > 14 && (y % boardH) < 18);
    vec3 c = vec3(0.8f) * (0.7f + 0.4f * tone) * (0.8f + 0.25f * rings) * (0.85f + 0.2f * grain);
    if (gap) return {c * 0.35f, 0.05f};
    if (nail) return {vec3(0.45f), 0.8f};
    return {c, 0.5f + 0.2f * rings};
}

Texel metal(float s, float t, int x, int y) {
    float brushed = noise(s * 4, t * 256, 4, 81);
    float blot = fbm(s, t, 4, 4, 82);
    float scratch = smooth(0.96f, 0.99f, noise(s * 64 + t * 20, t * 4, 64, 83));
    float rust = smooth(0.7f, 0.85f, fbm(s, t, 5, 5, 84));
    // A disc of radius 3 in the middle of a 64-texel cell, in alternate cells like the dark
    // squares of a chessboard.
    bool rivet = (x % 64 - 32) * (x % 64 - 32) + (y % 64 - 32) * (y % 64 - 32) < 9 && (x / 64 + y / 64) % 2 == 0;
    vec3 c = vec3(0.8f) * (0.85f + 0.15f * brushed + 0.15f * blot);
    c = glm::mix(c, vec3(0.75f, 0.42f, 0.22f), rust * 0.6f);
    // Scratches are added after the rust, so they shine through it.
    c += vec3(0.25f * scratch);
    return {c, rivet ? 0.9f : 0.5f + 0.05f * brushed - 0.2f * scratch};
}

Texel corrugated(float s, float t, int x, int) {
    // One ridge every 16 texels. The wave is also returned as the height, so shading and relief
    // follow the same ridges.
    float wave = 0.5f + 0.5f * std::sin(static_cast<float>(x) / 16.0f * 6.2831853f);
    float streak = fbm(s * 4, t * 0.25f, 8, 4, 91);
    float rust = smooth(0.62f, 0.8f, fbm(s, t, 4, 5, 92) * 0.7f + streak * 0.3f);
    vec3 c = vec3(0.8f) * (0.78f + 0.3f * wave) * (0.9f + 0.15f * streak);
    c = glm::mix(c, vec3(0.7f, 0.38f, 0.2f), rust * 0.75f);
    return {c, wave};
}

// The product of two sines is high where both have the same sign, which gives a checkered
// over-and-under of threads. A whole scale makes the threads meet at the tile's edge.
Texel weave(float s, float t, float scale) {
    float a = std::sin(s * scale * 6.2831853f), b = std::sin(t * scale * 6.2831853f);
    return {vec3(0.8f + 0.08f * a * b), 0.5f + 0.25f * a * b};
}

Texel fabric(float s, float t, int, int) {
    Texel w = weave(s, t, 96);
    float blot = fbm(s, t, 4, 4, 101);
    w.color *= 0.85f + 0.3f * blot;
    return w;
}

Texel rock(float s, float t, int, int) {
    // One value drives both brightness and height, so crests are light and hollows dark. The
    // leaves below do the same with their own mask.
    float r = ridged(s, t, 4, 6, 111);
    float tone = fbm(s, t, 3, 4, 112);
    float moss = smooth(0.6f, 0.75f, fbm(s, t, 5, 4, 113));
    vec3 c = vec3(0.8f) * (0.6f + 0.5f * r) * (0.85f + 0.3f * tone);
    c = glm::mix(c, vec3(0.45f, 0.55f, 0.3f), moss * 0.5f);
    return {c, r};
}

Texel leaves(float s, float t, int, int) {
    float a = noise(s * 48, t * 48, 48, 121), b = noise(s * 96, t * 96, 96, 122);
    float leaf = smooth(0.35f, 0.6f, a * 0.6f + b * 0.4f);
    float tone = fbm(s, t, 4, 4, 123);
    vec3 c = vec3(0.8f) * (0.35f + 0.75f * leaf) * (0.8f + 0.4f * tone) * vec3(0.95f + 0.2f * tone, 1, 0.85f);
    return {c, leaf};
}

Texel camo(float s, float t, int, int) {
    // four tones of blotches over the cloth's weave
    float a = fbm(s, t, 4, 4, 131), b = fbm(s, t, 5, 4, 132), c = fbm(s, t, 6, 3, 133);
    // Later tests win over earlier ones. With a = 0.7 and c = 0.7 the tone is 1.2, not 0.62.
    float tone = 0.95f;
    if (a > 0.55f) tone = 0.62f;
    if (b > 0.6f) tone = 0.4f;
    if (c > 0.64f) tone = 1.2f;
    Texel w = weave(s, t, 128);
    return {w.color * tone * 1.05f, w.height};
}

Texel skin(float s, float t, int, int) {
    float n = fbm(s, t, 8, 4, 141);
    return {vec3(0.8f) * (0.93f + 0.12f * n) * vec3(1.0f, 0.97f + 0.04f * n, 0.96f), 0.5f + 0.1f * n};
}

Texel rubber(float s, float t, int, int) {
    float n = noise(s * 128, t * 128, 128, 151);
    return {vec3(0.8f * (0.9f + 0.15f * n)), 0.4f + 0.3f * n};
}

Texel paper(float s, float t, int, int y) {
    // Every sixth row of texels is a fifth darker. The height stays flat, so the print adds no
    // relief.
    float lines = (y % 6) < 1 ? 0.8f : 1.0f;
    float engraving = 0.5f + 0.5f * std::sin((s * 30 + fbm(s, t, 4, 3, 161) * 2) * 6.2831853f);
    return {vec3(0.8f) * lines * (0.85f + 0.2f * engraving), 0.5f};
}

Texel clouds(float s, float t, int, int) {
    float c = fbm(s, t, 4, 6, 171);
    // The colour holds cloud cover, nothing below 0.45 and full from 0.8, while the height keeps
    // the raw noise.
    return {vec3(smooth(0.45f, 0.8f, c)), c};
}

// Weapons: brushed steel with fine wear on the edges, no rust.
Texel gunmetal(float s, float t, int, int) {
    float brushed = noise(s * 8, t * 256, 8, 181);
    float wear = smooth(0.7f, 0.9f, fbm(s, t, 8, 4, 182));
    return {vec3(0.8f) * (0.9f + 0.12f * brushed) + vec3(0.2f * wear), 0.5f + 0.05f * brushed};
}

// A wall with a window in every 3 m bay of every floor: the wall's own pattern repeated
// three times across, a frame standing out, dark glass with a lighter top and a mullion,
// a sill below.
Texel facade(Texel (*wall)(float, float, int, int), float s, float t, int x, int y) {
    // Keeps the fraction after tripling: 0.5 becomes 1.5, then 0.5 again.
    auto rep = [](float v) { return v * 3 - std::floor(v * 3); };
    const float wx = 0.32f, wx1 = 0.68f, wy = 0.3f, wy1 = 0.75f, frame = 0.018f;
    const bool inFrame = s > wx - frame && s < wx1 + frame && t > wy - frame && t < wy1 + frame;
    const bool inGlass = s > wx && s < wx1 && t > wy && t < wy1;
    const bool sill = t > wy - frame - 0.03f && t < wy - frame && s > wx - 0.05f && s < wx1 + 0.05f;
    // The glass must be tested first, because the frame's rectangle covers the whole window and
    // would paint over it.
    if (inGlass) {
        const bool mullion = std::abs(s - 0.5f) < 0.008f || std::abs(t - 0.6f) < 0.008f;
        if (mullion) return {vec3(0.7f), 0.7f};
        float sky = (t - wy) / (wy1 - wy);  // the sky's reflection, brighter toward the top
        return {vec3(0.1f, 0.12f, 0.16f) * (0.8f + 1.6f * sky * sky), 0.15f};
    }
    if (inFrame || sill) return {vec3(0.92f, 0.9f, 0.86f), 0.85f};
    // The texel coordinates are tripled along with s and t, since walls such as the bricks lay
    // their joints by x and y and would otherwise drift from their noise.
    return wall(rep(s), rep(t), (x * 3) % kPatternSize, (y * 3) % kPatternSize);
}

Texel brickFacade(float s, float t, int x, int y) { return facade(bricks, s, t, x, y); }
Texel plasterFacade(float s, float t, int x, int y) { return facade(plaster, s, t, x, y); }

// The switch has no default, so a compiler can warn when a new pattern lacks a case. Count and
// stray values end up as plain.
Painter painterFor(Pattern p) {
    switch (p) {
        case Pattern::Plain: return plain;
        case Pattern::Grass: return grass;
        case Pattern::Sand: return sand;
        case Pattern::Concrete: return concrete;
        case Pattern::Asphalt: return asphalt;
        case Pattern::Bricks: return bricks;
        case Pattern::Plaster: return plaster;
        case Pattern::Planks: return planks;
        case Pattern::Metal: return metal;
        case Pattern::Corrugated: return corrugated;
        case Pattern::Fabric: return fabric;
        case Pattern::Rock: return rock;
        case Pattern::Leaves: return leaves;
        case Pattern::Camo: return camo;
        case Pattern::Skin: return skin;
        case Pattern::Rubber: return rubber;
        case Pattern::Paper: return paper;
        case Pattern::Clouds: return clouds;
        case Pattern::Gunmetal: return gunmetal;
        case Pattern::BrickFacade: return brickFacade;
        case Pattern::PlasterFacade: return plasterFacade;
        case Pattern::Count: break;
    }
    return plain;
}

// Clamps first, then rounds to nearest: 0.8 gives 204 and 1.2 gives 255. Without the clamp, a
// bright texel would not fit a byte.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// substr() stops at the end of a short name, so one shorter than the prefix just fails to match.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Takes 0xRRGGBB as picked on a screen and returns linear light. Mid grey 0x808080 comes out near
// 0.22, not 0.5.
vec3 hex(std::uint32_t rgb) {
    return srgbToLinear(vec3((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) / 255.0f);
}

}  // namespace

vec3 srgbToLinear(vec3 c) {
    auto f = [](float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); };
    return {f(c.r), f(c.g), f(c.b)};
}

// Rows are found by the pattern's number, so they must stay in the enum's order, and a new pattern
// needs its row in the same place. p must be a real pattern, not Count. The first number is the
// tile's size in metres.
const PatternLook& patternLook(Pattern p) {
    static const std::array<PatternLook, kPatternCount> looks{{
        {2, 0.2f},    // plain
        {3, 1.2f},    // grass
        {4, 1.0f},    // sand
        {2, 0.8f},    // concrete: seams every metre
        {3, 0.7f},    // asphalt
        {1.1f, 1.6f}, // bricks: eight courses to 1.1 m
        {3, 0.8f},    // plaster
        {2, 1.4f},    // planks
        {1.5f, 0.6f}, // metal
        {2, 2.0f},    // corrugated
        {0.5f, 0.5f}, // fabric
        {4, 2.0f},    // rock
        {1.5f, 1.5f}, // leaves
        {0.6f, 0.4f}, // camo
        {0.3f, 0.2f}, // skin
        {0.3f, 0.3f}, // rubber
        {0.3f, 0.2f}, // paper
        {1, 0},       // clouds: the sky's
        {0.5f, 0.2f}, // gunmetal
        {3, 1.4f},    // bricks with windows: one 3 m bay a tile
        {3, 0.9f},    // plaster with windows
    }};
    return looks[static_cast<int>(p)];
}

std::vector<std::uint8_t> makePattern(Pattern p) {
    std::vector<std::uint8_t> out(std::size_t(N) * N * 4);
    Painter paint = painterFor(p);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // Samples at texel centres, so s and t stay strictly between 0 and 1 and the first and
            // last columns are not the same point.
            float s = (static_cast<float>(x) + 0.5f) / N, t = (static_cast<float>(y) + 0.5f) / N;
            Texel tx = paint(s, t, x, y);
            std::uint8_t* o = &out[(std::size_t(y) * N + x) * 4];
            o[0] = byte(tx.color.r);
            o[1] = byte(tx.color.g);
            o[2] = byte(tx.color.b);
            o[3] = byte(tx.height);
        }
    return out;
}

// Matches the whole name, case included, and returns the pattern's number. An unknown name gets
// plain instead of an error.
int materialLayer(std::string_view name) {
    static const std::array<std::pair<std::string_view, Pattern>, 15> table{{
        {"uniform", Pattern::Camo}, {"gear", Pattern::Fabric}, {"skin", Pattern::Skin}, {"rubber", Pattern::Rubber},
        {"metal", Pattern::Gunmetal}, {"gunmetal", Pattern::Gunmetal}, {"polymer", Pattern::Rubber},
        {"wood", Pattern::Planks}, {"planks", Pattern::Planks}, {"glass", Pattern::Plain}, {"paint", Pattern::Gunmetal},
        {"paper", Pattern::Paper}, {"fabric", Pattern::Fabric}, {"plastic", Pattern::Plain}, {"brass", Pattern::Gunmetal},
    }};
    for (auto [n, p] : table)
        if (n == name) return static_cast<int>(p);
    return static_cast<int>(Pattern::Plain);
}

// Modes 0 to 3 use rows 1 to 4, and any other number gets the menu's row 0; mode 2 is the harbour.
// Sun colours go above 1 because they carry brightness in linear light, and sun directions are
// normalised to unit length.
const Atmosphere& atmosphereFor(int mode) {
    static const std::array<Atmosphere, 5> looks{{
        // menu and splash: a clear neutral day
        {hex(0x4F7DB8), hex(0xB8CCE0), vec3(1.0f, 0.95f, 0.85f) * 3.0f, glm::normalize(vec3(-0.45f, 0.75f, -0.5f)),
         hex(0x8090A8), hex(0x5A5448), 0.004f, 0.6f},
        // training ground: clear morning
        {hex(0x3C6FB6), hex(0xAFC8E2), vec3(1.0f, 0.93f, 0.8f) * 3.2f, glm::normalize(vec3(-0.5f, 0.62f, -0.6f)),
         hex(0x7A8EAC), hex(0x5A6040), 0.0045f, 0.6f},
        // desert outpost: a white-hot noon, dusty air
        {hex(0x4F86C6), hex(0xD8C8A8), vec3(1.0f, 0.9f, 0.75f) * 2.7f, glm::normalize(vec3(0.45f, 0.7f, -0.45f)),
         hex(0x8A9AB0), hex(0x8A7458), 0.006f, 0.8f},
        // harbour docks: overcast, sea mist
        {hex(0x6E7E90), hex(0xAEB8C0), vec3(0.92f, 0.94f, 1.0f) * 2.0f, glm::normalize(vec3(0.55f, 0.55f, 0.6f)),
         hex(0x8090A0), hex(0x505458), 0.011f, 0.9f},
        // city ruins: smoke and a low evening sun
        {hex(0x4A5468), hex(0xC89A70), vec3(1.0f, 0.72f, 0.45f) * 3.0f, glm::normalize(vec3(-0.7f, 0.35f, 0.6f)),
         hex(0x8A90A0), hex(0x6E6458), 0.009f, 0.9f},
    }};
    return looks[mode >= 0 && mode < 4 ? mode + 1 : 0];
}

// Swaps in the windowed version once a wall is about a storey high: 2.9 changes, 2.8 does not.
// Patterns other than bricks and plaster have no such version and come back as they were.
Pattern withWindows(Pattern wall, float height) {
    if (height < 2.9f) return wall;
    if (wall == Pattern::Bricks) return Pattern::BrickFacade;
    if (wall == Pattern::Plaster) return Pattern::PlasterFacade;
    return wall;
}

// Chooses a look by the start of the object's name, and the first match returns. A name that
// matches nothing is treated as a building, so a new kind of prop needs its own test above the
// last line.
SurfaceLook surfaceFor(std::string_view name, int mode) {
    struct ModeLook {
        Pattern ground;
        vec3 groundColor;
        Pattern building;
        vec3 buildingColor;
        Pattern roof;
        vec3 roofColor;
    };
    static const std::array<ModeLook, 5> modes{{
        {Pattern::Concrete, hex(0x8A8A84), Pattern::Concrete, hex(0xA09A90), Pattern::Concrete, hex(0x707070)},
        {Pattern::Grass, hex(0x4C6634), Pattern::Bricks, hex(0x9A5A44), Pattern::Concrete, hex(0x5A5A5A)},
        {Pattern::Sand, hex(0xB89868), Pattern::Plaster, hex(0xB89470), Pattern::Plaster, hex(0xA08060)},
        {Pattern::Concrete, hex(0x7A7C7C), Pattern::Corrugated, hex(0x6A7A88), Pattern::Metal, hex(0x5A6066)},
        {Pattern::Asphalt, hex(0x4A4A4C), Pattern::Bricks, hex(0x7A6458), Pattern::Concrete, hex(0x5A5450)},
    }};
    // The same row rule as atmosphereFor(), so both tables must list the modes in the same order.
    const ModeLook& m = modes[mode >= 0 && mode < 4 ? mode + 1 : 0];
    const std::size_t h = std::hash<std::string_view>{}(name);
    // The shade comes from the name, so an object keeps it through a run. A remainder of 500 gives
    // 1.0, and the range is 0.9 to just under 1.1.
    const float shade = 0.9f + static_cast<float>(h % 1000) / 1000.0f * 0.2f;  // no two buildings quite alike
    auto same = [&](Pattern p, vec3 c, float gloss = 0.1f, float metal = 0) {
        return SurfaceLook{p, c * shade, p, c * shade, gloss, metal};
    };

    // The ground skips the shade and keeps the mode's exact colour.
    if (name == "Ground") return {m.ground, m.groundColor, m.ground, m.groundColor, 0.05f, 0};
    if (startsWith(name, "Crate")) return same(Pattern::Planks, hex(0x9A7040), 0.15f);
    if (startsWith(name, "Containers")) {
        static const std::array<std::uint32_t, 4> paints{0x8A3A2A, 0x2E5A8A, 0x3A6A3A, 0xB8782A};
        return same(Pattern::Corrugated, hex(paints[h % paints.size()]), 0.35f, 0.3f);
    }
    if (startsWith(name, "Truck")) return same(Pattern::Metal, hex(0x4E5A36), 0.3f, 0.4f);
    if (startsWith(name, "Burnt Car")) return same(Pattern::Metal, hex(0x3A3230), 0.15f, 0.3f);
    if (startsWith(name, "Sandbags")) return same(Pattern::Fabric, hex(0xA89470));
    if (startsWith(name, "Rock")) return same(Pattern::Rock, hex(0x9A8A78));
    if (startsWith(name, "Hedge")) return same(Pattern::Leaves, hex(0x3A6A2A));
    if (startsWith(name, "Camo Net")) return same(Pattern::Camo, hex(0x6A6A48));
    if (startsWith(name, "Cargo Net")) return same(Pattern::Fabric, hex(0x8A7A50));
    if (startsWith(name, "Barbed Wire")) return same(Pattern::Metal, hex(0x5A5A5A), 0.4f, 0.8f);
    if (startsWith(name, "Water Tower") || startsWith(name, "Fuel Depot") || startsWith(name, "Crane Base"))
        return {Pattern::Metal, hex(0x8A8070) * shade, Pattern::Metal, hex(0x6A6460), 0.3f, 0.5f};
    // The space in "Wall " is part of the prefix: "Wall 3" matches, "Walls" does not.
    if (startsWith(name, "Course Wall") || startsWith(name, "Broken Wall") || startsWith(name, "Wall ") ||
        startsWith(name, "Compound"))
        return {Pattern::Concrete, hex(0x9A968C) * shade, Pattern::Concrete, hex(0x8A8680), 0.08f, 0};
    if (startsWith(name, "Adobe")) return {Pattern::Plaster, hex(0xC09870) * shade, Pattern::Plaster, hex(0xA08060), 0.05f, 0};
    // buildings: the mode's walls under a roof
    return {m.building, m.buildingColor * shade, m.roof, m.roofColor, 0.1f, 0};
}

}  // namespace sk::desktop

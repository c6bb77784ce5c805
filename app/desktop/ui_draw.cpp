/*
 * Paints one UI frame into a Batch2D from back to front: backdrop, laid-out items, the free
 * crosshair, damage effects, banners, the full-screen ad, then stats. drawUi takes one scale, s,
 * from the window's size and hands it down, so lengths written as a number times s keep their
 * proportions on any window. drawItem works out a button's state and picks a painter by the
 * image's sprite name; the shapes are built from boxes, quads and triangles. No animation state is
 * kept here: movement comes from the frame's time and from the ages and amounts in its effects.
 */
#include "app/desktop/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <tuple>
#include <string_view>

#include "app/desktop/batch2d.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk::desktop {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const vec4 kWhite{1, 1, 1, 1};
const vec4 kGold{1.0f, 0.80f, 0.22f, 1};
const vec4 kInk{0.02f, 0.03f, 0.05f, 1};

// k is a share of the way, to white here and to black in darken, and both leave alpha alone: 0
// returns the colour itself, 1 gives pure white or black.
vec4 lighten(vec4 c, float k) { return {glm::mix(vec3(c), vec3(1), k), c.a}; }
vec4 darken(vec4 c, float k) { return {vec3(c) * (1 - k), c.a}; }
// Multiplies the alpha already there instead of replacing it, so fades stack: halving twice leaves
// a quarter.
vec4 alpha(vec4 c, float a) { return {vec3(c), c.a * a}; }
vec4 grey(vec4 c) {
    // The weights add up to 1, so white stays white and any grey keeps its brightness.
    const float l = glm::dot(vec3(c), vec3(0.3f, 0.59f, 0.11f));
    return {vec3(l), c.a};
}
// A negative amount grows the rect, which the shadows and glows rely on: by -4, a 100 x 50 rect
// becomes 108 x 58 round the same centre.
PixelRect inset(const PixelRect& r, float by) { return {r.min + vec2(by), r.size - vec2(2 * by)}; }
PixelRect moved(const PixelRect& r, vec2 by) { return {r.min + by, r.size}; }
vec2 centreOf(const PixelRect& r) { return r.min + r.size * 0.5f; }

enum class ButtonState { Normal, Hovered, Pressed, Disabled };

// ---- text --------------------------------------------------------------------------------

struct LabelStyle {
    bool outline = false;  // a label standing free over the game: a dark rim keeps it readable
    bool flat = false;     // dark print on a light card: no shadow
};

// Large type is a title: it gets a light-to-deep run of its colour and a heavier shadow.
constexpr float kTitlePixels = 30;

// The pieces are views into the given text, so they hold only while it does. Empty lines are kept,
// as they take up height: "a\n" gives "a" and "".
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // Runs one step past the last character so that the final line, which has no line break after
    // it, is taken too.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            out.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Centred in the rect as the scenes place labels; a line wider than its rect is drawn
// smaller rather than spilling onto its neighbours.
void centredText(Batch2D& b, const PixelRect& r, std::string_view text, float size, vec4 colour, float scale,
                 LabelStyle style = {}) {
    if (text.empty() || colour.a <= 0) return;
    const FontAtlas& font = b.font();
    const auto rows = lines(text);
    float widest = 0;
    for (std::string_view row : rows) widest = std::max(widest, font.lineWidth(row, size));
    // Leaves 2 * scale free on each side, and at least one pixel of room, so a very narrow rect
    // can't turn the size zero or negative.
    const float room = std::max(r.size.x - 4 * scale, 1.0f);
    // All rows shrink together by the widest one: 300 pixels of text in 200 of room takes size 30
    // to 20. The line height has to be read after this, or the block would be spaced for the old
    // size.
    if (widest > room) size *= room / widest;
    const float lineHeight = font.lineHeight(size);
    // the block's middle on the rect's middle, each line's middle between ascent and descent
    const float blockTop = r.min.y + r.size.y / 2 - lineHeight * static_cast<float>(rows.size()) / 2;
    const float shadow = std::max(1.0f, 1.5f * scale);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const float w = font.lineWidth(rows[i], size);
        const float mid = blockTop + lineHeight * (static_cast<float>(i) + 0.5f);
        // The pen stands on the baseline, and descent counts as negative: ascent 12 and descent -4
        // put it 4 below mid, so the letters reach 8 above and 8 below.
        const vec2 pen{r.min.x + (r.size.x - w) / 2, mid + (font.ascent(size) + font.descent(size)) / 2};
        if (style.flat) {
            b.text(rows[i], pen, size, colour);
            continue;
        }
        // Tested on the size after shrinking, so a title squeezed to fit falls back to the plain
        // style. The two ink copies go down before the coloured one, which has to cover them.
        if (size >= kTitlePixels * scale) {
            b.text(rows[i], pen + vec2(0, 3 * scale), size, alpha(kInk, 0.6f * colour.a), {2 * scale, 3 * scale});
            b.text(rows[i], pen, size, alpha(kInk, 0.9f * colour.a), {1.6f * scale, 0.6f * scale});
            b.text(rows[i], pen, size, lighten(colour, 0.45f), darken(colour, 0.12f));
            continue;
        }
        if (style.outline) b.text(rows[i], pen + vec2(0, shadow * 0.5f), size, alpha(kInk, 0.75f * colour.a),
                                  {1.4f * scale, 1.2f * scale});
        else b.text(rows[i], pen + vec2(0, shadow), size, alpha(kInk, 0.45f * colour.a), {0.4f * scale, 1.2f * scale});
        b.text(rows[i], pen, size, colour);
    }
}

// ---- panels and buttons -----------------------------------------------------------------

// A full-cover gradient: no soft edge, so bands laid edge to edge leave no seam.
void fillRect(Batch2D& b, const PixelRect& r, vec4 top, vec4 bottom) {
    // a is the top left corner and z the bottom right. The corners run clockwise from a, and the
    // colours follow the same order.
    const vec2 a = r.min, z = r.min + r.size;
    b.quad({a, {z.x, a.y}, z, {a.x, z.y}}, {top, top, bottom, bottom});
}

// Darker toward the edges. Each side eases out in two ramps, so no line shows where the
// shade ends.
void vignette(Batch2D& b, const PixelRect& r, vec4 edge, float depth) {
    const vec2 a = r.min, z = r.min + r.size;
    // none keeps the edge's colour and drops only its alpha, so the shade thins out without
    // turning to another colour.
    const vec4 half = alpha(edge, 0.3f), none = alpha(edge, 0);
    // The depth is capped at half the rect, so bands from opposite sides can meet but not cross,
    // and is then split between the two ramps: 200 deep on an 800 wide rect gives dx = 100, on a
    // 300 wide one 75.
    const float dx = std::min(depth, r.size.x / 2) / 2, dy = std::min(depth, r.size.y / 2) / 2;
    // The first pass drops from the full edge to 30% over the outer half, the second from 30% to
    // nothing over the inner half: steep first, then gentle.
    for (auto [outer, inner, from, to] : {std::tuple{edge, half, 0.0f, 1.0f}, std::tuple{half, none, 1.0f, 2.0f}}) {
        // Each band runs the full length of its side, so the corners are covered twice and come
        // out darker. The bottom and right bands swap the colour order to keep the outer colour at
        // the rim.
        b.quad({{a.x, a.y + dy * from}, {z.x, a.y + dy * from}, {z.x, a.y + dy * to}, {a.x, a.y + dy * to}},
               {outer, outer, inner, inner});
        b.quad({{a.x, z.y - dy * to}, {z.x, z.y - dy * to}, {z.x, z.y - dy * from}, {a.x, z.y - dy * from}},
               {inner, inner, outer, outer});
        b.quad({{a.x + dx * from, a.y}, {a.x + dx * to, a.y}, {a.x + dx * to, z.y}, {a.x + dx * from, z.y}},
               {outer, inner, inner, outer});
        b.quad({{z.x - dx * to, a.y}, {z.x - dx * from, a.y}, {z.x - dx * from, z.y}, {z.x - dx * to, z.y}},
               {inner, outer, outer, inner});
    }
}

// A ridge line across the screen, filled down to its foot: `base` and `height` in
// fractions of the screen's height, the shape from a few slow waves.
void ridge(Batch2D& b, vec2 window, float base, float height, float seed, vec4 colour) {
    constexpr int kSteps = 48;
    // The three weights add up to 1, so wave stays within -1 and 1 and the line between base -
    // height and base: 0.70 and 0.10 keep it from 0.60 to 0.70 of the window's height. The seed
    // shifts each wave by a different amount, which gives each ridge its own outline.
    auto y = [&](float u) {
        const float wave = 0.5f * std::sin(u * 7.1f + seed) + 0.3f * std::sin(u * 17.3f + seed * 2.3f) +
                           0.2f * std::sin(u * 41.0f + seed * 0.7f);
        return window.y * (base - height * (0.5f + 0.5f * wave));
    };
    // Neighbouring strips compute their common edge from the same u, so they meet exactly and
    // leave no gap.
    for (int i = 0; i < kSteps; ++i) {
        const float u0 = static_cast<float>(i) / kSteps, u1 = static_cast<float>(i + 1) / kSteps;
        const vec2 a{u0 * window.x, y(u0)}, z{u1 * window.x, y(u1)};
        // The fill goes down to the bottom of the window, so ridges have to be drawn from far to
        // near, each covering the foot of the one behind.
        b.quad({a, z, {z.x, window.y}, {a.x, window.y}}, {colour, colour, colour, colour});
    }
}

// The screens' own background where no 3D view lies behind them (menu, splash): a dusk
// sky over a front line in silhouette, ridges, a watchtower, a mast and ruins.
void drawBackdrop(Batch2D& b, vec2 window, float s) {
    const float horizon = window.y * 0.68f;
    // The two sky gradients repeat the same colour where they meet, so no line shows there; at the
    // horizon the colour jumps, which makes the edge of the land.
    fillRect(b, {{0, 0}, {window.x, horizon * 0.55f}}, {0.035f, 0.05f, 0.09f, 1}, {0.11f, 0.13f, 0.19f, 1});
    fillRect(b, {{0, horizon * 0.55f}, {window.x, horizon * 0.45f}}, {0.11f, 0.13f, 0.19f, 1}, {0.56f, 0.33f, 0.18f, 1});
    fillRect(b, {{0, horizon}, {window.x, window.y - horizon}}, {0.30f, 0.17f, 0.10f, 1}, {0.05f, 0.04f, 0.04f, 1});
    const vec2 sun{window.x * 0.7f, horizon - window.y * 0.05f};
    b.box(sun, vec2(window.y * 0.5f, window.y * 0.22f), 0, {window.y * 0.22f, window.y * 0.4f}, {1, 0.55f, 0.2f, 0.22f});
    // A box whose corner radius equals its half size is a circle; the coins, rings and dots below
    // are made the same way.
    b.box(sun, vec2(window.y * 0.045f), 0, {window.y * 0.045f, 3 * s}, {1, 0.82f, 0.55f, 0.9f});

    ridge(b, window, 0.70f, 0.10f, 1.3f, {0.17f, 0.13f, 0.16f, 1});
    // The buildings share this colour with the ridge they stand on, so hill and walls merge into
    // one silhouette.
    const vec4 mid{0.08f, 0.07f, 0.09f, 1};
    ridge(b, window, 0.80f, 0.09f, 4.1f, mid);
    // The place is in fractions of the window's width and height, but both sides of the block are
    // measured by the height, so shapes don't stretch on a wide window: at 1920 x 1080, w = 0.09
    // is 97 pixels.
    auto block = [&](float u, float v, float w, float h) {
        b.box({{window.x * u, window.y * v}, {window.y * w, window.y * h}}, {}, mid);
    };
    // a watchtower on its legs, a radio mast, the broken walls of a village
    block(0.14f, 0.52f, 0.09f, 0.05f);
    block(0.145f, 0.50f, 0.08f, 0.02f);
    // The legs stand at 0.012 and 0.072 of the window's height from the platform's left edge, 13
    // and 78 pixels at 1080, under a platform 97 wide, and lean by the same angle in opposite
    // directions.
    for (float leg : {0.15f, 0.2f}) b.box({window.x * 0.14f + window.y * (leg - 0.14f) * 1.2f, window.y * 0.64f},
                                          vec2(window.y * 0.006f, window.y * 0.075f), (leg < 0.17f ? 0.08f : -0.08f), {}, mid);
    b.box({window.x * 0.86f, window.y * 0.5f}, vec2(window.y * 0.004f, window.y * 0.2f), 0, {}, mid);
    b.box({window.x * 0.86f, window.y * 0.32f}, vec2(window.y * 0.05f, window.y * 0.003f), 0, {}, mid);
    b.box({window.x * 0.86f, window.y * 0.29f}, vec2(window.y * 0.006f), 0, {window.y * 0.006f}, {1, 0.2f, 0.1f, 0.9f});
    block(0.30f, 0.66f, 0.12f, 0.12f);
    block(0.33f, 0.62f, 0.05f, 0.06f);
    block(0.58f, 0.68f, 0.16f, 0.1f);
    block(0.61f, 0.64f, 0.04f, 0.05f);
    ridge(b, window, 0.95f, 0.10f, 2.2f, {0.025f, 0.025f, 0.03f, 1});
    vignette(b, {{0, 0}, window}, {0, 0, 0, 0.6f}, window.y * 0.25f);
}

void drawPanel(Batch2D& b, const PixelRect& r, vec4 colour, vec2 window, float s) {
    // One pixel of slack lets a rect that rounding left a little short still count as full screen,
    // where round corners and a shadow have no place.
    const bool fullScreen = r.size.x >= window.x - 1 && r.size.y >= window.y - 1;
    if (fullScreen) {
        // An opaque panel hides what it covers; a see-through one is a scrim, lighter at
        // the top, where what lies behind shows through most.
        const bool opaque = colour.a >= 0.999f;
        // These factors multiply the panel's own alpha: a scrim of 0.5 ends up at 0.3 on top and
        // 0.475 at the bottom.
        fillRect(b, r, alpha(lighten(colour, 0.05f), opaque ? 1 : 0.6f), alpha(darken(colour, 0.3f), opaque ? 1 : 0.95f));
        vignette(b, r, {0, 0, 0, 0.4f * colour.a}, window.y * 0.2f);
        return;
    }
    const float radius = 14 * s;
    // The shadow is 4 * s larger than the card on each side and 8 * s lower, and must be drawn
    // before it. Its alpha follows the card's, as do those of the rim and the gold edge, so a
    // fading card takes its trimmings along.
    b.box(moved(inset(r, -4 * s), {0, 8 * s}), {radius, 24 * s}, {0, 0, 0, 0.45f * colour.a});
    b.box(r, {radius}, lighten(colour, 0.07f), darken(colour, 0.25f));
    // a lit top edge and a fine rim: the card reads as a raised plate
    b.box(inset(r, 1.5f * s), {radius - 1.5f * s, 1, 1.2f * s}, {1, 1, 1, 0.07f * colour.a});
    // The gold line stops a corner radius short of both ends, so it doesn't stick out past the
    // rounding.
    b.box({r.min + vec2(radius, 0), {r.size.x - 2 * radius, std::max(1.5f, 2 * s)}}, {s}, alpha(kGold, 0.55f * colour.a));
}

void drawButtonBody(Batch2D& b, PixelRect r, vec4 colour, ButtonState state, float s) {
    // Capped at 30% of the shorter side, so a small button keeps straight edges: 20 pixels high at
    // s = 1 gets a radius of 6, not 10.
    const float radius = std::min(10 * s, std::min(r.size.x, r.size.y) * 0.3f);
    // r is a copy, so the body can sink without moving the caller's rect. drawItem moves the label
    // by the same 2 * s; change both together.
    if (state == ButtonState::Pressed) r = moved(r, {0, 2 * s});
    if (state == ButtonState::Disabled) colour = {vec3(grey(colour)) * 0.8f, std::min(1.0f, colour.a * 1.05f)};
    // The lift is added to the body's own shift, so the shadow of a pressed button ends 3 * s
    // below the resting place instead of 4 * s, and the button seems to close on the ground.
    const float lift = state == ButtonState::Pressed ? 1 * s : 4 * s;
    b.box(moved(r, {0, lift}), {radius, 6 * s}, {0, 0, 0, 0.4f * colour.a});
    vec4 top = lighten(colour, 0.12f), bottom = darken(colour, 0.2f);
    if (state == ButtonState::Hovered) top = lighten(colour, 0.24f), bottom = lighten(colour, 0.04f);
    // Pressed turns the gradient over, with the top darker than the bottom, which reads as a
    // hollow; the gloss is left out below for the same reason.
    if (state == ButtonState::Pressed) top = darken(colour, 0.15f), bottom = darken(colour, 0.02f);
    b.box(r, {radius}, top, bottom);
    // the upper half catches the light
    PixelRect gloss{r.min + vec2(2 * s), {r.size.x - 4 * s, r.size.y * 0.45f}};
    if (state != ButtonState::Pressed) b.box(gloss, {radius - 2 * s}, {1, 1, 1, 0.10f * colour.a}, {1, 1, 1, 0.0f});
    const vec4 rim = state == ButtonState::Hovered ? alpha(kGold, 0.95f)
                     : state == ButtonState::Disabled ? vec4(1, 1, 1, 0.06f)
                                                       : vec4(1, 1, 1, 0.16f * colour.a);
    // The rim never gets thinner than 1.2 pixels, so it survives on small windows.
    b.box(r, {radius, 1, std::max(1.2f, (state == ButtonState::Hovered ? 2.0f : 1.2f) * s)}, rim);
    if (state == ButtonState::Hovered) b.box(inset(r, -3 * s), {radius + 3 * s, 8 * s, 3 * s}, alpha(kGold, 0.25f));
}

// ---- pictures drawn from their names ------------------------------------------------------

void drawBar(Batch2D& b, const PixelRect& r, vec4 colour, float fill, bool loading, float time, float s) {
    const float radius = r.size.y / 2;
    b.box(inset(r, -2 * s), {radius + 2 * s}, {0, 0, 0, 0.55f * colour.a});
    b.box(r, {radius}, {0.08f, 0.09f, 0.1f, 0.85f * colour.a}, {0.16f, 0.17f, 0.18f, 0.85f * colour.a});
    // An empty bar shows its trough alone; the minimum width below would otherwise draw a round
    // blob at zero.
    if (fill <= 0) return;
    // The filled part is at least as wide as it is high, so its round ends stay whole: on a 200 x
    // 20 bar, 0.02 draws 20 pixels rather than 4, and fills up to 0.1 look alike.
    PixelRect f{r.min, {std::max(r.size.y, r.size.x * fill), r.size.y}};
    b.box(f, {radius}, lighten(colour, 0.25f), darken(colour, 0.25f));
    b.box({f.min + vec2(radius * 0.6f, r.size.y * 0.12f), {f.size.x - radius * 1.2f, r.size.y * 0.3f}}, {r.size.y * 0.15f},
          {1, 1, 1, 0.35f * colour.a});
    if (loading) {
        // a sheen runs along a loading bar, so a screen that waits still shows life
        const float phase = std::fmod(time * 0.6f, 1.0f);
        // The middle of the sheen travels from 40 * s before the filled part to 40 * s past it.
        // The sheen reaches only 30 * s to each side, so it is out of sight whenever phase jumps
        // back to 0.
        const float x = f.min.x + (f.size.x + 80 * s) * phase - 40 * s;
        // Cut by hand to the filled part; when nothing of the sheen lies inside, right is not
        // beyond left and the box is skipped.
        const float left = std::max(x - 30 * s, f.min.x), right = std::min(x + 30 * s, f.min.x + f.size.x);
        if (right > left) b.box({{left, f.min.y}, {right - left, f.size.y}}, {radius * 0.5f, 10 * s}, {1, 1, 1, 0.35f});
    }
}

void drawCoin(Batch2D& b, vec2 centre, float radius, vec4 colour, float s) {
    const vec4 gold = colour;
    b.box(centre + vec2(0, radius * 0.12f), vec2(radius), 0, {radius, 3 * s}, {0, 0, 0, 0.35f * gold.a});
    // The face drawn next is smaller and sits a little higher, so more of this dark disc shows
    // below than above: with a radius of 50, 8 pixels against 2. That gives the coin its
    // thickness.
    b.box(centre, vec2(radius), 0, {radius, 1}, darken(gold, 0.35f));
    b.box(centre - vec2(0, radius * 0.06f), vec2(radius * 0.9f), 0, {radius * 0.9f, 1}, gold);
    b.box(centre - vec2(0, radius * 0.06f), vec2(radius * 0.68f), 0, {radius * 0.68f, 1, std::max(1.0f, radius * 0.1f)},
          darken(gold, 0.25f));
    b.box(centre - vec2(radius * 0.3f, radius * 0.38f), vec2(radius * 0.28f, radius * 0.14f), -0.6f,
          {radius * 0.14f, std::max(1.0f, radius * 0.1f)}, {1, 1, 0.9f, 0.55f * gold.a});
}

// "coins": one coin; "coins_N", the reward of day N: a taller stack for the later days.
void drawCoins(Batch2D& b, const PixelRect& r, vec4 colour, std::string_view sprite, float s) {
    int day = 1;
    // The length test makes sure something follows "coins_". The copy is needed because atoi wants
    // a terminated string, which a view doesn't promise. Text that is no number reads as 0 and is
    // raised to 1; days past 7 are held at 7.
    if (sprite.size() > 6 && sprite[5] == '_') day = std::clamp(std::atoi(std::string(sprite.substr(6)).c_str()), 1, 7);
    // Whole-number division: days 1 and 2 give one coin, 3 and 4 two, 5 and 6 three, day 7 four.
    const int coins = 1 + (day - 1) / 2;
    const float radius = std::min(r.size.x, r.size.y) * (coins == 1 ? 0.45f : 0.34f);
    const vec2 c = centreOf(r);
    for (int i = 0; i < coins; ++i) {
        // Offsets are balanced round the middle: four coins stand at -1.5, -0.5, 0.5 and 1.5
        // steps. A step is 0.55 of a radius, so each coin overlaps the one before it.
        const float spreadX = coins == 1 ? 0 : (static_cast<float>(i) - (coins - 1) / 2.0f) * radius * 0.55f;
        // y grows downward, so the even coins sit lower and the odd ones higher.
        const float up = coins == 1 ? 0 : (i % 2 == 0 ? radius * 0.2f : -radius * 0.2f);
        drawCoin(b, c + vec2(spreadX, up), radius, colour, s);
    }
}

// A weapon in profile, from parts laid out in a 220 x 100 drawing: each a rounded box at a
// centre, of a size, turned by degrees; `ring` draws an outline (trigger guards).
struct Part {
    float x, y, w, h;
    float degrees = 0;
    float round = 2;
    bool ring = false;
    bool dark = false;  // a recess or detail in a deeper shade
};

// The lists are static, built together on the first call, so the returned reference stays good for
// the rest of the run.
const std::vector<Part>& weaponParts(std::string_view name) {
    // Parts are painted in list order, so a dark detail has to come after the part it lies on. The
    // first one here is centred at 100, 36 and 110 wide, and so reaches from x = 45 to 155 of the
    // drawing.
    static const std::vector<Part> hornet = {
        {100, 36, 110, 18, 0, 3}, {96, 48, 98, 10, 0, 2}, {66, 70, 24, 46, -14, 4},
        {92, 58, 22, 18, 0, 8, true}, {50, 25, 6, 5}, {150, 25, 5, 5},
        {62, 36, 2.5f, 12, 0, 1, false, true}, {68, 36, 2.5f, 12, 0, 1, false, true}, {74, 36, 2.5f, 12, 0, 1, false, true}};
    static const std::vector<Part> viper = {
        {34, 42, 40, 14, 0, 3}, {96, 40, 104, 24, 0, 3}, {162, 38, 36, 13, 0, 2}, {188, 38, 18, 6, 0, 1},
        {112, 72, 17, 44, 6, 2}, {74, 66, 18, 34, -12, 4}, {96, 25, 34, 6, 0, 2}, {90, 58, 18, 14, 0, 6, true},
        {120, 40, 30, 3, 0, 1, false, true}};
    static const std::vector<Part> jackal = {
        {26, 46, 48, 22, 4, 4}, {92, 40, 92, 22, 0, 3}, {158, 39, 52, 16, 0, 3}, {196, 38, 26, 5, 0, 1},
        {116, 72, 18, 42, 14, 3}, {78, 64, 15, 30, -15, 4}, {96, 24, 42, 6, 0, 2}, {174, 30, 4, 12, 0, 1},
        {140, 39, 36, 3, 0, 1, false, true}, {92, 56, 18, 14, 0, 6, true}};
    static const std::vector<Part> cobra = {
        {26, 48, 50, 18, 7, 4}, {80, 42, 62, 20, 0, 3}, {150, 35, 96, 8, 0, 2}, {142, 46, 74, 9, 0, 3},
        {148, 47, 36, 14, 0, 3}, {62, 60, 14, 26, -20, 4}, {76, 56, 16, 12, 0, 5, true},
        {142, 47, 3, 12, 0, 1, false, true}, {152, 47, 3, 12, 0, 1, false, true}};
    static const std::vector<Part> raptor = {
        {24, 44, 46, 24, 0, 5}, {92, 40, 98, 24, 0, 3}, {162, 40, 52, 18, 0, 3}, {198, 39, 20, 7, 0, 1},
        {210, 39, 8, 11, 0, 2}, {118, 70, 20, 36, 4, 2}, {76, 64, 15, 30, -15, 4}, {112, 25, 86, 4, 0, 1},
        {166, 52, 44, 3, 0, 1}, {24, 44, 22, 10, 0, 4, false, true}, {90, 57, 18, 14, 0, 6, true}};
    static const std::vector<Part> titan = {
        {28, 48, 52, 24, 5, 6}, {92, 44, 82, 18, 0, 3}, {168, 42, 84, 6, 0, 1}, {212, 42, 8, 9, 0, 2},
        {102, 22, 72, 11, 0, 4}, {68, 22, 10, 15, 0, 3}, {140, 22, 12, 17, 0, 3}, {92, 32, 6, 7}, {114, 32, 6, 7},
        {110, 62, 16, 20, 0, 2}, {72, 62, 14, 26, -18, 4}, {28, 48, 18, 10, 0, 4, false, true},
        {86, 58, 16, 12, 0, 5, true}};
    if (name == "weapon_hornet") return hornet;
    if (name == "weapon_viper") return viper;
    if (name == "weapon_cobra") return cobra;
    if (name == "weapon_raptor") return raptor;
    if (name == "weapon_titan") return titan;
    // Also the answer for any weapon name not listed above, so an unknown weapon still gets a
    // picture.
    return jackal;
}

void drawWeapon(Batch2D& b, const PixelRect& r, vec4 colour, std::string_view sprite, float s) {
    const std::vector<Part>& parts = weaponParts(sprite);
    // The tighter direction decides, so the drawing fits without being stretched: a 440 x 150 rect
    // gives min(2, 1.5) = 1.5 pixels per unit.
    const float unit = std::min(r.size.x / 220, r.size.y / 100);
    // Puts the drawing's middle, 110 x 50, on the middle of the rect.
    const vec2 origin = centreOf(r) - vec2(110, 50) * unit;
    const vec4 metal{vec3(colour) * vec3(0.34f, 0.37f, 0.41f), colour.a};
    // Walks the parts in order and hands each one's centre and half size in pixels to paint. A
    // grow above zero marks the rim pass, which leaves out the dark details because they lie
    // inside the body and have no outline of their own.
    auto each = [&](float grow, auto&& paint) {
        for (const Part& p : parts) {
            if (p.dark && grow > 0) continue;
            const vec2 c = origin + vec2(p.x, p.y) * unit;
            const vec2 half = vec2(p.w, p.h) * unit * 0.5f + vec2(grow);
            paint(p, c, half);
        }
    };
    // a pool of light behind, a shadow below, a light rim, then the metal: the weapon
    // stands on a stage, off whatever lies behind it
    const vec2 middle = centreOf(r);
    b.box(middle, vec2(110, 46) * unit, 0, {46 * unit, 60 * unit}, {0.75f, 0.85f, 1, 0.10f * colour.a});
    b.box(middle + vec2(0, 58 * unit), vec2(90, 5) * unit, 0, {5 * unit, 14 * unit}, {0, 0, 0, 0.5f * colour.a});
    // The rims of all parts are laid before any metal, so the metal covers them where parts join
    // and the light line is left round the whole outline only. A ring's line is 3 * s wider here
    // than in the next pass, 1.5 * s to each side, to match the growth of solid parts.
    each(1.5f * s, [&](const Part& p, vec2 c, vec2 half) {
        b.box(c, half, p.degrees * kPi / 180, {p.round * unit + 1.5f * s, 1, p.ring ? 4.5f * s : 0}, {0.82f, 0.87f, 0.92f, 0.8f});
    });
    each(0, [&](const Part& p, vec2 c, vec2 half) {
        const vec4 tone = p.dark ? darken(metal, 0.55f) : metal;
        b.box(c, half, p.degrees * kPi / 180, {p.round * unit, 1, p.ring ? 3 * s : 0}, tone);
        // The highlight is kept to solid parts more than 6 * s high; on thinner ones it would fill
        // most of the face.
        if (!p.ring && !p.dark && half.y > 3 * s)
            b.box(c - vec2(0, half.y * 0.55f), vec2(half.x * 0.92f, half.y * 0.22f), p.degrees * kPi / 180,
                  {half.y * 0.2f}, {1, 1, 1, 0.14f});
    });
}

void drawLock(Batch2D& b, const PixelRect& r, vec4 colour, float s) {
    const float w = r.size.x, h = r.size.y;
    // The shackle is a whole ring from 0.06 to 0.66 of the height. The body, drawn later from 0.45
    // down, hides its lower part and leaves the bow.
    const vec2 shackle = r.min + vec2(w / 2, h * 0.36f);
    b.box(shackle, vec2(w * 0.3f, h * 0.3f), 0, {w * 0.3f, 1, std::max(2.0f, 3.5f * s)}, darken(colour, 0.2f));
    const PixelRect body{r.min + vec2(w * 0.08f, h * 0.45f), {w * 0.84f, h * 0.55f}};
    b.box(moved(body, {0, 2 * s}), {4 * s, 4 * s}, {0, 0, 0, 0.45f});
    b.box(body, {4 * s}, lighten(colour, 0.15f), darken(colour, 0.3f));
    const vec2 hole = centreOf(body);
    b.box(hole - vec2(0, body.size.y * 0.08f), vec2(body.size.y * 0.12f), 0, {body.size.y * 0.12f}, kInk);
    b.box(hole + vec2(0, body.size.y * 0.12f), vec2(body.size.y * 0.05f, body.size.y * 0.16f), 0, {1}, kInk);
}

// The HUD's little signs: a first-aid cross, cartridges, a target, a clock.
void drawIcon(Batch2D& b, const PixelRect& r, vec4 colour, std::string_view sprite) {
    const vec2 c = centreOf(r);
    // Half the shorter side, so a sign keeps its shape in a rect that isn't square. A name that
    // matches none of the branches draws nothing.
    const float u = std::min(r.size.x, r.size.y) / 2;
    const BoxStyle crisp{u * 0.12f};
    if (sprite == "icon_health") {
        b.box(c, vec2(u * 0.9f, u * 0.32f), 0, crisp, colour);
        b.box(c, vec2(u * 0.32f, u * 0.9f), 0, crisp, colour);
    } else if (sprite == "icon_ammo") {
        for (int i = -1; i <= 1; ++i) {
            const vec2 at = c + vec2(static_cast<float>(i) * u * 0.55f, u * 0.15f);
            b.box(at, vec2(u * 0.18f, u * 0.6f), 0, {u * 0.06f}, colour);
            b.box(at - vec2(0, u * 0.62f), vec2(u * 0.18f, u * 0.28f), 0, {u * 0.18f}, lighten(colour, 0.3f));
        }
    } else if (sprite == "icon_enemy") {
        // a target in the sights: a ring, its ticks and the point in the middle
        b.box(c, vec2(u * 0.7f), 0, {u * 0.7f, 1, std::max(1.5f, u * 0.16f)}, colour);
        for (int i = 0; i < 4; ++i) {
            const float a = static_cast<float>(i) * kPi / 2;
            // Angle 0 points up and angles grow clockwise, since y grows downward. Each tick
            // reaches from 0.56 to 1.0 of u, crossing the ring at 0.7.
            const vec2 dir{std::sin(a), -std::cos(a)};
            b.box(c + dir * (u * 0.78f), vec2(u * 0.08f, u * 0.22f), a, {u * 0.06f}, colour);
        }
        b.box(c, vec2(u * 0.16f), 0, {u * 0.16f}, colour);
    } else if (sprite == "icon_timer") {
        b.box(c, vec2(u * 0.85f), 0, {u * 0.85f, 1, std::max(1.5f, u * 0.18f)}, colour);
        b.box(c + vec2(0, -u * 0.25f), vec2(u * 0.08f, u * 0.3f), 0, {u * 0.08f}, colour);
        b.box(c + vec2(u * 0.18f, 0), vec2(u * 0.24f, u * 0.08f), 0, {u * 0.08f}, colour);
    }
}

void drawImage(Batch2D& b, const UiItem& item, ButtonState state, vec2 window, float time, float s) {
    const Image& image = *item.image;
    const PixelRect& r = item.rect;
    const vec4 c = image.color;
    const std::string& sprite = image.sprite;
    // Whole names are matched before the fill is looked at, so a panel, button or frame is drawn
    // complete whatever its fill amount.
    if (sprite == "panel") return drawPanel(b, r, c, window, s);
    if (sprite == "button") return drawButtonBody(b, r, c, state, s);
    if (sprite == "hud_plate") {
        b.box(moved(r, {0, 2 * s}), {r.size.y / 2, 6 * s}, {0, 0, 0, 0.35f * c.a});
        b.box(r, {r.size.y / 2}, lighten(c, 0.06f), darken(c, 0.3f));
        return b.box(r, {r.size.y / 2, 1, std::max(1.0f, s)}, {1, 1, 1, 0.12f * c.a});
    }
    if (sprite.starts_with("coins")) return drawCoins(b, r, c, sprite, s);
    if (sprite.starts_with("weapon_")) return drawWeapon(b, r, c, sprite, s);
    if (sprite.starts_with("icon_")) return drawIcon(b, r, c, sprite);
    if (sprite == "lock") return drawLock(b, r, c, s);
    if (sprite == "frame") {
        // Swings between 0.5 and 1 about every 2.1 seconds. Only the soft glow follows it; the
        // outline itself holds steady.
        const float pulse = 0.75f + 0.25f * std::sin(time * 3);
        b.box(inset(r, -2 * s), {14 * s, 10 * s, 4 * s}, alpha(c, 0.35f * pulse));
        return b.box(r, {12 * s, 1, std::max(2.0f, 3 * s)}, c);
    }
    const float fill = image.fillAmount();
    // An image with any other name is drawn as a bar too once it is less than full.
    if (sprite.ends_with("_bar") || fill < 1) {
        vec4 colour = c;
        // Below 0.3 the bar is mostly red: at 0.2 it keeps a fifth of its own colour.
        if (sprite == "health_bar" && fill < 0.3f) colour = glm::mix(vec4(1, 0.2f, 0.15f, c.a), c, fill / 0.3f * 0.3f);
        return drawBar(b, r, colour, fill, sprite == "loading_bar", time, s);
    }
    // With no sprite named, this is a plain colour with square corners; a name without a shape of
    // its own gets slightly rounded ones.
    b.box(r, {sprite.empty() ? 0 : 4 * s}, c);
}

// ---- the HUD's marks ----------------------------------------------------------------------

void arm(Batch2D& b, vec2 centre, float angle, float from, float to, float width, vec4 colour, float s) {
    // A stroke along a spoke from centre: angle 0 is up and grows clockwise, from and to are
    // distances along it.
    const vec2 dir{std::sin(angle), -std::cos(angle)};
    const vec2 mid = centre + dir * ((from + to) / 2);
    const vec2 half{width / 2, (to - from) / 2};
    // A dark copy at least a pixel larger goes down first, so a light mark stays visible against a
    // bright sky.
    b.box(mid, half + vec2(std::max(1.0f, s)), angle, {width / 2 + s, 1.5f}, {0, 0, 0, 0.55f * colour.a});
    b.box(mid, half, angle, {width / 2}, colour);
}

void drawCrosshair(Batch2D& b, vec2 centre, const CrosshairLook& look, float s) {
    vec4 colour{1, 1, 1, 0.92f};
    if (look.target == CrosshairLook::Target::Enemy) colour = {1, 0.28f, 0.22f, 0.95f};
    if (look.target == CrosshairLook::Target::Ally) colour = {0.4f, 0.85f, 1, 0.95f};
    const float width = std::max(1.5f, 2.2f * s);
    // Aiming uses a fixed small gap and ignores look.gap. Otherwise look.gap is taken as pixels,
    // without the scale, and is held to at least 5 * s so the arms don't close over the dot.
    const float gap = look.aiming ? 4 * s : std::max(look.gap, 5 * s);
    const float length = look.aiming ? 5 * s : 10 * s;
    for (int i = 0; i < 4; ++i) arm(b, centre, static_cast<float>(i) * kPi / 2, gap, gap + length, width, colour, s);
    b.box(centre, vec2(std::max(1.5f, 1.6f * s)), 0, {2 * s, 1.5f}, colour);
    // A negative reload means none is running; 0 already shows the whole ring, dim.
    if (look.reload >= 0) {
        // the reload's progress as a ring of ticks filling clockwise
        constexpr int kTicks = 28;
        const float radius = gap + length + 8 * s;
        for (int i = 0; i < kTicks; ++i) {
            const float a = static_cast<float>(i) / kTicks * 2 * kPi;
            // At 0.5 the first 14 of the 28 ticks are gold, beginning at the top.
            const bool done = static_cast<float>(i) < look.reload * kTicks;
            arm(b, centre, a, radius, radius + 5 * s, std::max(1.5f, 2 * s), done ? vec4(kGold) : vec4(1, 1, 1, 0.25f), s);
        }
    }
}

void drawHitMarker(Batch2D& b, vec2 centre, const HitMarkerLook& m, float s) {
    // Runs from 0 to 1 over the marker's life. Past 1 the fade would go negative, so a marker
    // older than kHitMarkerSeconds must not be passed in.
    const float t = m.age / kHitMarkerSeconds;
    // Holds bright and then drops quickly: at half its life 0.75 is left.
    const float fade = 1 - t * t;
    // Starts 35% larger and settles to normal size within the first quarter of the marker's life.
    const float pop = 1 + 0.35f * std::max(0.0f, 1 - t * 4);
    vec4 colour = m.head ? vec4(1, 0.22f, 0.12f, fade) : vec4(1, 1, 1, fade);
    // A kill decides the outer length even when it was a head shot; the colour, inner gap and ring
    // still follow the head.
    const float inner = (m.head ? 10 : 8) * s * pop, outer = (m.kill ? 24 : m.head ? 22 : 17) * s * pop;
    const float width = (m.kill ? 3.6f : 2.6f) * s;
    // Starting at 45 degrees puts the strokes between the crosshair's upright arms, so both can be
    // read at once.
    for (int i = 0; i < 4; ++i) arm(b, centre, kPi / 4 + static_cast<float>(i) * kPi / 2, inner, outer, width, colour, s);
    if (m.head) {
        // the head's own mark: a ring round the cross and a gold edge on its arms
        b.box(centre, vec2(outer + 5 * s), 0, {outer + 5 * s, 1.5f, 2.5f * s}, alpha(kGold, fade));
        b.box(centre, vec2(outer + 5 * s), 0, {outer + 5 * s, 8 * s, 3 * s}, vec4(1, 0.4f, 0.1f, 0.4f * fade));
    }
}

// A red glow on the screen's edge where the attacker is, and a pointer toward them.
void drawHurt(Batch2D& b, vec2 window, const HurtLook& h, float s) {
    const float fade = std::clamp(1 - h.age / kHurtSeconds, 0.0f, 1.0f);
    const vec2 c = window * 0.5f;
    const vec2 dir{std::sin(h.angle), -std::cos(h.angle)};
    const float t = std::min(std::abs(dir.x) > 1e-4f ? c.x / std::abs(dir.x) : 1e9f,
                             std::abs(dir.y) > 1e-4f ? c.y / std::abs(dir.y) : 1e9f);
    const vec2 edge = c + dir * t;
    // Turned by the angle, the box lies with its long side across the direction to the attacker.
    // It is centred on the border, so about half of it falls outside the window.
    b.box(edge, vec2(window.y * 0.42f, 70 * s), h.angle, {70 * s, 110 * s}, {0.95f, 0.05f, 0.02f, 0.8f * fade});
    const vec2 tip = c + dir * (window.y * 0.2f);
    // At right angles to dir, for the two back corners of the pointer. The dark triangle is a
    // little larger and goes first, as an outline for the red one.
    const vec2 side{-dir.y, dir.x};
    const vec4 red{1, 0.12f, 0.06f, 0.9f * fade};
    b.triangle(tip + dir * 30.0f * s, tip - dir * 4.0f * s + side * 14.0f * s, tip - dir * 4.0f * s - side * 14.0f * s,
               {0, 0, 0, 0.35f * fade});
    b.triangle(tip + dir * 28.0f * s, tip - dir * 2.0f * s + side * 11.0f * s, tip - dir * 2.0f * s - side * 11.0f * s, red);
}

void drawFx(Batch2D& b, const UiFrame& f, float s) {
    const PixelRect all{{0, 0}, f.window};
    if (f.fx.lowHealth > 0) {
        // Beats between 0.3 and 1 about every 1.3 seconds, and is multiplied by lowHealth, so the
        // glow deepens as that rises.
        const float pulse = 0.65f + 0.35f * std::sin(f.time * 5);
        vignette(b, all, {0.75f, 0.02f, 0.0f, 0.45f * f.fx.lowHealth * pulse}, f.window.y * 0.2f);
    }
    for (const HurtLook& h : f.fx.hurts) drawHurt(b, f.window, h, s);
    if (f.fx.marker) drawHitMarker(b, f.window * 0.5f, *f.fx.marker, s);
    // Last of the effects, so the death screen covers the items, glows and marker. It turns from
    // dark red to nearly black as k goes to 1, and at 0.88 still lets a little of the scene
    // through.
    if (f.fx.deathFade > 0) {
        const float k = f.fx.deathFade;
        b.box(all, {}, {glm::mix(vec3(0.35f, 0.0f, 0.0f), vec3(0.02f, 0, 0), k), 0.88f * k});
    }
}

// ---- ads, overlay, stats -------------------------------------------------------------------

void drawBanners(Batch2D& b, const ads::VisibleAds& ads, vec2 window, float s) {
    for (const ads::VisibleBanner& banner : ads.banners) {
        const PixelRect r = bannerRect(banner.position, banner.size, window);
        b.box(r, {}, {0.97f, 0.96f, 0.92f, 1}, {0.86f, 0.85f, 0.80f, 1});
        b.box(r, {0, 1, std::max(1.0f, s)}, {0.35f, 0.33f, 0.28f, 1});
        // Follows the banner's height but stops at 30 * s: at s = 1 a banner 40 high gives 24, a
        // tag about 31 x 17.
        const float badge = std::min(30 * s, r.size.y * 0.6f);
        const PixelRect tag{r.min + vec2(6 * s), {badge * 1.3f, badge * 0.7f}};
        b.box(tag, {3 * s}, {1.0f, 0.78f, 0.12f, 1});
        centredText(b, tag, "AD", badge * 0.45f, {0.15f, 0.12f, 0.02f, 1}, s, {.flat = true});
        const std::string label = banner.label.empty() ? banner.placement : banner.label;
        centredText(b, inset(r, 4 * s), label, 13 * s, {0.22f, 0.21f, 0.18f, 1}, s, {.flat = true});
    }
}

void drawOverlay(Batch2D& b, const AdOverlay& o, vec2 window, vec2 mouse, float s) {
    // Dims all that was drawn before, banners included.
    b.box({{0, 0}, window}, {}, {0, 0, 0, 0.8f});
    drawPanel(b, o.panel, {0.15f, 0.18f, 0.24f, 1}, window, s);
    const PixelRect title{o.panel.min, {o.panel.size.x, o.panel.size.y * 0.55f}};
    centredText(b, title, o.title, 30 * s, kWhite, s);
    // The title is centred in its rect, so this line begins 30 * s below the title's middle.
    centredText(b, {title.min + vec2(0, title.size.y * 0.5f + 30 * s), {title.size.x, 30 * s}}, "advertisement",
                16 * s, {0.7f, 0.75f, 0.8f, 1}, s);
    for (const AdOverlayButton& button : o.buttons) {
        // Tested against the very rect that is drawn. There is no pressed look here, as the
        // overlay's buttons are not the UI's Button objects that stateOf compares.
        const bool over = contains(button.rect, mouse);
        drawButtonBody(b, button.rect, {0.85f, 0.62f, 0.12f, 1}, over ? ButtonState::Hovered : ButtonState::Normal, s);
        centredText(b, button.rect, button.label, 20 * s, {0.1f, 0.07f, 0.02f, 1}, s);
    }
}

void drawStats(Batch2D& b, const std::vector<std::string>& text, vec2 window, float s) {
    const PixelRect r = statsRect(window, text.size());
    b.box(r, {6 * s}, {0, 0, 0, 0.6f});
    // Needs at least one line, or this divides by zero; drawUi skips the call for an empty list.
    const float line = r.size.y / static_cast<float>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        centredText(b, {r.min + vec2(0, line * static_cast<float>(i)), {r.size.x, line}}, text[i], 13 * s,
                    {0.75f, 1, 0.75f, 1}, s);
}

ButtonState stateOf(const UiItem& item, const UiFrame& f) {
    if (!item.button) return ButtonState::Normal;
    // Disabled is decided before the pointer is looked at, so a locked button never lights up.
    if (!item.button->interactable) return ButtonState::Disabled;
    // Pressed shows only while the pointer is still over the button that took the press; sliding
    // off it shows Normal again. While any button is held, the others don't light up either.
    if (item.button == f.pressed && item.button == f.hovered) return ButtonState::Pressed;
    if (item.button == f.hovered && !f.pressed) return ButtonState::Hovered;
    return ButtonState::Normal;
}

void drawItem(Batch2D& b, const UiItem& item, const UiFrame& f, float s) {
    const ButtonState state = stateOf(item, f);
    PixelRect r = item.rect;
    if (item.image) {
        // The layout's crosshair item only marks a place: the look comes from the frame, and
        // nothing is drawn while it is not shown.
        if (item.image->sprite == "crosshair") {
            if (f.crosshair.shown) drawCrosshair(b, centreOf(r), f.crosshair, s);
        } else {
            drawImage(b, item, state, f.window, f.time, s);
        }
    } else if (item.button) {
        // A button without an image of its own still gets a body, so its label never floats bare.
        drawButtonBody(b, r, {0.22f, 0.26f, 0.32f, 0.95f}, state, s);
    }
    if (item.text) {
        // The floor of 6 applies before scaling, so a zero or negative font size still gives
        // readable text.
        const float size = static_cast<float>(std::max(item.text->fontSize, 6)) * s;
        vec4 colour = item.text->color;
        if (state == ButtonState::Disabled) colour.a *= 0.45f;  // a locked button reads as locked
        // Moves only the local copy, by as much as drawButtonBody sinks the body, so label and
        // button go down together.
        if (state == ButtonState::Pressed) r = moved(r, {0, 2 * s});
        // The rim is for text with neither an image nor a button behind it.
        centredText(b, r, item.text->text, size, colour, s, {!item.image && !item.button});
    }
}

}  // namespace

PixelRect statsRect(vec2 window, std::size_t count) {
    const float s = uiScale(window);
    // 18 units a line and 4 over: three lines give 230 x 58, times s. A count of 0 is treated as
    // one line, so the rect is never without height.
    const vec2 size = vec2(230, 18 * static_cast<float>(std::max<std::size_t>(count, 1)) + 4) * s;
    return {{10 * s, (window.y - size.y) / 2}, size};
}

void drawUi(Batch2D& b, const UiFrame& f) {
    const float s = uiScale(f.window);
    if (f.backdrop) drawBackdrop(b, f.window, s);
    for (const UiItem& item : f.items) drawItem(b, item, f, s);
    // Drawn in the middle of the window, separately from any crosshair item in the layout.
    if (f.ownCrosshair && f.crosshair.shown) drawCrosshair(b, f.window * 0.5f, f.crosshair, s);
    drawFx(b, f, s);
    drawBanners(b, f.ads, f.window, s);
    // After the banners, so the full-screen ad lies over them, while the stats stay readable on
    // top of everything.
    if (f.overlay) drawOverlay(b, *f.overlay, f.window, f.mouse, s);
    if (!f.stats.empty()) drawStats(b, f.stats, f.window, s);
}

}  // namespace sk::desktop

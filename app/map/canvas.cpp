/*
 * Rasterises shapes into one RGBA byte buffer, four bytes a pixel, with row 0 at the top. Shapes
 * given in world units pass through toPixel and become triangles, capsules or plain squares, while
 * text, bands and rectangles come in pixels. Both paths end in blend, which drops whatever falls
 * outside the raster, so callers need not clip. There is no depth test: a later shape covers an
 * earlier one, and the order of calls is the stacking order.
 */
#include "app/map/canvas.h"

#include "app/map/glyphs.h"

#include <algorithm>
#include <cmath>

namespace sk::app {

namespace {

// Clamps before scaling, since a value outside 0..1 would not fit the byte. Rounding to nearest
// lets a stored byte come back unchanged after being divided by 255.
std::uint8_t byte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// Twice the signed area of triangle a, b, c; the sign tells on which side of the line a to b the
// point c lies.
float cross2(vec2 a, vec2 b, vec2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

}  // namespace

Canvas::Canvas(vec2 min, vec2 max, float pixelsPerUnit, Color background) : min_(min), scale_(pixelsPerUnit) {
    // Rounded up so a partly covered last column is kept: 10.2 units at 4 pixels a unit is 40.8,
    // so 41 columns. An empty rectangle still gets one pixel.
    width_ = std::max(1, static_cast<int>(std::ceil((max.x - min.x) * scale_)));
    height_ = std::max(1, static_cast<int>(std::ceil((max.y - min.y) * scale_)));
    mapHeight_ = height_;
    rgba_.resize(std::size_t(width_) * std::size_t(height_) * 4);
    for (std::size_t i = 0; i < rgba_.size(); i += 4) {
        rgba_[i] = byte(background.r);
        rgba_[i + 1] = byte(background.g);
        rgba_[i + 2] = byte(background.b);
        rgba_[i + 3] = 255;
    }
}

// Does no range check, so x and y must lie inside the raster.
Color Canvas::at(int x, int y) const {
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    return {rgba_[i] / 255.0f, rgba_[i + 1] / 255.0f, rgba_[i + 2] / 255.0f, rgba_[i + 3] / 255.0f};
}

// Drops the world height and flips z, because rows count downwards. With mapHeight_ 100, 10 pixels
// a unit and min_.y 0, z = 3 lands on row 70. It uses mapHeight_ rather than height_, so positions
// hold after addBand.
vec2 Canvas::toPixel(vec3 w) const {
    return {(w.x - min_.x) * scale_, static_cast<float>(mapHeight_) - (w.z - min_.y) * scale_};
}

// Mixes the colour over the stored one by alpha times coverage: white at 0.2 over black gives 51.
// The alpha byte is left alone, so the picture stays opaque.
void Canvas::blend(int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    std::size_t i = (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
    rgba_[i] = byte(rgba_[i] / 255.0f * (1 - a) + c.r * a);
    rgba_[i + 1] = byte(rgba_[i + 1] / 255.0f * (1 - a) + c.g * a);
    rgba_[i + 2] = byte(rgba_[i + 2] / 255.0f * (1 - a) + c.b * a);
}

void Canvas::fillTriangle(vec3 a3, vec3 b3, vec3 c3, Color color) {
    vec2 a = toPixel(a3), b = toPixel(b3), c = toPixel(c3);
    float area = cross2(a, b, c);
    if (std::abs(area) < 1e-6f) return;  // seen edge-on from above: a wall's side
    // The box is cut to the raster before the loops, so a triangle reaching far outside costs only
    // its visible part.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            vec2 p(x + 0.5f, y + 0.5f);
            // Weights of the pixel centre against the three corners. Dividing by the signed area
            // makes them positive inside for either winding. For corners (0,0), (4,0), (0,4) the
            // area is 16, and centre (0.5,0.5) gets 0.75, 0.125 and 0.125.
            float w0 = cross2(b, c, p) / area, w1 = cross2(c, a, p) / area, w2 = cross2(a, b, p) / area;
            if (w0 >= 0 && w1 >= 0 && w2 >= 0) blend(x, y, color);
        }
}

void Canvas::capsulePixels(vec2 p, vec2 q, float radius, Color color) {
    // No margin is needed for the soft edge: a pixel just outside this box has its centre at least
    // radius + 0.5 away, where coverage is 0.
    int x0 = std::max(0, static_cast<int>(std::floor(std::min(p.x, q.x) - radius)));
    int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(std::max(p.x, q.x) + radius)));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min(p.y, q.y) - radius)));
    int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(std::max(p.y, q.y) + radius)));
    vec2 d = q - p;
    float len2 = glm::dot(d, d);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            vec2 c(x + 0.5f, y + 0.5f);
            // Nearest point on the segment, held between its ends, which rounds the caps. When p
            // equals q the length is 0, and t = 0 avoids the division and yields a disc.
            float t = len2 > 0 ? std::clamp(glm::dot(c - p, d) / len2, 0.0f, 1.0f) : 0.0f;
            float dist = glm::length(c - (p + d * t));
            // soft last half pixel, so thin lines do not stair-step
            float coverage = std::clamp(radius + 0.5f - dist, 0.0f, 1.0f);
            if (coverage > 0) blend(x, y, color, coverage);
        }
}

void Canvas::line(vec3 from, vec3 to, Color color, float widthPixels) {
    capsulePixels(toPixel(from), toPixel(to), widthPixels * 0.5f, color);
}

// The radius is in world units and grows with the scale, unlike that of dot.
void Canvas::disc(vec3 centre, float radius, Color color) {
    vec2 c = toPixel(centre);
    capsulePixels(c, c, radius * scale_, color);
}

void Canvas::ring(vec3 centre, float radius, Color color, float widthPixels) {
    vec2 c = toPixel(centre);
    float r = radius * scale_;
    // Gives chords of about 8 pixels between the two limits: a radius of 40 pixels takes 30 steps.
    // The lower limit keeps small rings round, the upper one bounds the work.
    int steps = std::clamp(static_cast<int>(r * 0.75f), 12, 256);
    for (int i = 0; i < steps; ++i) {
        float a0 = 6.2831853f * float(i) / float(steps), a1 = 6.2831853f * float(i + 1) / float(steps);
        capsulePixels(c + vec2(std::cos(a0), std::sin(a0)) * r, c + vec2(std::cos(a1), std::sin(a1)) * r,
                      widthPixels * 0.5f, color);
    }
}

void Canvas::dot(vec3 centre, float radiusPixels, Color color) {
    vec2 c = toPixel(centre);
    capsulePixels(c, c, radiusPixels, color);
}

// half is in pixels and both ends are included: a centre at 10.5 with half 4 fills columns 6 to
// 14. The edges are hard, with no partial coverage.
void Canvas::square(vec3 centre, float half, Color color) {
    vec2 c = toPixel(centre);
    for (int y = static_cast<int>(c.y - half); y <= static_cast<int>(c.y + half); ++y)
        for (int x = static_cast<int>(c.x - half); x <= static_cast<int>(c.x + half); ++x) blend(x, y, color);
}

void Canvas::cross(vec3 centre, float half, Color color, float widthPixels) {
    vec2 c = toPixel(centre);
    capsulePixels(c - vec2(half, 0), c + vec2(half, 0), widthPixels * 0.5f, color);
    capsulePixels(c - vec2(0, half), c + vec2(0, half), widthPixels * 0.5f, color);
}

// Rows are stored top to bottom, so growing the buffer at its end leaves the existing pixels where
// they are, and only bytes from start on need the background. mapHeight_ stays unchanged on
// purpose.
void Canvas::addBand(int rows, Color background) {
    const std::size_t start = rgba_.size();
    height_ += rows;
    rgba_.resize(std::size_t(width_) * std::size_t(height_) * 4);
    for (std::size_t i = start; i < rgba_.size(); i += 4) {
        rgba_[i] = byte(background.r);
        rgba_[i + 1] = byte(background.g);
        rgba_[i + 2] = byte(background.b);
        rgba_[i + 3] = 255;
    }
}

void Canvas::fillRect(int x, int y, int w, int h, Color color) {
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) blend(col, row, color);
}

// Paints only the lit dots, so what lies behind shows between them. The returned width includes
// the gap after the last character: two characters at scale 2 take 24 pixels.
int Canvas::text(int x, int y, std::string_view words, Color color, int scale) {
    const int advance = (kGlyphWidth + 1) * scale;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& rows = glyph(words[i]);
        // The shift starts at the highest of the five bits, so column 0 reads the leftmost dot.
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int c = 0; c < kGlyphWidth; ++c)
                if (rows[std::size_t(r)] & (1u << (kGlyphWidth - 1 - c)))
                    fillRect(x + static_cast<int>(i) * advance + c * scale, y + r * scale, scale, scale, color);
    }
    return static_cast<int>(words.size()) * advance;
}

} // namespace sk::app

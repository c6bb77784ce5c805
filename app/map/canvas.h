#pragma once
// A top-down raster over a stretch of the level: world x runs right, world z runs up the
// picture (north up); shapes are given in world units and blended over what is there.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/debug_draw.h"
#include "platform/core/math.h"

namespace sk::app {

class Canvas {
public:
    // The world rectangle [min.x, max.x] × [min.z, max.z] at `pixelsPerUnit`.
    Canvas(vec2 min, vec2 max, float pixelsPerUnit, Color background);

    int width() const { return width_; }
    int height() const { return height_; }
    // The rows that show the world rectangle; a band added below them comes after.
    int mapHeight() const { return mapHeight_; }
    const std::vector<std::uint8_t>& pixels() const { return rgba_; }
    Color at(int x, int y) const;  // for tests

    vec2 toPixel(vec3 world) const;

    void fillTriangle(vec3 a, vec3 b, vec3 c, Color color);
    void line(vec3 from, vec3 to, Color color, float widthPixels = 1.5f);
    void disc(vec3 centre, float radius, Color color);
    void ring(vec3 centre, float radius, Color color, float widthPixels = 1.0f);
    // A marker of a fixed size in pixels, whatever the scale.
    void dot(vec3 centre, float radiusPixels, Color color);
    void square(vec3 centre, float halfPixels, Color color);
    void cross(vec3 centre, float halfPixels, Color color, float widthPixels = 3);

    // In pixels, for what is written over the map rather than on the ground.
    void addBand(int rows, Color background);  // more rows at the bottom
    void fillRect(int x, int y, int w, int h, Color color);
    // Text in the legend's pixel font, `scale` pixels a dot; the width it took.
    int text(int x, int y, std::string_view words, Color color, int scale = 2);

private:
    void blend(int x, int y, Color c, float coverage = 1);
    // Every pixel whose centre lies within `radius` pixels of the segment p..q.
    void capsulePixels(vec2 p, vec2 q, float radius, Color color);

    vec2 min_;
    float scale_;
    int width_;
    int height_;
    int mapHeight_;
    std::vector<std::uint8_t> rgba_;
};

// Debug shapes onto the canvas: lines as lines, spheres as rings.
class CanvasDebugDraw final : public DebugDraw {
public:
    explicit CanvasDebugDraw(Canvas& canvas) : canvas_(canvas) {}
    void line(vec3 from, vec3 to, Color color) override { canvas_.line(from, to, color, 1.2f); }
    void sphere(vec3 centre, float radius, Color color) override { canvas_.ring(centre, radius, color, 1.2f); }

private:
    Canvas& canvas_;
};

} // namespace sk::app

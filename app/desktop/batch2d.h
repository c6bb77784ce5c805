#pragma once
// The 2D batch every screen of the game is drawn with: anti-aliased rounded boxes (filled,
// outlined, soft for shadows and glows, with a vertical gradient, at any angle),
// triangles, and text from the font atlas, all gathered into one vertex buffer and drawn
// with one program and one texture in a single call per frame. Only what WebGL2 has is
// used, so a browser build draws the same screens.
//
//     batch.begin(window);
//     batch.box(rect, 8, top, bottom);
//     batch.text("PLAY", pen, 22, white);
//     batch.end();

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_program.h"
#include "platform/ui/ui_rect.h"

namespace sk::desktop {

// How a box is drawn: `feather` pixels of soft edge (1 is a crisp anti-aliased edge, more
// a shadow or glow), `stroke` > 0 draws only a ring that wide inside the edge.
struct BoxStyle {
    float radius = 0;
    float feather = 1;
    float stroke = 0;
};

// Text: `dilate` pixels grow the letters (an outline when drawn under the same text in
// another colour), `soften` pixels blur their edge (a shadow or a glow).
struct TextStyle {
    float dilate = 0;
    float soften = 0;
};

class Batch2D {
public:
    Batch2D() = default;
    ~Batch2D();
    Batch2D(const Batch2D&) = delete;
    Batch2D& operator=(const Batch2D&) = delete;

    // Builds the program and uploads the atlas; needs a current context of that dialect.
    Status init(FontAtlas font, GlslDialect dialect = nativeDialect());
    const FontAtlas& font() const { return font_; }

    void begin(vec2 viewport);
    // An axis-aligned box, its colour running from `top` to `bottom`.
    void box(const PixelRect& r, const BoxStyle& style, vec4 top, vec4 bottom);
    void box(const PixelRect& r, const BoxStyle& style, vec4 colour) { box(r, style, colour, colour); }
    // A box turned by `radians` about its centre (a rotated bar, a marker's arm).
    void box(vec2 centre, vec2 halfSize, float radians, const BoxStyle& style, vec4 colour);
    void triangle(vec2 a, vec2 b, vec2 c, vec4 colour);
    // A quad with a colour at each corner, in order around it: edge fades and vignettes.
    void quad(const vec2 (&corners)[4], const vec4 (&colours)[4]);
    // One line of text whose baseline starts at `pen`; with two colours each letter runs
    // from the first at its top to the second at its foot.
    void text(std::string_view utf8, vec2 pen, float pixels, vec4 colour, const TextStyle& style = {}) {
        text(utf8, pen, pixels, colour, colour, style);
    }
    void text(std::string_view utf8, vec2 pen, float pixels, vec4 top, vec4 bottom, const TextStyle& style = {});
    void end();

    // What the last frame took: for the stats line and the tests.
    int lastDrawCalls() const { return lastDrawCalls_; }
    std::size_t lastVertices() const { return lastVertices_; }

private:
    struct Vertex {
        float x, y;    // pixels
        float u, v;    // box: from the centre, pixels; text: atlas
        float shape[4];  // box: half size, radius, feather; text: -1, dilate, soften, 0
        float stroke;
        std::uint8_t rgba[4];
    };
    void push(vec2 at, vec2 local, const float (&shape)[4], float stroke, vec4 colour);

    FontAtlas font_;
    GlProgram program_;
    GLint uViewport_ = -1, uAtlas_ = -1;
    GLuint vao_ = 0, vbo_ = 0, atlas_ = 0;
    vec2 viewport_{1};
    std::vector<Vertex> vertices_;
    std::vector<GlyphQuad> glyphScratch_;
    int lastDrawCalls_ = 0;
    std::size_t lastVertices_ = 0;
};

}  // namespace sk::desktop

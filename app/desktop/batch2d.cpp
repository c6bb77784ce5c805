/*
 * Collects boxes, triangles, quads and text as triangles in one vertex list and draws them with a
 * single call. After init() has succeeded, a frame is begin(), any number of shapes, then end().
 * Every shape uses the same vertex format and shader, and the shape values in the vertex tell the
 * shader whether to work out a box's edge or read a letter from the atlas. Shapes are painted in
 * the order they were added, so later ones cover earlier ones.
 */
#include "app/desktop/batch2d.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace sk::desktop {

namespace {

// Positions come in pixels with y down, and clip space has y up, hence the minus. In an 800 by 600
// viewport, (0, 0) becomes (-1, 1) and (400, 300) the centre.
const char* kVertexBody = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec4 aShape;
layout(location = 3) in float aStroke;
layout(location = 4) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vLocal;
out vec4 vShape;
out float vStroke;
out vec4 vColor;
void main() {
    vec2 ndc = aPosition / uViewport * 2.0 - 1.0;
    gl_Position = vec4(ndc.x, -ndc.y, 0.0, 1.0);
    vLocal = aLocal;
    vShape = aShape;
    vStroke = aStroke;
    vColor = aColor;
}
)";

// Boxes are a rounded-box distance, text the atlas's distance field: both turn a
// distance into coverage, so every edge is anti-aliased at any size.
const char* kFragmentBody = R"(
uniform sampler2D uAtlas;
in vec2 vLocal;
in vec4 vShape;
in float vStroke;
in vec4 vColor;
out vec4 outColor;
void main() {
    float coverage;
    if (vShape.x < 0.0) {
        float d = texture(uAtlas, vLocal).r;
        float w = max(fwidth(d) * 0.7, 0.0001) + vShape.z;
        float edge = 0.5 - vShape.y;
        coverage = smoothstep(edge - w, edge + w, d);
    } else {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float dist = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        if (vStroke > 0.0) dist = abs(dist + vStroke * 0.5) - vStroke * 0.5;
        coverage = clamp(0.5 - dist / vShape.w, 0.0, 1.0);
    }
    outColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// The clamp keeps the cast from wrapping for colours outside 0..1; 0.5 rounds to 128.
std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

}  // namespace

// The GL context must still be current here.
Batch2D::~Batch2D() {
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (atlas_) glDeleteTextures(1, &atlas_);
}

// Run once, with a GL context current. A shader that fails to build returns its status before any
// texture or buffer is made.
Status Batch2D::init(FontAtlas font, GlslDialect dialect) {
    font_ = std::move(font);
    auto program = GlProgram::build("2D batch", kVertexBody, kFragmentBody, dialect);
    if (!program) return program.status();
    program_ = std::move(*program);
    uViewport_ = program_.uniform("uViewport");
    uAtlas_ = program_.uniform("uAtlas");

    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    // The atlas rows are one byte a pixel with no padding. Under GL's default alignment of 4, a
    // row 510 wide would be read as 512 bytes and the letters would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font_.width(), font_.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font_.pixels().data());
    // There are no mipmaps, and GL's default minifying filter needs them; without this line the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    // The vertex array records the attribute setup below, together with the buffer bound at each
    // pointer call, so the buffer has to be bound first. The attribute numbers must match the
    // locations in the vertex shader.
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, shape)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, at(offsetof(Vertex, stroke)));
    glEnableVertexAttribArray(4);
    // GL_TRUE maps the colour bytes 0..255 back to 0..1 for the shader.
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(Vertex, rgba)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return {};
}

void Batch2D::begin(vec2 viewport) {
    // At least one pixel each way, because the vertex shader divides by the viewport; a minimised
    // window may report zero.
    viewport_ = glm::max(viewport, vec2(1));
    vertices_.clear();
}

// shape[0] picks the shader's branch. Negative means text, and local is an atlas coordinate;
// otherwise it is half the box's width, and local is the offset from the box's centre in pixels.
void Batch2D::push(vec2 at, vec2 local, const float (&shape)[4], float stroke, vec4 c) {
    vertices_.push_back({at.x, at.y, local.x, local.y, {shape[0], shape[1], shape[2], shape[3]}, stroke,
                         {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}});
}

void Batch2D::box(const PixelRect& r, const BoxStyle& style, vec4 top, vec4 bottom) {
    // Turning away empty boxes also keeps the gradient below from dividing by a zero height.
    if (r.size.x <= 0 || r.size.y <= 0 || (top.a <= 0 && bottom.a <= 0)) return;
    const vec2 half = r.size * 0.5f;
    const vec2 centre = r.min + half;
    // The shader divides by the feather, so it never reaches zero.
    const float feather = std::max(style.feather, 0.01f);
    // A corner can take at most half the shorter side: a 100 by 40 box asking for radius 30 gets
    // 20 and ends in half circles.
    const float radius = std::clamp(style.radius, 0.0f, std::min(half.x, half.y));
    const float shape[4] = {half.x, half.y, radius, feather};
    // the quad reaches past the box by the soft edge, so the fade is not cut off
    const vec2 e = half + vec2(feather);
    // the gradient runs over the box itself; the soft edge beyond keeps the end colours
    auto colourAt = [&](float y) { return glm::mix(top, bottom, std::clamp((y + half.y) / (2 * half.y), 0.0f, 1.0f)); };
    const vec2 corners[4] = {{-e.x, -e.y}, {e.x, -e.y}, {e.x, e.y}, {-e.x, e.y}};
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    for (int i : {0, 1, 2, 0, 2, 3}) push(centre + corners[i], corners[i], shape, style.stroke, colourAt(corners[i].y));
}

// Only the positions are turned. The local offsets stay unturned, so the shader measures the edge
// in the box's own axes and rounding, stroke and feather work as for an upright box.
void Batch2D::box(vec2 centre, vec2 half, float radians, const BoxStyle& style, vec4 colour) {
    if (half.x <= 0 || half.y <= 0 || colour.a <= 0) return;
    const float feather = std::max(style.feather, 0.01f);
    const float shape[4] = {half.x, half.y, std::clamp(style.radius, 0.0f, std::min(half.x, half.y)), feather};
    const vec2 e = half + vec2(feather);
    const float c = std::cos(radians), s = std::sin(radians);
    // With y pointing down, a positive angle turns clockwise on the screen: at 90 degrees (1, 0)
    // goes to (0, 1).
    auto turn = [&](vec2 p) { return vec2(p.x * c - p.y * s, p.x * s + p.y * c); };
    const vec2 corners[4] = {{-e.x, -e.y}, {e.x, -e.y}, {e.x, e.y}, {-e.x, e.y}};
    for (int i : {0, 1, 2, 0, 2, 3}) push(centre + turn(corners[i]), corners[i], shape, style.stroke, colour);
}

void Batch2D::triangle(vec2 a, vec2 b, vec2 c, vec4 colour) {
    // a box too large to have an edge inside the triangle: full coverage everywhere
    const float solid[4] = {1e6f, 1e6f, 0, 1};
    // Local is zero at all three corners, so the shader sees no edge and the sides are not
    // softened.
    for (vec2 p : {a, b, c}) push(p, vec2(0), solid, 0, colour);
}

// Corners go around the outline, since the split runs from p[0] to p[2]. Colours blend across each
// half, and the sides are hard as in triangle().
void Batch2D::quad(const vec2 (&p)[4], const vec4 (&c)[4]) {
    const float solid[4] = {1e6f, 1e6f, 0, 1};
    for (int i : {0, 1, 2, 0, 2, 3}) push(p[i], vec2(0), solid, 0, c[i]);
}

// The pen's y is the baseline: the colour gradient ends there and starts at the capitals' top
// above it.
void Batch2D::text(std::string_view utf8, vec2 pen, float pixels, vec4 top, vec4 bottom, const TextStyle& style) {
    if (utf8.empty() || pixels <= 0 || (top.a <= 0 && bottom.a <= 0)) return;
    glyphScratch_.clear();
    font_.layoutLine(utf8, pixels, pen, glyphScratch_);
    // pixels into the field's units: the field falls by 0.5 over `spread` pixels
    const float perPixel = 0.5f / std::max(font_.spread(pixels), 0.01f);
    // The -1 marks text. Dilate lowers the threshold at which the field counts as ink: with a
    // spread of 4 pixels one pixel is 0.125, so a dilate of 2 moves it from 0.5 to 0.25. The 0.45
    // cap keeps it above zero, where the empty field around a letter would fill in.
    const float shape[4] = {-1, std::min(style.dilate * perPixel, 0.45f), style.soften * perPixel, 0};
    // the colour runs over the capitals' height, the same for every letter of the line
    const float capTop = pen.y - 0.73f * pixels;
    // At 100 pixels the gradient covers the 73 above the baseline; tails below it keep the bottom
    // colour.
    auto colourAt = [&](float y) { return glm::mix(top, bottom, std::clamp((y - capTop) / (0.73f * pixels), 0.0f, 1.0f)); };
    for (const GlyphQuad& g : glyphScratch_) {
        const vec2 p[4] = {g.min, {g.max.x, g.min.y}, g.max, {g.min.x, g.max.y}};
        const vec2 uv[4] = {g.uvMin, {g.uvMax.x, g.uvMin.y}, g.uvMax, {g.uvMin.x, g.uvMax.y}};
        for (int i : {0, 1, 2, 0, 2, 3}) push(p[i], uv[i], shape, 0, colourAt(p[i].y));
    }
}

// Leaves the vertices in place, so only begin() empties the list.
void Batch2D::end() {
    // Both counters are set before the early return, so an empty frame reports zeros instead of
    // the last frame's numbers.
    lastVertices_ = vertices_.size();
    lastDrawCalls_ = 0;
    if (vertices_.empty()) return;
    glViewport(0, 0, static_cast<GLsizei>(viewport_.x), static_cast<GLsizei>(viewport_.y));
    // Without a depth test the order of adding decides what is on top; without culling, corners
    // may run either way round.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that coverage adds up in the target: 0.5 over 0.5 gives 0.75,
    // where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.use();
    glUniform2f(uViewport_, viewport_.x, viewport_.y);
    glUniform1i(uAtlas_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Fresh storage each frame lets the driver keep the old data for a draw still in progress
    // instead of waiting.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    lastDrawCalls_ = 1;
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
    // Blending goes off again, but the depth test and culling stay off, so 3D drawing that follows
    // must enable what it needs.
    glDisable(GL_BLEND);
}

}  // namespace sk::desktop

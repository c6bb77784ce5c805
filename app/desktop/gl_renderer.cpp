/*
 * Puts models, level geometry and generated patterns into GL buffers and textures and draws a
 * scene from them. init must succeed first, and setModels must have uploaded a model before
 * drawInstance will show it. In a frame, draw sizes the targets, refreshes the level mesh, renders
 * the shadow maps, lays down depth, shades the solids, then adds sky, blended effects and the
 * scope, and stretches the result onto target_ when it was rendered smaller. The passes share GL
 * state such as depth function, depth mask and depth range, so each relies on what the one before
 * it left set.
 */
#include "app/desktop/gl_renderer.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "app/desktop/gl_program.h"
#include "app/desktop/materials.h"
#include "app/desktop/shaders.h"

namespace sk::desktop {

namespace {

// The most node matrices sent for one model; drawInstance's stack array has this size and its
// count is clamped to it.
constexpr int kMaxNodes = 24;
constexpr double kHandDepth = 0.02;  // the slice of the depth range the weapon in hand owns
static_assert(kPatternCount <= 24, "the lit shader's uBump holds 24 patterns");

// The six planes of a view-projection, for a box test.
struct Frustum {
    std::array<vec4, 6> planes;
    // A point is inside when -w <= x, y, z <= w in clip space. glm stores columns, so the
    // transpose makes t[0] to t[3] the rows that yield x, y, z and w; t[3] + t[0] is then the
    // plane x >= -w, and so on for left, right, bottom, top, near and far. The planes are not
    // normalised, which is enough for sees because it only looks at a sign.
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    }
    // Tests, for each plane, only the box corner lying farthest along its normal: if that one is
    // behind, the whole box is. For the plane (1, 0, 0, 5) and a box from x = -9 to -6, the corner
    // at -6 gives -6 + 5 = -1, so the box is culled. A box outside near a frustum corner may still
    // pass, which costs a draw but never loses a visible model.
    bool sees(const Bounds& b) const {
        for (const vec4& p : planes) {
            vec3 far{p.x > 0 ? b.max.x : b.min.x, p.y > 0 ? b.max.y : b.min.y, p.z > 0 ? b.max.z : b.min.z};
            if (glm::dot(vec3(p), far) + p.w < 0) return false;
        }
        return true;
    }
};

// Moves all eight corners, since a rotated box no longer lines up with the axes, and boxes the
// results. The bits of i pick the corner: i = 5 takes max.x, min.y, max.z. The callers pass the
// model's own bounds, which know nothing of an instance's posed parts, so pad leaves slack for
// those that stick out.
Bounds worldBounds(const Bounds& local, const glm::mat4& m, float pad) {
    Bounds out = Bounds::empty();
    for (int i = 0; i < 8; ++i) {
        vec3 c{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y, i & 4 ? local.max.z : local.min.z};
        out.encapsulate(vec3(m * vec4(c, 1)));
    }
    out.min -= vec3(pad);
    out.max += vec3(pad);
    return out;
}

// right and up are half extents, so the quad measures twice their lengths. Alpha and kind travel
// in the vertex's surface, which lets quads of different kinds share one buffer and one draw; the
// indices start from out's current size for the same reason.
void quad(std::vector<Vertex>& out, std::vector<std::uint32_t>& idx, vec3 centre, vec3 right, vec3 up, vec3 color,
          float alpha, float kind) {
    auto base = static_cast<std::uint32_t>(out.size());
    const vec2 uvs[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const vec3 corners[4] = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
    for (int i = 0; i < 4; ++i) {
        Vertex v;
        v.position = corners[i];
        v.color = color;
        v.uv = uvs[i];
        v.surface = {alpha, kind, 0, 0};
        out.push_back(v);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(base + i);
}

// A cross product with a nearly parallel axis is too short to normalise well, so a steep n such as
// (0, 1, 0) is crossed with kRight instead of kUp. n must not be zero.
vec3 anyPerpendicular(vec3 n) { return glm::normalize(glm::cross(n, std::abs(n.y) < 0.9f ? kUp : kRight)); }

}  // namespace

// Looks a location up once per name and keeps it, including the -1 GL returns for a uniform the
// program lacks. GL ignores writes to -1, which is why setLighting can set the same list on every
// program. The cache belongs to the current id and would be stale under another.
int GlRenderer::Program::at(std::string_view name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    int loc = glGetUniformLocation(id, std::string(name).c_str());
    uniforms.emplace(std::string(name), loc);
    return loc;
}

// Needs the context current. Ids that are still zero, because init stopped early or a target was
// never wanted, are skipped.
GlRenderer::~GlRenderer() {
    for (auto& [m, g] : models_) release(g);
    for (Gpu* g : {&environment_, &effectsBuffer_, &screen_}) release(*g);
    for (Program* p : {&lit_, &depth_, &sky_, &effects_, &scope_})
        if (p->id) glDeleteProgram(p->id);
    if (patterns_) glDeleteTextures(1, &patterns_);
    for (ShadowMap* m : {&nearShadow_, &levelShadow_}) {
        if (m->texture) glDeleteTextures(1, &m->texture);
        if (m->fbo) glDeleteFramebuffers(1, &m->fbo);
    }
    if (sceneFbo_) glDeleteFramebuffers(1, &sceneFbo_);
    if (sceneColor_) glDeleteRenderbuffers(1, &sceneColor_);
    if (sceneDepth_) glDeleteRenderbuffers(1, &sceneDepth_);
}

// Resetting g leaves zero ids and a zero count, so a second release does nothing.
void GlRenderer::release(Gpu& g) {
    if (g.vbo) glDeleteBuffers(1, &g.vbo);
    if (g.ebo) glDeleteBuffers(1, &g.ebo);
    if (g.vao) glDeleteVertexArrays(1, &g.vao);
    g = {};
}

// sources[i] lands in programs[i], so the order of this array must match shaderSources; the
// static_assert ties down only its length. On the first failure the programs already linked stay
// in their members for the destructor to delete.
Status GlRenderer::init() {
    const std::vector<ShaderSource> sources = shaderSources(kShaderDialect);
    Program* programs[] = {&lit_, &depth_, &sky_, &effects_, &scope_};
    static_assert(std::size(programs) == static_cast<std::size_t>(ShaderProgram::Count));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        auto program = GlProgram::link(sources[i].name, sources[i].vertex, sources[i].fragment);
        if (!program) return program.status();
        // Takes the id out of the temporary, whose destructor would otherwise delete the program
        // at the end of this loop step.
        programs[i]->id = program->release();
    }

    // the patterns, made here rather than shipped
    glGenTextures(1, &patterns_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_);
    // Reserves all layers without data; the loop then fills them one by one, so a Pattern's
    // numeric value is its layer.
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kPatternSize, kPatternSize, kPatternCount, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    for (int i = 0; i < kPatternCount; ++i) {
        std::vector<std::uint8_t> texels = makePattern(static_cast<Pattern>(i));
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, i, kPatternSize, kPatternSize, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        texels.data());
    }
    // Mipmaps are derived from level 0, so this has to follow the last layer's upload.
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // These two start empty and are refilled later; only their vertex layout is settled here.
    environment_ = upload({}, {}, true);
    effectsBuffer_ = upload({}, {}, true);
    // One triangle that holds the whole -1..1 square: its long edge, x + y = 2, just touches the
    // corner (1, 1). Unlike two triangles it has no diagonal seam.
    std::vector<Vertex> tri(3);
    tri[0].position = {-1, -1, 0};
    tri[1].position = {3, -1, 0};
    tri[2].position = {-1, 3, 0};
    screen_ = upload(tri, {0, 1, 2}, false);
    return {};
}

// The vertex array remembers the attribute layout and the element buffer, so drawing later needs
// only g.vao bound. For that the element buffer must be bound while the vertex array is, and the
// vertex array released before anything else binds one. Attribute numbers 0 to 5 must agree with
// the shaders' inputs.
GlRenderer::Gpu GlRenderer::upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices,
                                   bool dynamic) {
    Gpu g;
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    auto attribute = [](unsigned at, int n, std::size_t offset) {
        // With a vertex buffer bound, GL reads the pointer argument as a byte offset into it.
        glEnableVertexAttribArray(at);
        glVertexAttribPointer(at, n, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, position));
    attribute(1, 3, offsetof(Vertex, normal));
    attribute(2, 3, offsetof(Vertex, color));
    attribute(3, 2, offsetof(Vertex, uv));
    attribute(4, 4, offsetof(Vertex, surface));
    attribute(5, 1, offsetof(Vertex, node));
    glBindVertexArray(0);
    g.count = static_cast<int>(indices.size());
    return g;
}

// Replaces every uploaded model. The key is the model's address, so instances must point at the
// library's own objects, and a library whose models were rebuilt has to be passed in again.
void GlRenderer::setModels(const ModelLibrary& library) {
    for (auto& [m, g] : models_) release(g);
    models_.clear();
    for (const auto& [name, model] : library.all()) {
        Gpu g = upload(model->vertices, model->indices, false);
        g.nodes = static_cast<int>(model->nodes.size());
        models_.emplace(model.get(), g);
    }
}

// Uploads only when the mesh's version changes; the same number later tells levelShadowPass that
// its map is stale. The mesh comes without indices, so a plain 0, 1, 2... list is made to let it
// go through glDrawElements like the models.
void GlRenderer::updateEnvironment(const EnvironmentMesh& environment) {
    if (environment.version() == environmentVersion_) return;
    environmentVersion_ = environment.version();
    const auto& v = environment.vertices();
    std::vector<std::uint32_t> idx(v.size());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<std::uint32_t>(i);
    glBindVertexArray(environment_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, environment_.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, environment_.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_DYNAMIC_DRAW);
    glBindVertexArray(0);
    environment_.count = static_cast<int>(idx.size());
    environment_.casters = static_cast<int>(environment.casters());
    environmentBounds_ = Bounds::empty();
    // The casters come first in the vertex list. Bounding only those fits the level's shadow map
    // to what is drawn into it.
    for (std::size_t i = 0; i < environment.casters(); ++i) environmentBounds_.encapsulate(v[i].position);
}

// Gives the level map the full shadow size and the near map half, but at least 256: 2048 yields
// 1024, and 400 yields 256. The scene scale is held to 0.25..1, so 1920x1080 at 0.5 renders at
// 960x540.
void GlRenderer::ensureTargets(int width, int height, const RenderOptions& o) {
    if (o.shadows) {
        ensureShadow(levelShadow_, o.shadowMapSize);
        ensureShadow(nearShadow_, std::max(256, o.shadowMapSize / 2));
    }
    const float scale = std::clamp(o.resolutionScale, 0.25f, 1.0f);
    const int w = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
    const int h = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    if (scale < 1 && (w != sceneWidth_ || h != sceneHeight_)) {
        if (!sceneFbo_) glGenFramebuffers(1, &sceneFbo_);
        if (!sceneColor_) glGenRenderbuffers(1, &sceneColor_);
        if (!sceneDepth_) glGenRenderbuffers(1, &sceneDepth_);
        // Renderbuffers are enough because the scene is only blitted out of them, not sampled.
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        sceneWidth_ = w;
        sceneHeight_ = h;
    }
    // Zero is how draw knows to render straight to target_. It also makes the size test above fail
    // to match when the scale drops again, so the storage is set up anew; the GL objects are kept
    // for that.
    if (scale >= 1) sceneWidth_ = sceneHeight_ = 0;
}

// Expects p in use with its view-projection set. A model that setModels never uploaded is skipped
// silently.
void GlRenderer::drawInstance(Program& p, const ModelInstance& m, const glm::mat4& world) {
    auto it = models_.find(m.model);
    if (it == models_.end()) return;
    const Gpu& g = it->second;
    std::array<glm::mat4, kMaxNodes> nodes;
    const int n = std::min(g.nodes, kMaxNodes);
    const std::vector<glm::mat4>* parts = &m.parts;
    std::vector<glm::mat4> rest;
    // An instance with fewer parts than nodes, such as the ones drawUiModels makes with none, is
    // drawn in its rest pose.
    if (m.parts.size() < static_cast<std::size_t>(n)) {
        rest = m.model->restPose();
        parts = &rest;
    }
    for (int i = 0; i < n; ++i) nodes[i] = world * (*parts)[i];
    glUniformMatrix4fv(p.at("uNodes"), n, GL_FALSE, glm::value_ptr(nodes[0]));
    glUniform3fv(p.at("uTint"), 1, glm::value_ptr(m.tint));
    glBindVertexArray(g.vao);
    glDrawElements(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
}

// Draws the level, whole and unculled, then the models that stand in the world. viewProj is used
// here only for culling; the uniform must already be set.
void GlRenderer::drawOpaque(Program& p, const SceneFrame& frame, const glm::mat4& camToWorld, const glm::mat4& viewProj) {
    if (environment_.count > 0) {
        glm::mat4 identity(1);
        vec3 white(1);
        // Uniforms keep their values between draws, so the matrix and tint of the last instance
        // have to be replaced or the level would be drawn with them.
        glUniformMatrix4fv(p.at("uNodes"), 1, GL_FALSE, glm::value_ptr(identity));
        glUniform3fv(p.at("uTint"), 1, glm::value_ptr(white));
        glBindVertexArray(environment_.vao);
        glDrawElements(GL_TRIANGLES, environment_.count, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
    }
    drawInstances(p, frame, false, camToWorld, &viewProj);
}

// inView picks one of two groups: models placed relative to the camera, which cameraToWorld
// carries into the world, or models whose matrix is already a world one. A null cull draws the
// whole group. The depth and lit passes must make the same choices, since the lit pass writes no
// depth of its own.
void GlRenderer::drawInstances(Program& p, const SceneFrame& frame, bool inView,
                               const glm::mat4& cameraToWorld, const glm::mat4* cull) {
    std::optional<Frustum> frustum;
    if (cull) frustum.emplace(*cull);
    for (const ModelInstance& m : frame.models) {
        if (m.inView != inView || !m.model) continue;
        const glm::mat4 world = inView ? cameraToWorld * m.world : m.world;
        if (frustum && !frustum->sees(worldBounds(m.model->bounds, world, 0.6f))) continue;
        ++stats_.instances;
        drawInstance(p, m, world);
    }
}

void GlRenderer::ensureShadow(ShadowMap& m, int size) {
    if (m.size == size) return;
    if (!m.texture) glGenTextures(1, &m.texture);
    if (!m.fbo) glGenFramebuffers(1, &m.fbo);
    m.size = size;
    // New storage has undefined contents, so this version, which no level is expected to have,
    // makes levelShadowPass draw again.
    m.version = ~0ull;
    glBindTexture(GL_TEXTURE_2D, m.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    // With the compare mode below, linear filtering blends the results of neighbouring depth
    // comparisons rather than the depths, which softens the shadow's edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.texture, 0);
    // There is no colour attachment, so drawing to and reading from one is turned off; desktop GL
    // may otherwise call the framebuffer incomplete. glDrawBuffers is used because ES has no
    // glDrawBuffer.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
}

// m.viewProj must be set beforehand. The map's framebuffer and viewport stay bound afterwards, and
// draw puts back its own once both passes are done.
void GlRenderer::beginShadow(ShadowMap& m) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    glViewport(0, 0, m.size, m.size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUseProgram(depth_.id);
    glUniformMatrix4fv(depth_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(m.viewProj));
}

void GlRenderer::levelShadowPass(const Atmosphere& a) {
    // the solids stand still, so their shadows are drawn once per level and sun
    if (levelShadow_.version == environmentVersion_ && levelShadow_.sun == a.sunDirection) return;
    levelShadow_.version = environmentVersion_;
    levelShadow_.sun = a.sunDirection;
    // Looks from the origin along the light, so sunDirection points toward the sun. With the sun
    // nearly overhead kUp would be parallel to the line of sight and lookAt would break down,
    // hence kForward.
    const glm::mat4 view = glm::lookAt(vec3(0), -a.sunDirection, std::abs(a.sunDirection.y) > 0.99f ? kForward : kUp);
    Bounds box = Bounds::empty();
    for (int i = 0; i < 8; ++i) {
        const Bounds& b = environmentBounds_;
        if (b.isEmpty()) break;
        box.encapsulate(vec3(view * vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z, 1)));
    }
    // An empty level still needs a projection that does not divide by an inverted or empty extent.
    if (box.isEmpty()) box = {vec3(-1), vec3(1)};
    // The view looks down -z, while ortho wants distances ahead, so the signs flip and the ends
    // swap. A box from z = -40 to -10 gives near 9 and far 41, with one unit to spare at each end.
    levelShadow_.viewProj = glm::ortho(box.min.x, box.max.x, box.min.y, box.max.y, -box.max.z - 1, -box.min.z + 1) * view;
    beginShadow(levelShadow_);
    glm::mat4 identity(1);
    glUniformMatrix4fv(depth_.at("uNodes"), 1, GL_FALSE, glm::value_ptr(identity));
    // The indices run 0, 1, 2..., so the first casters of them are exactly the casting vertices.
    if (environment_.casters > 0) {
        glBindVertexArray(environment_.vao);
        glDrawElements(GL_TRIANGLES, environment_.casters, GL_UNSIGNED_INT, nullptr);
        ++stats_.shadowCalls;
    }
}

// Runs every frame because models move. draw must have set nearShadow_.viewProj, which also culls
// against the light's box. Models in view are left out: their matrices are relative to the camera,
// not the world.
void GlRenderer::nearShadowPass(const SceneFrame& frame) {
    beginShadow(nearShadow_);
    Frustum light(nearShadow_.viewProj);
    for (const ModelInstance& m : frame.models) {
        if (m.inView || !m.castsShadow || !m.model) continue;
        if (!light.sees(worldBounds(m.model->bounds, m.world, 0.6f))) continue;
        drawInstance(depth_, m, m.world);
        ++stats_.shadowCalls;
    }
}

// glUniform writes to the program in use, so p must be current. Without fog both density and haze
// become zero, as drawUiModels wants.
void GlRenderer::setLighting(Program& p, const Atmosphere& a, vec3 eye, bool fog) {
    glUniform3fv(p.at("uSunDir"), 1, glm::value_ptr(a.sunDirection));
    glUniform3fv(p.at("uSunColor"), 1, glm::value_ptr(a.sunColor));
    glUniform3fv(p.at("uZenith"), 1, glm::value_ptr(a.zenith));
    glUniform3fv(p.at("uHorizon"), 1, glm::value_ptr(a.horizon));
    glUniform1f(p.at("uFogDensity"), fog ? a.fogDensity : 0.0f);
    glUniform1f(p.at("uHaze"), fog ? a.haze : 0.0f);
    glUniform3fv(p.at("uEye"), 1, glm::value_ptr(eye));
    glUniform3fv(p.at("uAmbientSky"), 1, glm::value_ptr(a.ambientSky));
    glUniform3fv(p.at("uAmbientGround"), 1, glm::value_ptr(a.ambientGround));
}

void GlRenderer::drawSky(const Atmosphere& a, const glm::mat4& viewProj, vec3 eye) {
    glUseProgram(sky_.id);
    setLighting(sky_, a, eye, true);
    glm::mat4 inverse = glm::inverse(viewProj);
    glUniformMatrix4fv(sky_.at("uInverseViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform1i(sky_.at("uPatterns"), 0);
    glUniform1f(sky_.at("uCloudLayer"), static_cast<float>(Pattern::Clouds));
    // Cleared depth is 1, and GL_LESS would reject a sky drawn at the far plane. Coming after the
    // solids, the sky is shaded only where they left that depth, and it writes none itself.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glBindVertexArray(screen_.vao);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

// Builds all quads on the CPU and draws them in one call, in the order they are appended; nothing
// is sorted by distance. The pass in view takes only its own flashes, while tracers, puffs, decals
// and markers belong to the world pass.
void GlRenderer::drawEffects(const SceneFrame& frame, const ViewSpec& view, const glm::mat4& viewProj, bool inView) {
    std::vector<Vertex> v;
    std::vector<std::uint32_t> idx;
    const vec3 eye = view.position;
    const vec3 camUp = view.rotation * kUp, camRight = view.rotation * kRight;
    const EffectList& fx = frame.effects;
    for (const Flash& f : fx.flashes) {
        if (f.inView != inView) continue;
        // one face toward the eye, one along the barrel: the flash reads from the side too
        float c = std::cos(f.spin), s = std::sin(f.spin);
        // Spin turns the camera's right and up within the screen plane, so the quad keeps facing
        // the eye.
        vec3 r = (camRight * c + camUp * s) * f.size, u = (camUp * c - camRight * s) * f.size;
        quad(v, idx, f.at + f.direction * f.size * 0.3f, r, u, {1.0f, 0.62f, 0.22f}, f.alpha, 0);
        vec3 side = anyPerpendicular(f.direction);
        // For a unit direction this face is centred 0.9 sizes ahead and reaches 1.3 either way, so
        // it runs from 0.4 sizes behind the flash point to 2.2 in front.
        quad(v, idx, f.at + f.direction * f.size * 0.9f, f.direction * f.size * 1.3f, side * f.size * 0.45f,
             {1.0f, 0.55f, 0.2f}, f.alpha, 0);
    }
    if (!inView) {
        for (const Tracer& t : fx.tracers) {
            vec3 along = t.to - t.from;
            float length = glm::length(along);
            // Too short to give a direction; dividing by the length would blow up.
            if (length < 1e-3f) continue;
            vec3 dir = along / length;
            vec3 mid = (t.from + t.to) * 0.5f;
            // Perpendicular to both the tracer and the line of sight, so the ribbon turns about
            // its own axis to face the eye. Seen end on, the cross product vanishes and the tracer
            // is skipped.
            vec3 across = glm::cross(dir, glm::normalize(mid - eye));
            if (glm::length(across) < 1e-4f) continue;
            across = glm::normalize(across) * 0.025f;
            quad(v, idx, mid, dir * (length * 0.5f), across, {1.0f, 0.8f, 0.45f}, t.alpha, 1);
        }
        for (const Puff& p : fx.puffs)
            quad(v, idx, p.at, camRight * p.size, camUp * p.size, {0.55f, 0.5f, 0.44f}, p.alpha, 2);
        for (const Decal& d : fx.decals) {
            vec3 n = glm::normalize(d.normal);
            vec3 t = anyPerpendicular(n);
            vec3 b = glm::cross(n, t);
            float c = std::cos(d.spin), s = std::sin(d.spin);
            // The small lift along the normal keeps the decal from fighting with its surface for
            // depth. Spin rotates both sides within that surface, and they stay at right angles.
            quad(v, idx, d.at + n * 0.01f, (t * c + b * s) * d.size, (b * c - t * s) * d.size, vec3(0), d.alpha, 3);
        }
        for (vec3 dot : frame.markers)
            quad(v, idx, dot, camRight * 0.07f, camUp * 0.07f, {1.0f, 0.08f, 0.05f}, 1, 0);
    }
    if (idx.empty()) return;

    glUseProgram(effects_.id);
    setLighting(effects_, frame.atmosphere, eye, true);
    glUniformMatrix4fv(effects_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(effects_.at("uPatterns"), 0);
    glUniform1f(effects_.at("uCloudLayer"), static_cast<float>(Pattern::Clouds));
    glEnable(GL_BLEND);
    // Premultiplied blending: the colour is added as it comes and alpha only decides how much of
    // the background is held back, so one draw can mix glow with cover.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so walls hide effects, but not written, or a nearer transparent quad
    // would cut holes in those drawn after it.
    glDepthMask(GL_FALSE);
    glBindVertexArray(effectsBuffer_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, effectsBuffer_.vbo);
    // Replacing the whole store lets the second call in a frame refill the buffer without
    // disturbing what the first is still drawing from.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, effectsBuffer_.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint32_t)), idx.data(),
                 GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<int>(idx.size()), GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void GlRenderer::drawScope(float amount) {
    if (amount <= 0.01f) return;
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    glUseProgram(scope_.id);
    // The overlay reaches full strength before the zoom ends: 0.5 gives 0.8, and anything from
    // 0.625 up gives 1.
    glUniform1f(scope_.at("uAmount"), std::min(amount * 1.6f, 1.0f));
    // Taken from the viewport because the scene may be rendering at a reduced size.
    glUniform1f(scope_.at("uAspect"), static_cast<float>(vp[2]) / static_cast<float>(std::max(vp[3], 1)));
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(screen_.vao);
    glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
    glDisable(GL_BLEND);
}

void GlRenderer::draw(const SceneFrame& frame, const EnvironmentMesh& environment, const ViewSpec* view, int width,
                      int height, const RenderOptions& options) {
    stats_ = {};
    const Atmosphere& a = frame.atmosphere;
    const vec3 clear = a.horizon;
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glViewport(0, 0, width, height);
    // A clear bypasses the shaders, so the linear horizon colour is gamma-encoded here: 0.5
    // becomes about 0.73.
    glClearColor(std::pow(clear.r, 1 / 2.2f), std::pow(clear.g, 1 / 2.2f), std::pow(clear.b, 1 / 2.2f), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Without a view the frame is just the cleared target, with no other GL state touched.
    if (!view || width <= 0 || height <= 0) return;

    // Both calls come before the shadow work: the first creates the maps tested below, the second
    // refreshes the bounds and version that levelShadowPass reads.
    ensureTargets(width, height, options);
    updateEnvironment(environment);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);

    // the sun's view near the player: a box around where the player looks, snapped to
    // whole texels so shadow edges keep still as the camera moves
    const bool shadows = options.shadows && nearShadow_.fbo && levelShadow_.fbo;
    if (shadows) {
        const float reach = 24;
        const vec3 forward = view->rotation * kForward;
        // Only the horizontal part of the look moves the box, by up to 14.4 units; looking
        // straight down leaves it centred on the player.
        const vec3 centre = view->position + vec3(forward.x, 0, forward.z) * (reach * 0.6f);
        // The light's view is anchored at the origin, not the player, so the texel grid used for
        // snapping does not move with the camera.
        const glm::mat4 lightView = glm::lookAt(vec3(0), -a.sunDirection, std::abs(a.sunDirection.y) > 0.99f ? kForward : kUp);
        // With a 1024 map a texel is 48 / 1024 = 0.046875 units, and c.x = 10 snaps down to 213
        // texels, 9.984375.
        const float texel = 2 * reach / static_cast<float>(nearShadow_.size);
        vec3 c = vec3(lightView * vec4(centre, 1));
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        // The depth range takes in 80 units to either side of the centre, so casters well outside
        // the lit area toward the sun still count.
        nearShadow_.viewProj = glm::ortho(c.x - reach, c.x + reach, c.y - reach, c.y + reach, -c.z - 80, -c.z + 80) * lightView;
        levelShadowPass(a);
        nearShadowPass(frame);
    }

    const bool scaled = sceneWidth_ > 0;
    const int w = scaled ? sceneWidth_ : width, h = scaled ? sceneHeight_ : height;
    glBindFramebuffer(GL_FRAMEBUFFER, scaled ? sceneFbo_ : target_);
    glViewport(0, 0, w, h);
    // The clear at the top went to target_; this framebuffer still holds the previous frame.
    if (scaled) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // through a scope the view narrows to the glass's magnification
    ViewSpec seen = *view;
    // At full scope a field of view of 80 becomes 28, and halfway there 54.
    if (frame.scope > 0) seen.fieldOfView = glm::mix(view->fieldOfView, view->fieldOfView * 0.35f, frame.scope);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const glm::mat4 viewProj = projectionMatrix(seen, aspect) * viewMatrix(seen);
    const glm::mat4 camToWorld = glm::translate(glm::mat4(1), view->position) * glm::mat4_cast(view->rotation);

    // Units 0, 1 and 2 must match the sampler uniforms set for the lit pass. Unit 0 is made active
    // again because later binds go to whichever unit is active.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, nearShadow_.texture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, levelShadow_.texture);
    glActiveTexture(GL_TEXTURE0);

    // The weapon in hand has the nearest slice of depth to itself, so it never sinks into
    // a wall in front of the player and what it covers is never shaded.
    ViewSpec near = *view;
    // A closer near plane keeps parts of the weapon right by the eye from being cut away. Starting
    // from *view rather than seen also keeps the scope from magnifying the weapon.
    near.nearClip = 0.01f;
    const glm::mat4 nearViewProj = projectionMatrix(near, aspect) * viewMatrix(near);
    // Weapon depth lands in 0..0.02 and world depth in 0.02..1, so even the farthest part of the
    // weapon is no deeper than the nearest wall.
    auto inHand = [] { glDepthRange(0.0, kHandDepth); };
    auto inWorld = [] { glDepthRange(kHandDepth, 1.0); };

    // depth first, so the costly lit shader runs once per pixel however the solids overlap
    glUseProgram(depth_.id);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    inHand();
    glUniformMatrix4fv(depth_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(nearViewProj));
    drawInstances(depth_, frame, true, camToWorld, nullptr);
    inWorld();
    glUniformMatrix4fv(depth_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    drawOpaque(depth_, frame, camToWorld, viewProj);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The lit pass draws the same triangles again at the depths just stored. GL_LESS would reject
    // every one of them, and equality holds only if matrices, depth ranges and poses are the same
    // in both passes.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);

    glUseProgram(lit_.id);
    setLighting(lit_, a, view->position, true);
    glUniformMatrix4fv(lit_.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(nearShadow_.viewProj));
    glUniformMatrix4fv(lit_.at("uLevelViewProj"), 1, GL_FALSE, glm::value_ptr(levelShadow_.viewProj));
    glUniform1i(lit_.at("uPatterns"), 0);
    glUniform1i(lit_.at("uShadow"), 1);
    glUniform1i(lit_.at("uLevelShadow"), 2);
    glUniform1i(lit_.at("uShadows"), shadows ? 1 : 0);
    // One strength per pattern, indexed by the same number as its texture layer.
    std::array<float, kPatternCount> bump{};
    for (int i = 0; i < kPatternCount; ++i) bump[i] = patternLook(static_cast<Pattern>(i)).bump;
    glUniform1fv(lit_.at("uBump"), kPatternCount, bump.data());

    inHand();
    glUniformMatrix4fv(lit_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(nearViewProj));
    glUniform1f(lit_.at("uShadeFloor"), 0.4f);  // the weapon in hand never drowns in shade
    drawInstances(lit_, frame, true, camToWorld, nullptr);
    inWorld();
    glUniformMatrix4fv(lit_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    // Has to be reset, or the weapon's floor would lift the shade on the whole world.
    glUniform1f(lit_.at("uShadeFloor"), 0.0f);
    drawOpaque(lit_, frame, camToWorld, viewProj);
    // glClear obeys the depth mask too, so leaving it off would keep the next frame's depth from
    // being cleared.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    drawSky(a, viewProj, view->position);
    drawEffects(frame, seen, viewProj, false);
    inHand();
    drawEffects(frame, near, nearViewProj, true);
    // Back to the full range, which drawUiModels and other drawing that sets none of its own
    // depends on.
    glDepthRange(0.0, 1.0);
    drawScope(frame.scope);

    if (scaled) {
        // Only colour is copied, stretched to the full size with linear filtering. The scope is
        // already in the picture by now, so it is scaled along with the scene.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target_);
        glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glViewport(0, 0, width, height);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

// Draws each model into its own rectangle over what the target already shows, with the lit shader
// but no shadows or fog.
void GlRenderer::drawUiModels(const std::vector<UiModel>& list, int width, int height) {
    if (list.empty()) return;
    const Atmosphere& a = atmosphereFor(-1);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glUseProgram(lit_.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, patterns_);
    glUniform1i(lit_.at("uPatterns"), 0);
    // Set although shadows are off: samplers start at unit 0, and GL refuses a draw in which
    // samplers of different types share a unit.
    glUniform1i(lit_.at("uShadow"), 1);
    glUniform1i(lit_.at("uLevelShadow"), 2);
    glUniform1i(lit_.at("uShadows"), 0);
    glUniform1f(lit_.at("uShadeFloor"), 0.0f);
    for (const UiModel& u : list) {
        // Rectangles under 4 pixels show nothing useful, and skipping them keeps the aspect below
        // from dividing by zero.
        if (!u.model || u.size.x < 4 || u.size.y < 4) continue;
        const int x = static_cast<int>(u.min.x), w = static_cast<int>(u.size.x), h = static_cast<int>(u.size.y);
        // UI rectangles count from the top, GL from the bottom: with a height of 1080, a rect at y
        // = 100 that is 200 tall starts at 780.
        const int y = height - static_cast<int>(u.min.y) - h;
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        // The scissor limits the clear to this rectangle, and only depth goes, so the UI drawn
        // behind the model stays.
        glClear(GL_DEPTH_BUFFER_BIT);
        // a side view that fits the model's length to the rect
        const Bounds& b = u.model->bounds;
        const vec3 centre = b.center();
        const float aspect = static_cast<float>(w) / static_cast<float>(h);
        // Half the height the view must cover. The model's length runs along z, across the screen,
        // so it is divided by the aspect: 1.2 long and 0.3 tall at aspect 2 gives max(0.3, 0.15,
        // 0.05) * 1.15 = 0.345, which puts the camera about 1.29 away. The 0.05 keeps a tiny model
        // from bringing the distance to zero.
        const float radius = std::max({b.size().z * 0.5f / aspect, b.size().y * 0.5f, 0.05f}) * 1.15f;
        ViewSpec v;
        v.fieldOfView = 30;
        const float distance = radius / std::tan(glm::radians(v.fieldOfView * 0.5f));
        // The camera sits out along x, side on to the model's length, and slightly raised.
        v.position = vec3(distance, radius * 0.25f, 0);
        v.rotation = lookRotation(glm::normalize(-v.position + vec3(0, radius * 0.1f, 0)));
        v.nearClip = distance * 0.2f;
        v.farClip = distance * 4;
        const glm::mat4 viewProj = projectionMatrix(v, aspect) * viewMatrix(v);
        // A copy with its own sun, so every preview is lit from the same side.
        Atmosphere studio = a;
        studio.sunDirection = glm::normalize(vec3(0.6f, 0.8f, -0.3f));
        studio.sunColor = vec3(2.0f);
        setLighting(lit_, studio, v.position, false);
        glUniformMatrix4fv(lit_.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        ModelInstance m{u.model, {}, {}, vec3(1), InstanceKind::Weapon};
        // Read right to left: the model's centre goes to the origin first, then it turns, so it
        // spins in place.
        glm::mat4 world = glm::mat4_cast(angleAxis(u.turn, kUp)) * glm::translate(glm::mat4(1), -centre);
        drawInstance(lit_, m, world);
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glViewport(0, 0, width, height);
    glBindVertexArray(0);
    glUseProgram(0);
}

// Reads the window's back buffer, so it has to run after drawing and before the swap, with the
// window's framebuffer bound.
Picture GlRenderer::readFrame(int width, int height) const {
    Picture p{width, height, 4, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
    // GL's first row is the bottom one
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<std::uint8_t> row(stride);
    // Swaps rows from the outside in. With 5 rows it exchanges 0 with 4 and 1 with 3, and the
    // middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = p.pixels.data() + y * stride;
        std::uint8_t* b = p.pixels.data() + (height - 1 - y) * stride;
        std::memcpy(row.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, row.data(), stride);
    }
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 255;  // the window is opaque
    return p;
}

}  // namespace sk::desktop

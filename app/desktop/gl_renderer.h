#pragma once
// The 3D pass. Lit in linear light and written out gamma-correct: a sun with a shadow map
// (percentage-closer filtered), hemisphere ambient from the sky and the ground, distance
// fog into the mode's horizon, a sky with a sun and clouds; surfaces take a procedural
// pattern from a texture array and bump their normal with its height. Models are drawn
// one call each, their rigid parts moved by a matrix per part. The level's shadows are
// drawn once per level and sun, those of what moves near the camera every frame; a depth
// pass goes before the lit one. Then the shots' effects, the weapon in hand over
// everything, and the scope's view.
//
// The shaders (shaders.h) serve desktop GL 3.3 and GLES 3.0 / WebGL2, and the calls made
// are those WebGL2 has. Needs a current GL context for its whole life.

#include <cstdint>
#include <map>
#include <vector>

#include "app/desktop/model.h"
#include "app/png/png.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/view_math.h"

namespace sk::desktop {

// What the player can change (the Settings panel's quality options).
struct RenderOptions {
    bool shadows = true;
    float resolutionScale = 1;  // the 3D picture's size over the window's, 0.25..1
    int shadowMapSize = 2048;   // the level's; the one near the camera is half
};

// Where a model is shown in the UI: a window rect in pixels, top-left origin.
struct UiModel {
    const Model* model = nullptr;
    vec2 min{0}, size{0};
    float turn = 0;  // degrees about its up axis
};

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    Status init();
    // Where the finished picture goes: the window (0, the default) or an off-screen target.
    void setDefaultTarget(unsigned framebuffer) { target_ = framebuffer; }
    // Uploads every model of the library (again, if called again).
    void setModels(const ModelLibrary& models);

    // Clears to the sky; without a view (no main camera) that is all it draws.
    void draw(const SceneFrame& frame, const EnvironmentMesh& environment, const ViewSpec* view, int width, int height,
              const RenderOptions& options = {});
    // Models in UI rects, over what is drawn already (the shop's weapon).
    void drawUiModels(const std::vector<UiModel>& models, int width, int height);
    // The back buffer as a picture, top row first.
    Picture readFrame(int width, int height) const;

    struct Stats {
        int drawCalls = 0;
        int shadowCalls = 0;
        int instances = 0;
    };
    const Stats& stats() const { return stats_; }

private:
    struct Gpu {
        unsigned vao = 0, vbo = 0, ebo = 0;
        int count = 0;
        int nodes = 0;
        int casters = 0;  // the environment's: indices that cast shadows
    };
    struct Program {
        unsigned id = 0;
        std::map<std::string, int, std::less<>> uniforms;
        int at(std::string_view name);
    };

    Gpu upload(const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices, bool dynamic);
    void release(Gpu& g);
    void updateEnvironment(const EnvironmentMesh& environment);
    void ensureTargets(int width, int height, const RenderOptions& options);
    struct ShadowMap {
        unsigned texture = 0, fbo = 0;
        int size = 0;
        glm::mat4 viewProj{1};
        std::uint64_t version = ~0ull;  // of the environment it was drawn from
        vec3 sun{0};
    };
    void ensureShadow(ShadowMap& m, int size);
    void beginShadow(ShadowMap& m);
    void levelShadowPass(const Atmosphere& a);
    void nearShadowPass(const SceneFrame& frame);
    void setLighting(Program& p, const Atmosphere& a, vec3 eye, bool fog);
    void drawOpaque(Program& p, const SceneFrame& frame, const glm::mat4& camToWorld, const glm::mat4& viewProj);
    void drawInstances(Program& p, const SceneFrame& frame, bool inView,
                       const glm::mat4& cameraToWorld, const glm::mat4* cull);
    void drawInstance(Program& p, const ModelInstance& m, const glm::mat4& world);
    void drawEffects(const SceneFrame& frame, const ViewSpec& view, const glm::mat4& viewProj, bool inView);
    void drawSky(const Atmosphere& a, const glm::mat4& viewProj, vec3 eye);
    void drawScope(float amount);

    Program lit_, depth_, sky_, effects_, scope_;
    std::map<const Model*, Gpu> models_;
    Gpu environment_, effectsBuffer_, screen_;
    std::uint64_t environmentVersion_ = ~0ull;
    unsigned patterns_ = 0;
    ShadowMap levelShadow_, nearShadow_;
    Bounds environmentBounds_ = Bounds::empty();
    unsigned sceneFbo_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    unsigned target_ = 0;
    Stats stats_;
};

}  // namespace sk::desktop

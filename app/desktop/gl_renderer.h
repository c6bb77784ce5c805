#pragma once
// The 3D pass: OpenGL 3.3 core, one shader for everything (directional light, distance
// haze toward the sky), unit box, sphere and cylinder meshes posed per solid, the
// environment's triangles in one buffer uploaded when they change, tracers as lines.
// Needs a current GL context for its whole life.

#include <cstdint>

#include "app/desktop/png.h"
#include "app/desktop/scene_view.h"
#include "app/desktop/view_math.h"

namespace sk::desktop {

class GlRenderer {
public:
    GlRenderer() = default;
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    Status init();
    // Clears to the sky; without a view (no main camera) that is all it draws.
    void draw(const SceneFrame& frame, const EnvironmentMesh& environment, const ViewSpec* view, int width, int height);
    // The back buffer as a picture, top row first.
    Picture readFrame(int width, int height) const;

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0;
        int count = 0;
    };
    Mesh upload(const std::vector<Vertex>& vertices, bool dynamic);
    void updateEnvironment(const EnvironmentMesh& environment);
    void drawSolid(const Solid& s);

    unsigned program_ = 0;
    int uViewProj_ = -1, uModel_ = -1, uNormal_ = -1, uTint_ = -1, uVertexColor_ = -1, uLight_ = -1, uEye_ = -1,
        uSky_ = -1, uGlow_ = -1, uAlpha_ = -1;
    Mesh box_, sphere_, cylinder_, environment_, lines_;
    std::uint64_t environmentVersion_ = ~0ull;
};

}  // namespace sk::desktop

#include "app/desktop/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include <glm/gtc/type_ptr.hpp>

namespace sk::desktop {

namespace {

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform vec3 uTint;
uniform int uVertexColor;
out vec3 vNormal;
out vec3 vColor;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormal * aNormal;
    vColor = uVertexColor == 1 ? aColor : uTint;
    gl_Position = uViewProj * world;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
in vec3 vWorld;
uniform vec3 uLight;
uniform vec3 uEye;
uniform vec3 uSky;
uniform int uGlow;
uniform float uAlpha;
out vec4 outColor;
void main() {
    if (uGlow == 1) { outColor = vec4(vColor, uAlpha); return; }
    vec3 n = normalize(vNormal);
    vec3 toEye = uEye - vWorld;
    if (dot(n, toEye) < 0.0) n = -n;  // faces are lit from whichever side we see
    float diffuse = max(dot(n, -uLight), 0.0);
    vec3 lit = vColor * (0.38 + 0.62 * diffuse);
    float haze = 1.0 - exp(-length(toEye) * 0.006);
    outColor = vec4(mix(lit, uSky, haze * 0.7), uAlpha);
}
)";

// The sun: high, from the front left.
const vec3 kLight = glm::normalize(vec3(0.35f, -1.0f, 0.45f));

unsigned compile(GLenum kind, const char* source, std::string& error) {
    unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = log;
    }
    return s;
}

void addQuad(std::vector<Vertex>& out, vec3 a, vec3 b, vec3 c, vec3 d, vec3 n) {
    for (vec3 p : {a, b, c, a, c, d}) out.push_back({p, n, vec3(0)});
}

std::vector<Vertex> unitBox() {
    std::vector<Vertex> v;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-0.5f, 0.5f}) {
            vec3 n{0};
            n[axis] = side * 2;
            vec3 u{0}, w{0};
            u[(axis + 1) % 3] = 0.5f;
            w[(axis + 2) % 3] = 0.5f;
            vec3 c = n * 0.5f;
            addQuad(v, c - u - w, c + u - w, c + u + w, c - u + w, n);
        }
    return v;
}

std::vector<Vertex> unitSphere(int slices = 20, int stacks = 12) {
    std::vector<Vertex> v;
    auto at = [&](int i, int j) {
        float theta = std::numbers::pi_v<float> * static_cast<float>(j) / static_cast<float>(stacks);
        float phi = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(slices);
        return vec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
    };
    for (int j = 0; j < stacks; ++j)
        for (int i = 0; i < slices; ++i) {
            vec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            for (vec3 p : {a, b, c, a, c, d}) v.push_back({p * 0.5f, p, vec3(0)});
        }
    return v;
}

std::vector<Vertex> unitCylinder(int slices = 20) {
    std::vector<Vertex> v;
    for (int i = 0; i < slices; ++i) {
        float a0 = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(slices);
        float a1 = 2 * std::numbers::pi_v<float> * static_cast<float>(i + 1) / static_cast<float>(slices);
        vec3 n0(std::cos(a0), 0, std::sin(a0)), n1(std::cos(a1), 0, std::sin(a1));
        vec3 b0 = n0 * 0.5f - vec3(0, 0.5f, 0), b1 = n1 * 0.5f - vec3(0, 0.5f, 0);
        vec3 t0 = b0 + vec3(0, 1, 0), t1 = b1 + vec3(0, 1, 0);
        v.push_back({b0, n0, {}});
        v.push_back({b1, n1, {}});
        v.push_back({t1, n1, {}});
        v.push_back({b0, n0, {}});
        v.push_back({t1, n1, {}});
        v.push_back({t0, n0, {}});
    }
    return v;
}

}  // namespace

GlRenderer::~GlRenderer() {
    for (Mesh* m : {&box_, &sphere_, &cylinder_, &environment_, &lines_}) {
        if (m->vbo) glDeleteBuffers(1, &m->vbo);
        if (m->vao) glDeleteVertexArrays(1, &m->vao);
    }
    if (program_) glDeleteProgram(program_);
}

Status GlRenderer::init() {
    std::string error;
    unsigned vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!error.empty()) return Status::error("vertex shader: " + error);
    unsigned fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!error.empty()) return Status::error("fragment shader: " + error);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    int ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program_, sizeof log, nullptr, log);
        return Status::error(std::string("shader link: ") + log);
    }
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uModel_ = glGetUniformLocation(program_, "uModel");
    uNormal_ = glGetUniformLocation(program_, "uNormal");
    uTint_ = glGetUniformLocation(program_, "uTint");
    uVertexColor_ = glGetUniformLocation(program_, "uVertexColor");
    uLight_ = glGetUniformLocation(program_, "uLight");
    uEye_ = glGetUniformLocation(program_, "uEye");
    uSky_ = glGetUniformLocation(program_, "uSky");
    uGlow_ = glGetUniformLocation(program_, "uGlow");
    uAlpha_ = glGetUniformLocation(program_, "uAlpha");

    box_ = upload(unitBox(), false);
    sphere_ = upload(unitSphere(), false);
    cylinder_ = upload(unitCylinder(), false);
    environment_ = upload({}, true);
    lines_ = upload({}, true);
    return {};
}

GlRenderer::Mesh GlRenderer::upload(const std::vector<Vertex>& vertices, bool dynamic) {
    Mesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
                 dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
    glBindVertexArray(0);
    m.count = static_cast<int>(vertices.size());
    return m;
}

void GlRenderer::updateEnvironment(const EnvironmentMesh& environment) {
    if (environment.version() == environmentVersion_) return;
    environmentVersion_ = environment.version();
    const auto& v = environment.vertices();
    glBindBuffer(GL_ARRAY_BUFFER, environment_.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_DYNAMIC_DRAW);
    environment_.count = static_cast<int>(v.size());
}

void GlRenderer::drawSolid(const Solid& s) {
    const Mesh& m = s.shape == Shape::Box ? box_ : s.shape == Shape::Sphere ? sphere_ : cylinder_;
    glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(s.model)));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(s.model));
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
    glUniform3fv(uTint_, 1, glm::value_ptr(s.color));
    glUniform1i(uGlow_, s.glow ? 1 : 0);
    glBindVertexArray(m.vao);
    glDrawArrays(GL_TRIANGLES, 0, m.count);
}

void GlRenderer::draw(const SceneFrame& frame, const EnvironmentMesh& environment, const ViewSpec* view, int width,
                      int height) {
    glViewport(0, 0, width, height);
    glClearColor(frame.sky.r, frame.sky.g, frame.sky.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!view) return;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glm::mat4 vp = projectionMatrix(*view, static_cast<float>(width) / static_cast<float>(height)) * viewMatrix(*view);
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glUniform3fv(uLight_, 1, glm::value_ptr(kLight));
    glUniform3fv(uEye_, 1, glm::value_ptr(view->position));
    glUniform3fv(uSky_, 1, glm::value_ptr(frame.sky));
    glUniform1f(uAlpha_, 1.0f);

    updateEnvironment(environment);
    if (environment_.count > 0) {
        glm::mat4 identity(1);
        glm::mat3 normal(1);
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, glm::value_ptr(normal));
        glUniform1i(uVertexColor_, 1);
        glUniform1i(uGlow_, 0);
        glBindVertexArray(environment_.vao);
        glDrawArrays(GL_TRIANGLES, 0, environment_.count);
    }

    glUniform1i(uVertexColor_, 0);
    for (const Solid& s : frame.solids)
        if (!s.inView) drawSolid(s);

    if (!frame.lines.empty()) {
        std::vector<Vertex> v;
        for (const Line& l : frame.lines) {
            v.push_back({l.from, kUp, vec3(l.color)});
            v.push_back({l.to, kUp, vec3(l.color)});
        }
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glm::mat4 identity(1);
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(identity));
        glUniform1i(uVertexColor_, 1);
        glUniform1i(uGlow_, 1);
        glUniform1f(uAlpha_, frame.lines.front().color.a);
        glBindBuffer(GL_ARRAY_BUFFER, lines_.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_DYNAMIC_DRAW);
        glBindVertexArray(lines_.vao);
        glDrawArrays(GL_LINES, 0, static_cast<int>(v.size()));
        glDisable(GL_BLEND);
        glUniform1f(uAlpha_, 1.0f);
        glUniform1i(uVertexColor_, 0);
    }

    // the weapon in hand never sinks into a wall in front of the player
    glClear(GL_DEPTH_BUFFER_BIT);
    for (const Solid& s : frame.solids)
        if (s.inView) drawSolid(s);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
}

Picture GlRenderer::readFrame(int width, int height) const {
    Picture p{width, height, 4, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.pixels.data());
    // GL's first row is the bottom one
    const std::size_t stride = std::size_t(width) * 4;
    std::vector<std::uint8_t> row(stride);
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

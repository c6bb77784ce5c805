#pragma once
// GL programs from shader bodies written once for desktop GL 3.3 core and for GLES 3.0 /
// WebGL2. The bodies keep to what both read alike (in/out, texture(), one fragment
// output); the version line, and the default float precision ES wants, is the one switch,
// put in front here. This is also the one place that picks the GL headers, so a browser
// build swaps them in one line.
//
//     auto program = GlProgram::build("ui", kVertexBody, kFragmentBody);
//     if (!program) return program.status();   // names the stage and quotes the driver's log

#if defined(__EMSCRIPTEN__) || defined(SKIRMISH_GLES)
#include <GLES3/gl3.h>
// ES has only the float form
inline void glDepthRange(double nearZ, double farZ) { glDepthRangef(static_cast<float>(nearZ), static_cast<float>(farZ)); }
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>
#include <string_view>
#include <utility>

#include "platform/core/status.h"

namespace sk::desktop {

enum class GlslDialect { Desktop330, Es300 };

// The dialect of the GL this program was built for.
constexpr GlslDialect nativeDialect() {
#if defined(__EMSCRIPTEN__) || defined(SKIRMISH_GLES)
    return GlslDialect::Es300;
#else
    return GlslDialect::Desktop330;
#endif
}

// What goes in front of every shader: the version line, and on ES the default precisions
// (floats, ints and the samplers the renderer uses) that desktop GLSL does without.
const char* glslPrelude(GlslDialect dialect);
// The body with its dialect's prelude in front.
std::string shaderSource(std::string_view body, GlslDialect dialect);

class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(GlProgram&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GlProgram& operator=(GlProgram&& other) noexcept;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles both stages and links them. Needs a current context of the dialect's kind.
    static Result<GlProgram> build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                                   GlslDialect dialect = nativeDialect());
    // The same for sources that carry their prelude already (shaderSource's output).
    static Result<GlProgram> link(std::string_view name, const std::string& vertexSource,
                                  const std::string& fragmentSource);
    // Hands the program over to a caller that deletes it itself.
    GLuint release() { return std::exchange(id_, 0); }

    GLuint id() const { return id_; }
    GLint uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    void use() const { glUseProgram(id_); }

private:
    explicit GlProgram(GLuint id) : id_(id) {}
    GLuint id_ = 0;
};

}  // namespace sk::desktop

/*
 * Turns shader text into linked GL programs and reports failures as a Status naming the program,
 * the stage and the driver's log. build puts the dialect's prelude in front of both bodies and
 * hands them to link, which compiles each stage, links them and wraps the new id in a GlProgram
 * that owns it. Shader objects live only inside link and compile: each path out, failed or not,
 * has deleted the ones it made. Everything that reaches GL needs the context current, including
 * the destructor of a program that holds an id.
 */
#include "app/desktop/gl_program.h"

#include <algorithm>
#include <vector>

namespace sk::desktop {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating NUL and is 0 when there is no log, so at least one zeroed
    // byte keeps text.data() a valid C string.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string log(text.data());
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log.empty() ? std::string("(the driver gave no reason)") : log;
}

Result<GLuint> compile(GLenum stage, const std::string& source) {
    const char* text = source.c_str();
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    std::string why = infoLog(shader, false);
    glDeleteShader(shader);
    return Status::error(why);
}

}  // namespace

const char* glslPrelude(GlslDialect dialect) {
    // ES has no default precision for floats in fragment shaders, nor for these samplers
    // anywhere; desktop GLSL would accept the lines and ignore them, but they are left out
    // there so the desktop source stays the plain one.
    if (dialect == GlslDialect::Es300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\n"
               "precision mediump sampler2DArray;\nprecision highp sampler2DShadow;\n";
    return "#version 330 core\n";
}

// GLSL wants #version ahead of everything but comments and white space, so a body must not bring
// its own.
std::string shaderSource(std::string_view body, GlslDialect dialect) { return glslPrelude(dialect) + std::string(body); }

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    if (this != &other) {
        // The program held so far would leak once its id is overwritten.
        if (id_) glDeleteProgram(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Result<GlProgram> GlProgram::build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                                   GlslDialect dialect) {
    return link(name, shaderSource(vertexBody, dialect), shaderSource(fragmentBody, dialect));
}

Result<GlProgram> GlProgram::link(std::string_view name, const std::string& vertexSource,
                                  const std::string& fragmentSource) {
    const std::string what(name);
    Result<GLuint> vs = compile(GL_VERTEX_SHADER, vertexSource);
    if (!vs) return Status::error(what + " vertex shader: " + vs.error());
    Result<GLuint> fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!fs) {
        glDeleteShader(*vs);
        return Status::error(what + " fragment shader: " + fs.error());
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // A linked program no longer needs its shaders; GL keeps these alive while they are attached
    // and frees them with the program.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string why = infoLog(program, true);
        glDeleteProgram(program);
        return Status::error(what + " link: " + why);
    }
    return GlProgram(program);
}

}  // namespace sk::desktop

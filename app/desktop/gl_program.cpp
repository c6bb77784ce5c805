#include "app/desktop/gl_program.h"

#include <algorithm>
#include <vector>

namespace sk::desktop {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    if (program) glGetProgramInfoLog(object, length, nullptr, text.data());
    else glGetShaderInfoLog(object, length, nullptr, text.data());
    std::string log(text.data());
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
    return log.empty() ? std::string("(the driver gave no reason)") : log;
}

Result<GLuint> compile(GLenum stage, std::string_view body, GlslDialect dialect) {
    const std::string source = shaderSource(body, dialect);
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

std::string shaderSource(std::string_view body, GlslDialect dialect) {
    // ES has no default float precision in fragment shaders; desktop GLSL accepts the line
    // and ignores it, but it is left out there so the desktop source stays the plain one.
    std::string head = dialect == GlslDialect::Es300 ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    return head + std::string(body);
}

GlProgram::~GlProgram() {
    if (id_) glDeleteProgram(id_);
}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
    if (this != &other) {
        if (id_) glDeleteProgram(id_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

Result<GlProgram> GlProgram::build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                                   GlslDialect dialect) {
    const std::string what(name);
    Result<GLuint> vs = compile(GL_VERTEX_SHADER, vertexBody, dialect);
    if (!vs) return Status::error(what + " vertex shader: " + vs.error());
    Result<GLuint> fs = compile(GL_FRAGMENT_SHADER, fragmentBody, dialect);
    if (!fs) {
        glDeleteShader(*vs);
        return Status::error(what + " fragment shader: " + fs.error());
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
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

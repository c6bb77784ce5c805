#pragma once
// The renderer's shaders, written once for desktop GL 3.3 and GLES 3.0 / WebGL2: only the
// prelude (version line and default precisions) differs between the two dialects, and
// the code sticks to what both have.

#include <string>
#include <vector>

#include "app/desktop/gl_program.h"

namespace sk::desktop {

// The dialects and the prelude of each are gl_program's, shared with the 2D batch.
using ShaderDialect = GlslDialect;

// The dialect this build compiles its shaders in: the one switch a browser build flips.
inline constexpr ShaderDialect kShaderDialect = nativeDialect();

// The programs, in this order.
enum class ShaderProgram { Lit, Shadow, Sky, Effects, Scope, Count };

struct ShaderSource {
    std::string name;
    std::string vertex;    // whole, prelude included
    std::string fragment;
};

std::vector<ShaderSource> shaderSources(ShaderDialect dialect);

}  // namespace sk::desktop

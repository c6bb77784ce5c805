#pragma once
// The renderer's shaders, written once for desktop GL 3.3 and GLES 3.0 / WebGL2: only the
// prelude (version line and default precisions) differs between the two dialects, and
// the code sticks to what both have.

#include <string>
#include <vector>

namespace sk::desktop {

enum class ShaderDialect { Desktop330, Es300 };

// The dialect this build compiles its shaders in: the one switch a browser build flips.
#ifdef SKIRMISH_GLES
inline constexpr ShaderDialect kShaderDialect = ShaderDialect::Es300;
#else
inline constexpr ShaderDialect kShaderDialect = ShaderDialect::Desktop330;
#endif

// The programs, in this order.
enum class ShaderProgram { Lit, Shadow, Sky, Effects, Scope, Count };

struct ShaderSource {
    std::string name;
    std::string vertex;    // whole, prelude included
    std::string fragment;
};

std::vector<ShaderSource> shaderSources(ShaderDialect dialect);

}  // namespace sk::desktop

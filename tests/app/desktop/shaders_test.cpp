#include "app/desktop/shaders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace sk::desktop {
namespace {

namespace fs = std::filesystem;

// Every shader compiles in both dialects by the reference compiler, so the browser build
// that flips the switch finds them ready (glslang-tools; skipped without it).
TEST(Shaders, EveryProgramCompilesForDesktopGlAndForGlesAndWebGl2) {
    if (std::system("command -v glslangValidator > /dev/null 2>&1") != 0) GTEST_SKIP() << "no glslangValidator";
    const fs::path dir = fs::path(::testing::TempDir()) / "shaders";
    fs::create_directories(dir);
    for (ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
        const auto sources = shaderSources(dialect);
        ASSERT_EQ(sources.size(), static_cast<std::size_t>(ShaderProgram::Count));
        for (const ShaderSource& s : sources)
            for (auto [stage, text] : {std::pair{"vert", &s.vertex}, std::pair{"frag", &s.fragment}}) {
                const fs::path file = dir / (s.name + (dialect == ShaderDialect::Es300 ? ".es." : ".gl.") + stage);
                std::ofstream(file) << *text;
                const std::string command = "glslangValidator " + file.string() + " > " + file.string() + ".log 2>&1";
                EXPECT_EQ(std::system(command.c_str()), 0) << file << ":\n" << std::ifstream(file.string() + ".log").rdbuf();
            }
    }
}

}  // namespace
}  // namespace sk::desktop

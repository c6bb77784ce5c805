// The game fuzzer's inputs, replayed: the seeds it starts from and every input it found,
// under the normal build and the sanitizers. A fault of the game ends this program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/harness/game_input.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

Status play(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return fuzz::playGameInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), SKIRMISH_CONTENT_DIR);
}

// A seed that does not play teaches the fuzzer only the reader's first error.
TEST(GameInput, TheSeedsPlayAndEveryFoundInputReplaysWithoutAFault) {
    for (const auto& file : filesIn(fs::path(FUZZ_SEEDS) / "game")) {
        SCOPED_TRACE(file.string());
        Status played = play(file);
        EXPECT_TRUE(played) << played.message();
    }
    for (const auto& file : filesIn(fs::path(FUZZ_FIXTURES) / "game")) {
        SCOPED_TRACE(file.string());
        (void)play(file);
    }
}

}  // namespace
}  // namespace sk

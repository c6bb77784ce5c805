// Hostile input for the loaders: every input the fuzzers found or start from is replayed
// here under the normal build and the sanitizers, and files nested 100,000 deep are a clear
// depth error, not a stack overflow.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/harness/scenario_input.h"
#include "fuzz/harness/scene_input.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Status loadScene(const std::string& input) {
    return fuzz::loadSceneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

Status readScenario(const std::string& input) {
    return fuzz::readScenarioInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string repeat(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// ---- What the fuzzers found, and what they start from --------------------------------------

std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The inputs are replayed for what they did to the fuzzers: a crash, a leak or undefined
// behaviour ends this test program, under the sanitizers as under the fuzzers.
TEST(HostileInput, EveryFoundInputReplaysWithoutAFault) {
    int replayed = 0;
    for (const auto& file : filesIn(fs::path(FUZZ_FIXTURES) / "scene")) {
        SCOPED_TRACE(file.string());
        (void)loadScene(readBytes(file));
        ++replayed;
    }
    for (const auto& file : filesIn(fs::path(FUZZ_FIXTURES) / "scenario")) {
        SCOPED_TRACE(file.string());
        (void)readScenario(readBytes(file));
        ++replayed;
    }
    RecordProperty("replayed", replayed);
}

// A seed that fails to load only teaches the fuzzer the first error; these must reach deep.
TEST(HostileInput, TheFuzzersSeedsLoadSoTheyReachEveryStageOfTheLoader) {
    for (const char* seed : {"basic.json", "fields.json", "prefab.json"}) {
        Status status = loadScene(readBytes(fs::path(FUZZ_SEEDS) / "scene" / seed));
        EXPECT_TRUE(status) << seed << ": " << status.message();
    }
    EXPECT_THAT(loadScene(readBytes(fs::path(FUZZ_SEEDS) / "scene" / "cycle.json")).message(),
                ::testing::HasSubstr("prefab cycle"));
    for (const auto& file : filesIn(fs::path(FUZZ_SEEDS) / "scenario")) {
        Status status = readScenario(readBytes(file));
        EXPECT_TRUE(status) << file << ": " << status.message();
    }
}

// ---- Nested 100,000 deep --------------------------------------------------------------------

constexpr int kDeep = 100000;

struct DeepFile {
    const char* name;
    std::string input;
    const char* error;  // what the message must say
};
void PrintTo(const DeepFile& file, std::ostream* out) { *out << file.name; }

class DeepNesting : public ::testing::TestWithParam<DeepFile> {};

TEST_P(DeepNesting, IsAClearDepthError) {
    Status status = loadScene(GetParam().input);
    ASSERT_FALSE(status);
    EXPECT_THAT(status.message(), ::testing::HasSubstr(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, DeepNesting,
    ::testing::Values(
        DeepFile{"Arrays", repeat("[", kDeep) + repeat("]", kDeep), "fuzz.json: nested deeper than 256 levels"},
        DeepFile{"ObjectsInAField",
                 R"({"entities": [{"name": "a", "components": [{"type": "Probe", "fields": {"levels": )" +
                     repeat(R"({"x": )", kDeep) + "1" + repeat("}", kDeep) + "}}]}]}",
                 "nested deeper than 256 levels"},
        DeepFile{"UnclosedArrays", repeat("[", kDeep), "nested deeper than 256 levels"},
        DeepFile{"EntityChildren",
                 R"({"entities": [)" + repeat(R"({"name": "a", "children": [)", kDeep) + repeat("]}", kDeep) + "]}",
                 "nested deeper than 256 levels"},
        DeepFile{"InAPrefabFile",
                 std::string(R"({"entities": [{"prefab": "p0.json"}]})") + '\0' + R"({"prefab": )" +
                     repeat("[", kDeep) + repeat("]", kDeep) + "}",
                 "p0.json: nested deeper than 256 levels"},
        DeepFile{"PrefabsInstancingPrefabs",
                 std::string(R"({"entities": [{"prefab": "p0.json"}]})") + '\0' +
                     R"({"prefab": {"name": "a", "children": [{"prefab": "p1.json"}]}})" + '\0' +
                     R"({"prefab": {"name": "b", "children": [{"prefab": "p0.json"}]}})",
                 "prefab cycle"}),
    [](const ::testing::TestParamInfo<DeepFile>& info) { return info.param.name; });

// The scenario reader reads line by line and nests nothing; deep brackets and quotes are
// words like any other, and a long file is only long.
TEST(HostileInput, TheScenarioReaderTakesDeepAndLongFilesInItsStride) {
    EXPECT_THAT(readScenario("boot\nexpect " + repeat("[", kDeep)).message(),
                ::testing::HasSubstr("line 2: the expectation must be one of"));
    EXPECT_THAT(readScenario("boot\npress " + repeat("\"\"", kDeep)).message(),
                ::testing::HasSubstr("line 2: expected: press DISPATCHER [ARG]"));
    EXPECT_TRUE(readScenario("boot\n" + repeat("frames 1\n", kDeep)));
}

} // namespace
} // namespace sk

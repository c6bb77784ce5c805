// The scenarios under scenarios/broken/, as one table: each must fail with its own text, so
// a check that stops failing (a comparison made always true, a line the reader lets pass)
// fails here. Every kind of `expect` has its row.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "app/scenario/grammar.h"
#include "tests/support/program_run.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using scenario::Verb;
using ::testing::HasSubstr;

// One row per scenario file. The exit code is not held here: it comes from the file's own first
// line, and it decides whether `failed` is read at all and which output stream `says` is looked up
// in.
struct Broken {
    const char* file;
    std::vector<Verb> kinds;  // the expectations it breaks
    int failed;               // exit 1: the failures it counts
    std::vector<const char*> says;
};
// gtest finds this by argument lookup, so it has to stay in the namespace of Broken; a failing
// case then prints its file name instead of raw bytes.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.file; }

// Rows with `failed` 0 are refused before playing, and their texts cite the reader's complaint. An
// empty `kinds` means no expectation is credited: nothing_to_press fails twice, but on buttons it
// cannot find. Each text runs over both the expected and the found line, so a right failure with a
// wrong value still shows up.
const Broken kBroken[] = {
    {"expect_scene", {Verb::ExpectScene}, 1, {"expected: scene Shop\n    found:    scene Menu"}},
    {"expect_pref", {Verb::ExpectPref}, 2,
     {"expected: Cash = 11\n    found:    Cash = 10", "expected: RemoveAD = 3\n    found:    RemoveAD is not stored"}},
    {"expect_text", {Verb::ExpectText}, 1, {"expected: \"1000$\"\n    found:    \"0$\""}},
    {"expect_active", {Verb::ExpectActive}, 2,
     {"expected: Canvas/Menu_Panel inactive\n    found:    active",
      "expected: Canvas/GunSelection active\n    found:    inactive"}},
    {"expect_static", {Verb::ExpectStatic}, 2,
     {"expected: GameManager.HeadSho = 1\n    found:    0", "expected: GameManager.isFail = true\n    found:    false"}},
    {"expect_field", {Verb::ExpectField}, 2,
     {"expected: GameManager.levelnum = 7\n    found:    0",
      "expected: GameManager.Failed_Panel = Canvas/Win Panel\n    found:    Canvas/Failed Panel"}},
    {"expect_count", {Verb::ExpectCount}, 1, {"expected: 3 live AI\n    found:    2"}},
    {"expect_apart", {Verb::ExpectApart}, 1,
     {"expected: every two live AI at least 1000 apart\n    found:    Levels/Level 01/Enemies/Sentry 1 and "
      "Levels/Level 01/Enemies/Patrol 1 "}},
    {"expect_timescale", {Verb::ExpectTimescale}, 1, {"expected: time scale 0\n    found:    time scale 1"}},
    {"expect_log", {Verb::ExpectLog}, 1,
     {"expected: a log line containing \"the moon is made of cheese\"\n    found:    none"}},
    {"expect_no_log", {Verb::ExpectNoLog}, 1,
     {"expected: no log line containing \"Loading the interstitial ad.\"\n    found:    one was written"}},
    {"expect_ad", {Verb::ExpectAd}, 3,
     {"expected: primary interstitial show x5\n    found:    1 on the timeline",
      "expected: secondary rewarded show\n    found:    0 on the timeline",
      "expected: primary banner top-left-large show x1\n    found:    0 on the timeline"}},
    {"nothing_to_press", {}, 2,
     {"expected: an active button bound to Menu_Function Nowhere\n    found:    none",
      "expected: an active button bound to Game_Function Pause\n    found:    none"}},
    {"unknown_command", {}, 0, {"line 3: unknown command 'fly' (did you mean 'fps'?)"}},
    {"unknown_name", {}, 0, {"line 4: no component type named 'GameManger' (did you mean 'GameManager'?)"}},
    {"unknown_key", {}, 0,
     {"line 5: no key of the progress store named 'LevelUnlockd3' (did you mean 'LevelUnlocked3'?)"}},
    {"misspelt_input", {}, 0, {"line 4: the input", "not 'mvoe-x' (did you mean 'move-x'?)"}},
    {"wait_past_a_day", {}, 0, {"line 3: the time must be at most 86400 (a day), not '1e9'"}},
    {"no_command", {}, 0, {"no command: the scenario holds only blank lines and comments"}},
};

fs::path brokenFile(const char* name) { return fs::path(SKIRMISH_SCENARIOS) / "broken" / (std::string(name) + ".txt"); }

// The exit code the file's first line promises ("# expect-exit: N").
int promisedExit(const fs::path& file) {
    // A file that cannot be opened leaves `first` empty, which ends as -1 below.
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    std::smatch m;
    // "# expect-exit: 2" gives the capture "2" and so 2; a line without the promise gives -1,
    // which no run is allowed to promise.
    return std::regex_search(first, m, std::regex("expect-exit: ([0-9]+)")) ? std::stoi(m[1]) : -1;
}

class BrokenScenario : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenScenario, FailsWithItsOwnText) {
    const Broken& b = GetParam();
    const fs::path file = brokenFile(b.file);
    const int exit = promisedExit(file);
    // Stops the test here, because the code below treats any value other than 1 as 2.
    ASSERT_TRUE(exit == 1 || exit == 2) << file << " promises no exit 1 or 2";
    // a limit of its own: a ceiling that stops holding must not hold the suite up
    auto ran = test_support::runProgram(SKIRMISH_PROGRAM, {"run", file.string(), "--timeout", "60"},
                                        {{}, {{"SKIRMISH_CONTENT", SKIRMISH_CONTENT_DIR}}});
    // Not an ASSERT: after a wrong exit code the texts are still compared, and both streams are
    // printed to show why.
    EXPECT_EQ(ran.exit, exit) << ran.out << ran.err;
    // Failed expectations are reported on the standard output, a refused scenario on the error
    // stream.
    const std::string said = exit == 1 ? ran.out : ran.err;
    for (const char* text : b.says) EXPECT_THAT(said, HasSubstr(text));
    if (exit == 1) {
        // The bracket before the number pins the count: for expect_ad it must read "(3 failed)",
        // and "(13 failed)" would not match. The path is the one given on the command line.
        EXPECT_THAT(ran.out, HasSubstr(file.string() + ": FAILED (" + std::to_string(b.failed) + " failed)"));
    } else {
        EXPECT_EQ(ran.out, "") << "a malformed scenario plays nothing";  // refused before the first frame
    }
}

// The file name becomes the test's name, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, BrokenScenario, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& info) { return std::string(info.param.file); });

// Every file under scenarios/broken/ has its row, and every kind of expectation a file.
TEST(BrokenScenarios, TheTableHoldsEveryFileAndEveryKindOfExpectation) {
    std::set<std::string> rows;
    std::set<Verb> broken;
    for (const Broken& b : kBroken) {
        rows.insert(b.file);
        broken.insert(b.kinds.begin(), b.kinds.end());
    }
    // Checks from files to rows only; a row whose file is gone fails in its own case above, where
    // the promised exit comes out as -1.
    for (const auto& entry : fs::directory_iterator(fs::path(SKIRMISH_SCENARIOS) / "broken"))
        EXPECT_TRUE(rows.count(entry.path().stem().string())) << entry.path() << " has no row in the table";
    for (const scenario::Form& f : scenario::forms())
        if (f.command == "expect") {
            // Looked up by verb, so forms that share a verb are all covered by one row naming it.
            EXPECT_TRUE(broken.count(f.verb)) << usage(f) << " has no broken scenario";
        }
}

}  // namespace
}  // namespace sk

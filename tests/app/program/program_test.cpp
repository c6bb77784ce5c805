// The program as a person runs it: files that are no scenario, a run that takes too long,
// what was typed wrong, the inspector, a locked level for the autopilot, and relative paths
// taken from the folder the program was started in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::ProgramRun;

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : dir(fs::path(::testing::TempDir()) / ("program-" + std::to_string(::getpid()) + "-" + name())) {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~ProgramTest() override { fs::remove_all(dir); }

    static std::string name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    void write(const fs::path& file, const std::string& text) { std::ofstream(dir / file, std::ios::binary) << text; }
    ProgramRun run(const std::vector<std::string>& args, const fs::path& cwd = {}) {
        return test_support::runProgram(SKIRMISH_PROGRAM, args, {cwd, {{"SKIRMISH_CONTENT", SKIRMISH_CONTENT_DIR}}});
    }

    fs::path dir;
};

struct NoScenario {
    const char* name;
    const char* file;      // under the test's folder; "" for the folder itself
    const char* contents;  // written there first; null: nothing is written
    const char* says;
};
void PrintTo(const NoScenario& c, std::ostream* os) { *os << c.name; }

class RunRefuses : public ProgramTest, public ::testing::WithParamInterface<NoScenario> {};

// Each of the first three used to say "ok (0 failed)".
TEST_P(RunRefuses, WhatIsNoScenarioWithExitTwo) {
    const NoScenario& c = GetParam();
    if (c.contents) write(c.file, c.contents);
    ProgramRun ran = run({"run", (dir / c.file).string()});
    EXPECT_EQ(ran.exit, 2) << ran.out;
    EXPECT_THAT(ran.err, HasSubstr(c.says));
    EXPECT_EQ(ran.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Program, RunRefuses,
    ::testing::Values(NoScenario{"AFolder", "", nullptr, "is a folder, not a scenario file"},
                      NoScenario{"AnEmptyFile", "empty.txt", "", "is empty: a scenario needs at least a boot line"},
                      NoScenario{"OnlyComments", "comments.txt", "# boot\n\n   # wait 1\n",
                                 "no command: the scenario holds only blank lines and comments"},
                      NoScenario{"AMissingFile", "missing.txt", nullptr, "cannot read"}),
    [](const ::testing::TestParamInfo<NoScenario>& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, RunTimeoutEndsALongRunOnItsLineAsAFailure) {
    // ten days of play, each about a second of real time here: the cut falls on whichever day
    // is being played when the limit comes, however loaded the machine
    std::string days = "boot\n";
    for (int d = 0; d < 10; ++d) days += "wait 86400\n";
    write("long.txt", days + "expect scene Menu\n");
    const fs::path report = dir / "report.json";
    const auto started = std::chrono::steady_clock::now();
    ProgramRun ran = run({"run", (dir / "long.txt").string(), "--timeout", "2", "--report", report.string()});
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << "the days of play were cut short";
    EXPECT_EQ(ran.exit, 1) << ran.err;
    std::ifstream in(report);
    nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(r["failures"].is_array() && r["failures"].size() == 1) << ran.out;
    const int line = r["failures"][0]["line"];
    EXPECT_TRUE(line >= 2 && line <= 11) << "cut on line " << line << ", not on a day of play";
    EXPECT_THAT(ran.out, HasSubstr("long.txt:" + std::to_string(line) +
                                   ": wait 86400\n    expected: the run to end within 2 s of real time\n"
                                   "    found:    still on this line after 2 s"));
    EXPECT_THAT(ran.out, HasSubstr("FAILED (1 failed)"));
    EXPECT_EQ(run({"run", (dir / "long.txt").string(), "--timeout", "-1"}).exit, 2);
}

// --seed stands in front of the scenario's own seed line: the line, when there is one, wins.
TEST_F(ProgramTest, RunSeedStandsInFrontOfTheScenariosOwn) {
    write("plain.txt", "boot\n");
    write("seeded.txt", "seed 7\nboot\n");
    for (const auto& [file, seed] : {std::pair{"plain.txt", 42}, std::pair{"seeded.txt", 7}}) {
        SCOPED_TRACE(file);
        const fs::path report = dir / "report.json";
        ProgramRun ran = run({"run", (dir / file).string(), "--seed", "42", "--report", report.string()});
        EXPECT_EQ(ran.exit, 0) << ran.err;
        std::ifstream in(report);
        EXPECT_EQ(nlohmann::json::parse(in, nullptr, false)["seed"], seed);
    }
}

// Usage errors are exit 2 (CLI11's own codes were 105 to 114); asking for help is not one.
TEST_F(ProgramTest, WhatWasTypedWrongIsExitTwoAndTheHelpIsNot) {
    write("s.txt", "boot\n");
    const std::string scenario = (dir / "s.txt").string();
    const std::vector<std::vector<std::string>> wrong = {
        {"bogus"},
        {"run"},
        {"run", scenario, "--nope"},
        {"autoplay", "--level", "abc"},
        {"autoplay", "--level", "41"},
        {"autoplay", "--all", "--level", "2"},
        {"map", "--level", "1"},
        {"inspect"},
        {"run", scenario, "--timeout", "soon"},
    };
    for (const auto& args : wrong) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ProgramRun ran = run(args);
        EXPECT_EQ(ran.exit, 2);
        EXPECT_NE(ran.err, "");
    }
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--help"}, {"run", "--help"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ProgramRun ran = run(args);
        EXPECT_EQ(ran.exit, 0);
        EXPECT_THAT(ran.out, HasSubstr("Usage:"));
    }
    EXPECT_THAT(run({}).out, HasSubstr("Subcommands:"));
    EXPECT_THAT(run({"autoplay", "--help"}).out, HasSubstr("--unlock"));
}

TEST_F(ProgramTest, InspectPrintsAReadableTreeOrTheJsonAndTakesTheSceneInAnyCase) {
    ProgramRun tree = run({"inspect", "obstacle course test"});
    EXPECT_EQ(tree.exit, 0) << tree.err;
    EXPECT_THAT(tree.out, HasSubstr("Player_FPS  #Player  at (0, 1, 0)\n  - CapsuleCollider"));
    EXPECT_THAT(tree.out, HasSubstr("\n  Main Camera  #MainCamera\n    - Camera"));
    EXPECT_THAT(tree.out, HasSubstr("- Text  "));
    ProgramRun json = run({"inspect", "Menu", "--json"});
    EXPECT_EQ(json.exit, 0) << json.err;
    nlohmann::json roots = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(roots.is_array());
    EXPECT_TRUE(roots[0].contains("components") || roots[0].contains("children"));
    ProgramRun wrong = run({"inspect", "Shop"});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_THAT(wrong.err, HasSubstr("no scene named 'Shop'; the scenes are: Splash, Loading Ads, Menu, "
                                     "Obstacle Course Test, Cutscene"));
}

TEST_F(ProgramTest, AutoplayOnALockedLevelSaysHowToPlayItAndUnlockPlaysIt) {
    const fs::path prefs = dir / "prefs.db";
    ProgramRun locked = run({"autoplay", "--level", "3", "--prefs", prefs.string()});
    EXPECT_EQ(locked.exit, 2);
    EXPECT_THAT(locked.err, HasSubstr("level 3 is locked on this store: --unlock plays it with levels 1 to 2 marked "
                                      "won, --all plays every level from 1"));
    EXPECT_THAT(locked.out, Not(HasSubstr("level 3:")));
    ProgramRun unlocked = run({"autoplay", "--level", "3", "--unlock", "--prefs", prefs.string()});
    EXPECT_EQ(unlocked.exit, 0) << unlocked.err;
    EXPECT_THAT(unlocked.out, HasSubstr("level 3: won"));
    // the levels before it stay won in the store, and the win unlocked the next
    ProgramRun again = run({"autoplay", "--level", "4", "--prefs", prefs.string()});
    EXPECT_EQ(again.exit, 0) << again.err;
    // the first level of a mode is never locked
    EXPECT_EQ(run({"autoplay", "--level", "11"}).exit, 0);
}

// Files named relative to the folder the program was started in, wherever that is.
TEST_F(ProgramTest, RelativePathsAreTakenFromWhereTheProgramRan) {
    fs::create_directories(dir / "in" / "out");
    write("in/s.txt", "pref Cash 5\nboot\nwait 1\nexpect pref Cash 5\n");
    ProgramRun ran = run({"run", "s.txt", "--report", "out/r.json", "--prefs", "p.db"}, dir / "in");
    EXPECT_EQ(ran.exit, 0) << ran.err;
    EXPECT_THAT(ran.out, HasSubstr("s.txt: ok"));
    EXPECT_TRUE(fs::exists(dir / "in" / "out" / "r.json"));
    EXPECT_TRUE(fs::exists(dir / "in" / "p.db"));
    ProgramRun map = run({"map", "--level", "1", "--at", "15", "--out", "out/m.png"}, dir / "in");
    EXPECT_EQ(map.exit, 0) << map.err;
    EXPECT_THAT(map.out, HasSubstr("out/m.png: level 1 at 15 s, "));
    EXPECT_TRUE(fs::exists(dir / "in" / "out" / "m.png"));
}

}  // namespace
}  // namespace sk

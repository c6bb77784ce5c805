// The program attacked from outside: a disk that fills under it, a second copy on the same
// store, a store that is damaged or holds values the game cannot use, bytes that are not
// UTF-8 for the report, a report that cannot be written, and arguments that would wrap or
// mean nothing. The program is run as the player runs it, from its executable, except where
// the disk must fail under it without a small disk to fill: then it runs in this process
// over the store's failing file layer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/autopilot/autoplay.h"
#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/prefs_faults.h"
#include "tests/platform/prefs/prefs_test_files.h"
#include "tests/support/program_run.h"
#include "tests/support/small_disk.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Ran {
    int exit = -1;
    std::string out, err;
};

// Runs the program with these arguments, as the player runs it.
Ran runProgram(const fs::path& /*scratch*/, const std::vector<std::string>& args) {
    test_support::ProgramRun ran = test_support::runProgram(SKIRMISH_PROGRAM, args);
    return {ran.exit, ran.out, ran.err};
}

// A run of `skirmish autoplay` inside this process, for a store on the failing file layer.
Ran autoplayHere(const fs::path& prefs, const std::string& fileLayer, const fs::path& report) {
    app::AutoplayOptions options;
    options.prefsPath = prefs;
    options.prefsFileLayer = fileLayer;
    options.contentRoot = SKIRMISH_CONTENT_DIR;
    options.reportPath = report.string();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Ran ran;
    ran.exit = app::runAutoplay(options, out, err);
    for (auto [file, text] : {std::pair{out, &ran.out}, std::pair{err, &ran.err}}) {
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;) *text += static_cast<char>(c);
        std::fclose(file);
    }
    return ran;
}

// Read as the next start of the game would, and closed as it closes: a reader that left the
// store's log and shared-memory files behind would leave the next run room it had not had.
std::int32_t cashOnDisk(const fs::path& prefs) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    std::int32_t cash = -1;
    if (sqlite3_open(prefs.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'Cash'", -1, &stmt, nullptr) == SQLITE_OK)
        cash = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    else
        ADD_FAILURE() << "cannot read " << prefs << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return cash;
}

nlohmann::json reportAt(const fs::path& path) {
    nlohmann::json report = nlohmann::json::parse(readBytes(path), nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << path << " is not JSON";
    return report;
}

bool reportLogHas(const nlohmann::json& report, const std::string& text) {
    for (const auto& line : report.value("log", nlohmann::json::array()))
        if (line.value("text", "").find(text) != std::string::npos) return true;
    return false;
}

class ProgramAttackTest : public ::testing::Test {
protected:
    ProgramAttackTest() { setenv("SKIRMISH_CONTENT", SKIRMISH_CONTENT_DIR, 1); }

    Ran autoplay(const fs::path& prefs, const fs::path& report = {}) {
        std::vector<std::string> args{"autoplay", "--level", "1", "--prefs", prefs.string()};
        if (!report.empty()) args.insert(args.end(), {"--report", report.string()});
        return runProgram(dir.path(), args);
    }

    prefs_tests::ScratchDir dir;
};

// ---- A disk that fills ------------------------------------------------------------------------

// A win on a disk with 40 KB left (too little for the store's log of the commit) used to
// print "ok", exit 0 and report the new cash while the file kept the old. Now the player
// hears of it on stderr the moment it fails, the run ends with exit 3, and the store keeps
// what it held; once the disk has room, play is saved again.
TEST_F(ProgramAttackTest, AFullDiskIsExitThreeWithTheProblemOnStderrAtOnce) {
    test_support::SmallDisk disk(dir / "disk", 1024 * 1024);
    const fs::path prefs = (disk.mounted() ? disk.path() : dir.path()) / "prefs.db";
    const fs::path report = dir / "report.json";
    FaultyFileLayer layer("skirmish-program-full");
    const std::string fileLayer = disk.mounted() ? "" : layer.name();

    ASSERT_EQ(autoplayHere(prefs, fileLayer, report).exit, 0);
    ASSERT_EQ(cashOnDisk(prefs), 100);

    if (disk.mounted()) disk.fill(40 * 1024);
    else layer.failAt(FileOp::Write, 1, FileFault::DiskFull, -1);
    Ran full = autoplayHere(prefs, fileLayer, report);
    EXPECT_EQ(full.exit, 3) << full.err;
    const std::string notSaved = "prefs store " + prefs.string() + ": progress is not being saved: the disk is full";
    EXPECT_THAT(full.err, AllOf(HasSubstr(notSaved), HasSubstr("free some space on it"),
                                HasSubstr("skirmish autoplay: progress could not be saved to " + prefs.string())));
    EXPECT_LT(full.err.find(notSaved), full.err.find("progress could not be saved"));  // as it happened
    EXPECT_THAT(full.out, AllOf(HasSubstr("level 1: won"), HasSubstr("FAILED: 1 of 1 levels won")));
    nlohmann::json r = reportAt(report);
    EXPECT_EQ(r["ok"], false);
    EXPECT_EQ(r["prefs"]["Cash"], 200);  // what the game holds
    EXPECT_THAT(r.value("problem", ""), HasSubstr("progress could not be saved"));
    EXPECT_TRUE(reportLogHas(r, notSaved));

    if (disk.mounted()) fs::remove(disk.path() / "filler");
    else layer.heal();
    EXPECT_EQ(cashOnDisk(prefs), 100);  // the file as it was
    Ran roomAgain = autoplayHere(prefs, fileLayer, report);
    EXPECT_EQ(roomAgain.exit, 0) << roomAgain.err;
    EXPECT_EQ(cashOnDisk(prefs), 200);
}

// ---- Two copies on one store ------------------------------------------------------------------

TEST_F(ProgramAttackTest, ASecondCopyOnAStoreInUseIsRefusedBeforeItPlays) {
    const fs::path prefs = dir / "prefs.db";
    writeBytes(dir / "empty.txt", "boot\n");
    {
        Log log;
        auto backend = openSqlitePrefs(prefs, log);
        ASSERT_TRUE(backend.ok()) << backend.error();
        PrefsStore held(std::move(*backend), log);
        held.setInt("Cash", 500);
        held.save();

        const std::string inUse = "the prefs store " + prefs.string() + " is in use by another running copy of the game "
                                  "(process " + std::to_string(getpid()) + ")";
        Ran second = autoplay(prefs);
        EXPECT_EQ(second.exit, 2);
        EXPECT_THAT(second.err, HasSubstr("skirmish autoplay: " + inUse));
        EXPECT_THAT(second.out, Not(HasSubstr("level 1")));
        Ran scenario = runProgram(dir.path(), {"run", (dir / "empty.txt").string(), "--prefs", prefs.string()});
        EXPECT_EQ(scenario.exit, 2);
        EXPECT_THAT(scenario.err, HasSubstr(inUse));
        Ran window = runProgram(dir.path(), {"play", "--prefs", prefs.string(), "--quit-after", "1"});
        EXPECT_EQ(window.exit, 2);  // before a window opens
        EXPECT_THAT(window.err, HasSubstr("skirmish play: " + inUse));
        EXPECT_EQ(held.getInt("Cash"), 500);
    }

    // Copies started together: each one either plays and saves, or is refused; the store ends
    // with the earnings of every copy that played, none lost to another's last write.
    std::vector<pid_t> copies;
    for (int i = 0; i < 4; ++i) {
        pid_t pid = fork();
        if (pid == 0) {
            Ran ran = autoplay(prefs);
            _exit(ran.exit);
        }
        copies.push_back(pid);
    }
    int played = 0;
    for (pid_t pid : copies) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        int exit = WEXITSTATUS(status);
        EXPECT_TRUE(exit == 0 || exit == 2) << "exit " << exit;
        played += exit == 0;
    }
    EXPECT_GE(played, 1);
    EXPECT_EQ(cashOnDisk(prefs), 500 + 100 * played);
}

// ---- What the store finds when it opens ---------------------------------------------------------

// A damaged file and a value the game cannot use: said on stderr and in the report's log
// (they used to reach neither), and the value is kept when the run's first write replaces it.
TEST_F(ProgramAttackTest, WhatTheStoreFindsAtOpenIsOnStderrAndInTheReport) {
    const fs::path damaged = dir / "damaged.db";
    writeBytes(damaged, std::string(5000, 'x'));
    Ran moved = autoplay(damaged, dir / "moved.json");
    EXPECT_EQ(moved.exit, 0) << moved.err;
    EXPECT_THAT(moved.err, HasSubstr("skirmish: error: prefs store " + damaged.string() + " is not a valid store"));
    EXPECT_THAT(moved.err, HasSubstr("moved it aside"));
    EXPECT_TRUE(reportLogHas(reportAt(dir / "moved.json"), "moved it aside"));

    const fs::path odd = dir / "odd.db";
    ASSERT_EQ(autoplay(odd).exit, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(odd.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'abc' WHERE key = 'Cash'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    Ran unusable = autoplay(odd, dir / "odd.json");
    EXPECT_EQ(unusable.exit, 0) << unusable.err;
    EXPECT_THAT(unusable.err, HasSubstr("key 'Cash' holds text of 3 bytes, not a 32-bit integer"));
    EXPECT_THAT(unusable.err, HasSubstr("kept the earlier row of 'Cash' in the table prefs_kept"));
    nlohmann::json r = reportAt(dir / "odd.json");
    EXPECT_TRUE(reportLogHas(r, "key 'Cash' holds text"));
    EXPECT_EQ(r["prefs"]["Cash"], 100);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(odd.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* kept = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs_kept WHERE key = 'Cash'", -1, &kept, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(kept), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(kept, 0)), "abc");
    sqlite3_finalize(kept);
    sqlite3_close(db);
}

// ---- Bytes that are not UTF-8 -------------------------------------------------------------------

// The report used to abort the program (exit 134, an empty file) on the first such byte.
TEST_F(ProgramAttackTest, BytesThatAreNotUtf8ReachTheReportReplacedAndNothingAborts) {
    const fs::path prefs = dir / "prefs.db";
    ASSERT_EQ(autoplay(prefs).exit, 0);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(prefs.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "INSERT INTO prefs VALUES ('Motto', 'text', x'ff41fe'), (x'ff6b6579', 'text', 'x')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    writeBytes(dir / "hostile.txt", "pref-text Level_No \xff\xfe\nboot\nexpect scene \xff\n");
    const fs::path report = dir / "report.json";
    Ran ran = runProgram(dir.path(), {"run", (dir / "hostile.txt").string(), "--prefs", prefs.string(), "--report",
                                      report.string()});
    EXPECT_EQ(ran.exit, 1) << ran.err;  // the expectation fails; the program does not
    nlohmann::json r = reportAt(report);
    const std::string replaced = "\xef\xbf\xbd";
    EXPECT_EQ(r["failures"][0]["expected"], "scene " + replaced);
    EXPECT_EQ(r["prefs"]["Level_No"], replaced + replaced);
    EXPECT_EQ(r["prefs"]["Motto"], replaced + "A" + replaced);
    EXPECT_TRUE(r["prefs"].contains(replaced + "key"));
}

// ---- A report that cannot be written ------------------------------------------------------------

struct BadReport {
    const char* name;
    std::function<fs::path(const fs::path& dir)> path;
    bool playsFirst;  // only writing the bytes shows the fault
    const char* reason;
};
void PrintTo(const BadReport& c, std::ostream* os) { *os << c.name; }

class BadReportTest : public ProgramAttackTest, public ::testing::WithParamInterface<BadReport> {};

TEST_P(BadReportTest, IsAnErrorAndStopsTheProgramBeforeItPlaysWhereItCan) {
    const BadReport& c = GetParam();
    const fs::path report = c.path(dir.path());
    writeBytes(dir / "menu.txt", "boot\nwait 1\n");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"autoplay", "--level", "1", "--report", report.string()},
          std::vector<std::string>{"run", (dir / "menu.txt").string(), "--report", report.string()}}) {
        SCOPED_TRACE(command[0]);
        Ran ran = runProgram(dir.path(), command);
        EXPECT_EQ(ran.exit, 2);
        EXPECT_THAT(ran.err, HasSubstr("skirmish " + command[0] + ": cannot write the report to " + report.string() +
                                       ": " + c.reason));
        if (command[0] == "autoplay") {
            EXPECT_EQ(ran.out.find("level 1") != std::string::npos, c.playsFirst) << ran.out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Program, BadReportTest,
    ::testing::Values(BadReport{"MissingFolder", [](const fs::path& d) { return d / "missing" / "r.json"; }, false,
                                "No such file or directory"},
                      BadReport{"AFolder", [](const fs::path& d) { return d; }, false, "it is a folder"},
                      BadReport{"DeviceThatIsFull", [](const fs::path&) { return fs::path("/dev/full"); }, true,
                                "No space left on device"}),
    [](const ::testing::TestParamInfo<BadReport>& info) { return std::string(info.param.name); });

// ---- Arguments ---------------------------------------------------------------------------------

struct BadArguments {
    std::vector<std::string> args;
    const char* message;
};

TEST_F(ProgramAttackTest, ArgumentsThatWouldWrapOrMeanNothingAreRefused) {
    writeBytes(dir / "s.txt", "boot\n");
    const std::string scenario = (dir / "s.txt").string(), picture = (dir / "m.png").string();
    const BadArguments cases[] = {
        {{"autoplay", "--seed", "-1"}, "skirmish autoplay: --seed must be a whole number from 0 to 18446744073709551615, not '-1'"},
        {{"autoplay", "--seed", "18446744073709551616"}, "not '18446744073709551616'"},
        {{"map", "--level", "1", "--seed", "1e3", "--out", picture}, "skirmish map: --seed must be a whole number"},
        {{"run", scenario, "--seed", "9223372036854775808"},
         "skirmish run: --seed must be a whole number from 0 to 9223372036854775807"},
        {{"map", "--level", "1", "--at", "nan", "--out", picture}, "skirmish map: --at must be a number of seconds, 0 or more, not 'nan'"},
        {{"map", "--level", "1", "--at", "inf", "--out", picture}, "not 'inf'"},
        {{"play", "--quit-after", "nan"}, "skirmish play: --quit-after must be a number of seconds"},
        {{"autoplay", "--prefs", ""}, "skirmish autoplay: --prefs needs a file name (leave it out for a fresh store in memory)"},
        {{"run", scenario, "--prefs", ""}, "skirmish run: --prefs needs a file name"},
        {{"play", "--prefs", ""}, "skirmish play: --prefs needs a file name (leave it out for the player's store)"},
        {{"autoplay", "--report", ""}, "skirmish autoplay: --report needs a file name"},
        {{"map", "--level", "1", "--out", ""}, "skirmish map: --out needs a file name"},
    };
    for (const BadArguments& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Ran ran = runProgram(dir.path(), c.args);
        EXPECT_EQ(ran.exit, 2);
        EXPECT_THAT(ran.err, HasSubstr(c.message));
    }
    Ran widest = runProgram(dir.path(), {"autoplay", "--level", "1", "--seed", "18446744073709551615"});
    EXPECT_EQ(widest.exit, 0) << widest.err;
}

}  // namespace
}  // namespace sk

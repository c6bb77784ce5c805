// The prefs store on a real SQLite file: restarts, kills, damaged files, unusable paths.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/prefs_faults.h"
#include "tests/platform/prefs/child_process.h"
#include "tests/support/small_disk.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, PrefValue, std::less<>>;

// Reads in binary mode so the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so callers that need content must check for that.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The length is passed to write(), so NUL bytes inside the content are written too. Opening with
// trunc drops whatever the file held before.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Appends to the file name itself: prefs.db with "-wal" gives prefs.db-wal, where operator/ would
// give prefs.db/-wal. An empty suffix returns the path unchanged, so a loop over suffixes can
// include the main file.
fs::path sibling(const fs::path& path, const char* suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// Runs SQL on a file behind the store's back, as another program would.
class RawDb {
public:
    // sqlite3_open creates a missing file, which sqliteFileBytes relies on to build a database
    // from nothing.
    explicit RawDb(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDb() { sqlite3_close(db_); }
    // The object owns the handle; a copy would close it a second time.
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // ASSERT_EQ returns only from this function. A failed statement marks the test as failed, but
    // the caller carries on with its next line.
    void exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // Returns the first column of the first row as text. "(no row)" covers an empty result as well
    // as a statement that fails to prepare or step, and "(null)" stands for an SQL NULL, so a
    // failed query shows up in the comparison.
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        std::string out = "(no row)";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = value ? value : "(null)";
        }
        // The text was copied into out first, because the column pointer dies with the statement.
        // Finalizing a null statement after a failed prepare does nothing.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

// Gives each test a directory of its own, and a log whose lines are captured in sink. Lines pile
// up over all opens of a test, so a test that counts the lines of one phase clears the sink before
// it.
class PrefsSqliteTest : public testing::Test {
protected:
    PrefsSqliteTest() {
        // mkdtemp overwrites the X characters in place with a unique name, so it needs a writable
        // buffer and not a literal.
        std::string pattern = (fs::path(testing::TempDir()) / "skirmish-prefs-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        path = dir / "prefs.db";
        log.addSink(sink);
    }
    ~PrefsSqliteTest() override {
        std::error_code ec;
        // Some tests take the write permission from a directory, and entries in such a directory
        // cannot be deleted. Subdirectories get their owner rights back before remove_all runs.
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
            if (entry.is_directory(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Records a failure and returns null when the store cannot be opened, so callers check for
    // null before they use the result. Tests that expect a refusal call openSqlitePrefs
    // themselves, since this would count it as a failure.
    std::unique_ptr<PrefsStore> open(const fs::path& at) {
        auto backend = openSqlitePrefs(at, log);
        if (!backend) {
            ADD_FAILURE() << backend.error();
            return nullptr;
        }
        return std::make_unique<PrefsStore>(std::move(*backend), log);
    }
    std::unique_ptr<PrefsStore> open() { return open(path); }

    // Texts of the warning and error lines, so a failure shows them.
    std::vector<std::string> complaints() const {
        std::vector<std::string> out;
        for (const auto* line : linesAtLeast(LogLevel::Warning)) out.push_back(line->text);
        return out;
    }

    // Relies on LogLevel values rising with severity. The result points into the sink's lines and
    // does not copy them, so use it before more is logged or the sink is cleared.
    std::vector<const LogLine*> linesAtLeast(LogLevel level) const {
        std::vector<const LogLine*> out;
        for (const auto& line : sink->lines())
            if (line.level >= level) out.push_back(&line);
        return out;
    }

    // Finds stores that were moved aside. Their -wal and -shm companions are skipped, so a store
    // moved together with its WAL counts as one. Sorting is needed because a directory is listed
    // in no fixed order.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
                out.push_back(entry.path());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir;
    fs::path path;
    Log log;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
};

// ---- Values across restarts ------------------------------------------------------------------

TEST_F(PrefsSqliteTest, ValuesSurviveARestart) {
    // Neither data nor skirmish exists yet, so opening has to create the parent directories as
    // well.
    const fs::path nested = dir / "data" / "skirmish" / "prefs.db";
    // The explicit length keeps the NUL and the "b"; built from the pointer alone, the string
    // would end after "a".
    const std::string withNul("a\0b", 3);
    const std::string longText(100000, 'x');
    const std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    {
        auto store = open(nested);
        ASSERT_NE(store, nullptr);
        // These three are committed first, so that the deletion and the two changes of kind below
        // act on rows already in the file and not only on pending values.
        store->setInt("gone", 3);
        store->setInt("flip", 1);
        store->setString("flop", "text");
        store->commitFrame();

        store->deleteKey("gone");
        store->setString("flip", "now text");
        store->setInt("flop", 7);
        store->setInt("coins", 250);
        store->setInt("lowest", lowest);
        store->setInt("highest", highest);
        store->setInt("zero", 0);
        store->setString("name", "Sergeant");
        store->setString("empty", "");
        store->setString("utf8", "Gefreiter \xc3\xbc \xe2\x9c\x93");
        store->setString("nul", withNul);
        store->setString("long", longText);
        // Here the key is made of digits; it must come back as the text key "123".
        store->setString("123", "digits stay text");
        store->save();
    }
    auto store = open(nested);
    ASSERT_NE(store, nullptr);
    // A copy, so the long value can be checked and erased before the rest is compared as a whole.
    Values entries = store->entries();
    EXPECT_TRUE(entries["long"] == PrefValue(longText));  // not EXPECT_EQ: a failure would print it all
    entries.erase("long");
    EXPECT_EQ(entries, (Values{{"123", std::string("digits stay text")},
                                        {"coins", 250},
                                        {"empty", std::string()},
                                        {"flip", std::string("now text")},
                                        {"flop", 7},
                                        {"highest", highest},
                                        {"lowest", lowest},
                                        {"name", std::string("Sergeant")},
                                        {"nul", withNul},
                                        {"utf8", std::string("Gefreiter \xc3\xbc \xe2\x9c\x93")},
                                        {"zero", 0}}));
    // "flip" holds text now. Reading it as an integer gives the caller's default and does not try
    // to convert the text.
    EXPECT_EQ(store->getInt("flip", -1), -1);
    EXPECT_EQ(store->getString("missing", "fallback"), "fallback");
    EXPECT_THAT(complaints(), testing::IsEmpty());
    EXPECT_EQ(store->backend().describe(), nested.string());
    // The journal mode is recorded in the database file, so a second connection reports what the
    // store chose.
    EXPECT_EQ(RawDb(nested).text("PRAGMA journal_mode"), "wal");
}

// A failure of the file under the store: another program holds the write lock.
TEST_F(PrefsSqliteTest, AFailedCommitLeavesTheDiskAsItWasAndIsRetried) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("a", 1);
    store->save();
    {
        RawDb blocker(path);
        // BEGIN IMMEDIATE takes the write lock at once without changing a row. The store's commit
        // cannot get the lock, while reading stays possible.
        blocker.exec("BEGIN IMMEDIATE");
        store->setInt("a", 2);
        store->setString("b", "x");
        store->commitFrame();

        auto errors = linesAtLeast(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0]->text.find(path.string()), std::string::npos) << errors[0]->text;
        EXPECT_NE(errors[0]->text.find("locked"), std::string::npos) << errors[0]->text;
        // The failed commit does not roll back memory: the game goes on reading 2, and the change
        // stays pending.
        EXPECT_EQ(store->getInt("a"), 2);
        EXPECT_TRUE(store->hasPendingWrites());
        // Neither the new value of "a" nor the new key "b" reached the file, so the failed frame
        // left no part of itself behind.
        EXPECT_EQ(blocker.text("SELECT group_concat(key || '=' || value) FROM prefs"), "a=1");
        blocker.exec("ROLLBACK");
    }
    // No value is set again here. The changes from the failed commit are still queued, and this
    // call alone must write them.
    store->commitFrame();
    EXPECT_FALSE(store->hasPendingWrites());
    store.reset();
    auto reopened = open();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->entries(), (Values{{"a", 2}, {"b", std::string("x")}}));
    // Still the one error from the blocked commit: the retry, the close and the reopening added
    // none.
    EXPECT_EQ(linesAtLeast(LogLevel::Error).size(), 1u);
}

// ---- Killed processes ------------------------------------------------------------------------

using prefs_tests::Child;
using prefs_tests::report;

// Keeps the child's store alive: leaving its scope would commit what is pending.
[[noreturn]] void waitForTheKill() {
    // pause() returns once a signal handler has run, hence the loop.
    for (;;) pause();
}

// For use inside a child process. If the store cannot be opened the child ends before it reports
// anything, and _exit leaves without running destructors or exit handlers.
std::unique_ptr<PrefsStore> openInChild(const fs::path& path, Log& log) {
    auto backend = openSqlitePrefs(path, log);
    if (!backend) _exit(2);
    return std::make_unique<PrefsStore>(std::move(*backend), log);
}

TEST_F(PrefsSqliteTest, EverySavedValueSurvivesAKillRightAfterSave) {
    constexpr std::int32_t kSaved = 200;
    {
        Child child([&](int fd) {
            Log childLog;
            auto store = openInChild(path, childLog);
            // Written by commitFrame alone, so the parent checks values from a plain frame commit
            // as well as those from save().
            store->setInt("frame", 1);
            store->commitFrame();
            for (std::int32_t i = 0; i < kSaved; ++i) store->setString("saved-" + std::to_string(i), std::to_string(i));
            store->save();
            store->setInt("after-save", 1);  // pending, never committed
            report(fd, kSaved);
            waitForTheKill();
        });
        std::int32_t marker = 0;
        // The child reports only after save() has returned. Once the marker is read, the kill can
        // no longer land before the save is complete.
        ASSERT_TRUE(child.read(marker));
        ASSERT_EQ(marker, kSaved);
        ASSERT_TRUE(child.kill());
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("frame"), 1);
    for (std::int32_t i = 0; i < kSaved; ++i)
        EXPECT_EQ(store->getString("saved-" + std::to_string(i), "lost"), std::to_string(i)) << i;
    // An orderly close would have committed this key. Its absence shows that the child really was
    // cut off and that the values above owe nothing to a clean shutdown.
    EXPECT_FALSE(store->hasKey("after-save"));
    EXPECT_THAT(complaints(), testing::IsEmpty());
}

// Every frame rewrites all slots with its number. The kill lands at a different moment of
// the child's run each round, often inside a commit; the file must hold one whole frame, and
// at least the last one the child saw committed.
TEST_F(PrefsSqliteTest, AKillMidRunNeverLeavesHalfAFrame) {
    constexpr int kSlots = 40;
    for (int pauseMicros : {0, 50, 150, 300, 600, 1000, 1700, 2500, 4000, 6000}) {
        SCOPED_TRACE("kill " + std::to_string(pauseMicros) + " us into the run");
        std::int32_t lastSeen = 0;
        {
            Child child([&](int fd) {
                Log childLog;
                auto store = openInChild(path, childLog);
                // The loop has no end of its own; only the kill stops it. A frame is reported
                // after its commit, so a number the parent has read is already in the file.
                for (std::int32_t frame = 1;; ++frame) {
                    for (int slot = 0; slot < kSlots; ++slot) store->setInt("slot-" + std::to_string(slot), frame);
                    store->setString("tag", "frame " + std::to_string(frame));
                    store->commitFrame();
                    report(fd, frame);
                }
            });
            ASSERT_TRUE(child.read(lastSeen));
            std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
            ASSERT_TRUE(child.kill());
        }
        auto store = open();
        ASSERT_NE(store, nullptr);
        std::int32_t frame = store->getInt("slot-0", -1);
        // The child runs on during the pause, so the file may be ahead of the number read: with
        // lastSeen at 1, a file holding frame 9 is correct. A missing slot reads as -1 and fails
        // here, as frames start at 1.
        EXPECT_GE(frame, lastSeen);
        std::vector<std::int32_t> slots;
        for (int slot = 0; slot < kSlots; ++slot) slots.push_back(store->getInt("slot-" + std::to_string(slot), -1));
        // All 40 slots and the tag must carry the number found in slot-0. Two different numbers
        // would mean that a commit was applied in part.
        EXPECT_THAT(slots, testing::Each(frame));
        EXPECT_EQ(store->getString("tag"), "frame " + std::to_string(frame));
        store.reset();
        // The store is closed first, then its files go, so each round starts from nothing.
        // Otherwise a frame number left by an earlier round could satisfy the checks. Removing a
        // file that is not there is no error.
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(sibling(path, suffix));
    }
    EXPECT_THAT(complaints(), testing::IsEmpty());
}

// ---- A second copy of the game --------------------------------------------------------------

// One copy of the game holds the store; a second one is refused, in this process or another,
// with the holder named, until the holder closes it or dies.
TEST_F(PrefsSqliteTest, ASecondCopyIsRefusedUntilTheHolderCloses) {
    // Calls openSqlitePrefs directly, since open() would record the expected refusal as a failure.
    // If the second open succeeds, the empty string returned makes the callers' matchers fail too.
    auto refusal = [&] {
        auto second = openSqlitePrefs(path, log);
        EXPECT_FALSE(second.ok());
        return second.ok() ? std::string() : second.error();
    };
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        store->setInt("Cash", 100);
        store->commitFrame();
        EXPECT_THAT(refusal(), testing::AllOf(testing::HasSubstr(path.string()),
                                                      testing::HasSubstr("in use by another running copy of the game"),
                                                      testing::HasSubstr("(process " + std::to_string(getpid()) + ")")));
        // The refused attempt has not disturbed the store that is already open.
        EXPECT_EQ(store->getInt("Cash"), 100);
    }
    {
        Child holder([&](int fd) {
            Log childLog;
            auto store = openInChild(path, childLog);
            // Sent once the store is open, so reading it tells the parent both which process to
            // look for in the message and that the store is held by now.
            report(fd, static_cast<std::int32_t>(getpid()));
            waitForTheKill();
        });
        std::int32_t pid = 0;
        ASSERT_TRUE(holder.read(pid));
        EXPECT_THAT(refusal(), testing::HasSubstr("(process " + std::to_string(pid) + ")"));
        ASSERT_TRUE(holder.kill());
    }
    // The killed child ran no cleanup, yet the store opens at once and still has the value
    // committed in the first block. The refusals came back as return values and logged no warning.
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("Cash"), 100);
    EXPECT_THAT(complaints(), testing::IsEmpty());
}

// ---- Killed while the store is first made --------------------------------------------------

// The kill lands at a different moment of the first opening each round, the first few
// milliseconds in which the store is made. Afterwards there is no store, or a valid empty
// one: never a file the next start must move aside as damaged, and nothing half-made left.
TEST_F(PrefsSqliteTest, AKillWhileTheStoreIsMadeLeavesNoStoreOrAValidOne) {
    int made = 0, none = 0;
    for (int round = 0; round < 150; ++round) {
        // The delays run from 0 to 149 * 60 = 8940 microseconds in steps of 60.
        const int pauseMicros = round * 60;
        SCOPED_TRACE("kill " + std::to_string(pauseMicros) + " us into the first opening");
        {
            Child child([&](int fd) {
                Log childLog;
                auto store = openInChild(path, childLog);
                report(fd, 1);
                waitForTheKill();
            });
            // The child's report is deliberately not awaited: waiting for it would put each kill
            // after the store was finished, and the moments in between would go untested.
            std::this_thread::sleep_for(std::chrono::microseconds(pauseMicros));
            ASSERT_TRUE(child.kill());
        }
        (fs::exists(path) ? made : none) += 1;
        sink->clear();
        // Opens over whatever the kill left. This must work without a complaint, whether it finds
        // a finished store or has to make one.
        auto store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->entries().empty());
        EXPECT_THAT(complaints(), testing::IsEmpty());
        ASSERT_THAT(asideFiles(), testing::IsEmpty());
        EXPECT_FALSE(fs::exists(sibling(path, ".new")));
        store.reset();
        // Empties the directory so that the next round is a first opening again.
        for (const auto& entry : fs::directory_iterator(dir)) fs::remove(entry.path());
    }
    // How the rounds split depends on the speed of the machine, so the counts are printed and not
    // asserted.
    std::printf("kills while the store was made: %d left a store, %d left none\n", made, none);
}

// ---- Values the game cannot use ------------------------------------------------------------

// Hand-edited or damaged rows: the game reads them as absent, and the first write of such a
// key keeps the old row in prefs_kept within the same commit, as it does for a row of text
// where the game writes a number. What the store wrote itself is its own to replace.
TEST_F(PrefsSqliteTest, ARowTheGameCannotUseIsKeptBeforeANewValueReplacesIt) {
    // Creates the store with its tables and closes it at once, so that the rows below can be
    // inserted from outside.
    ASSERT_NE(open(), nullptr);
    {
        RawDb raw(path);
        // The first four rows do not fit their kind: 5000000000 is above the int32 limit of
        // 2147483647, and the others are a real number, a text and a blob. 'UP' and 'Name' are
        // sound text rows.
        raw.exec("INSERT INTO prefs VALUES ('Cash', 'int', 5000000000), ('Level_No', 'int', 2.5),"
                 " ('Weapon_No', 'int', 'four'), ('Blob', 'int', x'00ff'), ('UP', 'text', '2000'),"
                 " ('Name', 'text', 'Sergeant')");
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    // '2000' looks like a number but was stored as text, and stays text.
    EXPECT_EQ(store->entries(), (Values{{"Name", std::string("Sergeant")}, {"UP", std::string("2000")}}));
    EXPECT_THAT(complaints(),
                testing::UnorderedElementsAre(testing::HasSubstr("key 'Cash' holds the integer 5000000000, out of range"),
                                              testing::HasSubstr("key 'Level_No' holds the real number 2.5"),
                                              testing::HasSubstr("key 'Weapon_No' holds text of 4 bytes"),
                                              testing::HasSubstr("key 'Blob' holds a blob of 2 bytes")));
    sink->clear();

    // Cash and Weapon_No replace unusable rows and UP changes from text to a number, so these
    // three old rows are kept. Name goes from text to text and is simply replaced.
    store->setInt("Cash", 200);
    store->setInt("UP", 2000);
    store->setInt("Weapon_No", 1);
    store->setString("Name", "Corporal");
    store->commitFrame();
    // Both keys now hold rows that the store wrote itself. Nothing is kept this time, although UP
    // changes its kind again, so the two commits together give three messages.
    store->setInt("Cash", 300);  // the store's own row now
    store->setString("UP", "back to text");
    store->commitFrame();
    EXPECT_THAT(complaints(), testing::UnorderedElementsAre(testing::HasSubstr("earlier row of 'Cash'"),
                                                            testing::HasSubstr("earlier row of 'UP'"),
                                                            testing::HasSubstr("earlier row of 'Weapon_No'")));
    store.reset();

    RawDb raw(path);
    // typeof and quote show that a kept value has its original storage type: the integer is still
    // an integer and not its text. The inner query sorts because group_concat by itself promises
    // no order.
    EXPECT_EQ(raw.text("SELECT group_concat(key || ':' || kind || ':' || typeof(value) || ':' || quote(value), ' ')"
                       " FROM (SELECT * FROM prefs_kept ORDER BY key)"),
              "Cash:int:integer:5000000000 UP:text:text:'2000' Weapon_No:int:text:'four'");
    EXPECT_EQ(raw.text("SELECT count(*) FROM prefs_kept WHERE kept_at GLOB '20[0-9][0-9]-*Z'"), "3");
    // Level_No and Blob were never written by the game, so their unusable rows are still in place,
    // unchanged.
    EXPECT_EQ(raw.text("SELECT group_concat(key || '=' || quote(value), ' ') FROM (SELECT * FROM prefs ORDER BY key)"),
              "Blob=X'00FF' Cash=300 Level_No=2.5 Name='Corporal' UP='back to text' Weapon_No=1");
}

// ---- Files that are not a store ------------------------------------------------------------

// A real store with enough values to span many pages, as bytes.
std::string storeBytes(const fs::path& scratch) {
    Log quiet;
    {
        auto backend = openSqlitePrefs(scratch, quiet);
        if (!backend) return {};
        // The store has to be closed before the file is read. In WAL mode, committed pages may sit
        // in the -wal file until the last connection closes, and the main file alone would be
        // incomplete.
        PrefsStore store(std::move(*backend), quiet);
        // 300 values of 200 bytes make at least 60000 bytes, so cutting the file at 20000 in
        // TruncatedStore really loses data.
        for (int i = 0; i < 300; ++i) store.setString("key-" + std::to_string(i), std::string(200, 'a' + i % 26));
        store.save();
    }
    return readBytes(scratch);
}

// The same store with one byte of its table's top page flipped.
std::string flippedStoreBytes(const fs::path& scratch) {
    // The scratch file itself stays intact and serves to look up the page; only the copy in memory
    // is changed.
    std::string bytes = storeBytes(scratch);
    RawDb db(scratch);
    // If the query fails, text() returns "(no row)" and stol throws, which ends the test instead
    // of flipping some other byte.
    long pageSize = std::stol(db.text("PRAGMA page_size"));
    long root = std::stol(db.text("SELECT rootpage FROM sqlite_master WHERE name = 'prefs'"));
    // Pages count from 1, so page n starts at (n - 1) * pageSize: root 2 with pages of 4096 bytes
    // gives offset 4096. A type of 0x05 becomes 0xfa, which is no valid page type. The file header
    // on page 1 is untouched, so the damage shows only when the table is read.
    bytes[static_cast<std::size_t>((root - 1) * pageSize)] ^= static_cast<char>(0xff);  // the page's type
    return bytes;
}

std::string sqliteFileBytes(const fs::path& scratch, const std::string& sql) {
    {
        RawDb db(scratch);
        db.exec(sql);
    }
    return readBytes(scratch);
}

// The standard fixes the output of mt19937 for a given seed, so each run tests the same bytes, and
// different seeds give different files.
std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(random() & 0xff);
    return out;
}

struct BadFile {
    const char* name;
    std::function<std::string(const fs::path& scratch)> bytes;
    std::string wal;  // bytes of a -wal file beside it, if any
};
// GoogleTest finds this by argument lookup and prints the case name; without it, a failure would
// dump the raw bytes of the struct.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }

class PrefsBadFileTest : public PrefsSqliteTest, public testing::WithParamInterface<BadFile> {};

TEST_P(PrefsBadFileTest, IsMovedAsideWholeAndAFreshStoreStarts) {
    const std::string original = GetParam().bytes(dir / "scratch.db");
    // Only the "Empty" case means to have no content. In any other case an empty string says that
    // making the file failed, and the test would check the wrong thing.
    if (std::string_view(GetParam().name) != "Empty") {
        ASSERT_FALSE(original.empty()) << "making the file failed";
    }
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(sibling(dir / "scratch.db", suffix));
    writeBytes(path, original);
    if (!GetParam().wal.empty()) writeBytes(sibling(path, "-wal"), GetParam().wal);

    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(store->entries().empty());
        // Not committed explicitly; closing the store at the end of the scope writes it, and the
        // second opening below looks for it.
        store->setInt("after", 1);
    }
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), original);
    if (!GetParam().wal.empty()) {
        // SQLite finds a WAL by its name. The old one must move along under the new name, both to
        // stay with its database and to keep away from the fresh store.
        EXPECT_EQ(readBytes(sibling(aside[0], "-wal")), GetParam().wal);
    }
    // Asks from Warning upwards although an Error is expected, so an additional warning would also
    // break the count.
    auto errors = linesAtLeast(LogLevel::Warning);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->level, LogLevel::Error);
    // The space matters: the name of the moved file starts with the same path, so without the
    // space that name alone would satisfy the search.
    EXPECT_NE(errors[0]->text.find(path.string() + " "), std::string::npos) << errors[0]->text;
    EXPECT_NE(errors[0]->text.find(aside[0].string()), std::string::npos) << errors[0]->text;

    sink->clear();
    // The replacement must be accepted as a normal store. A second move would show as another
    // aside file and as a message.
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->entries(), (Values{{"after", 1}}));
    EXPECT_THAT(complaints(), testing::IsEmpty());
    EXPECT_EQ(asideFiles().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsBadFileTest,
    testing::Values(
        BadFile{"GarbageBytes", [](const fs::path&) { return noise(5000, 1); }, {}},
        BadFile{"GarbageWithAWal", [](const fs::path&) { return noise(4096, 2); }, noise(3000, 3)},
        BadFile{"ShortJunk", [](const fs::path&) { return std::string("not a database\n"); }, {}},
        BadFile{"Empty", [](const fs::path&) { return std::string(); }, {}},
        BadFile{"OneByte", [](const fs::path&) { return std::string("x"); }, {}},
        BadFile{"ZeroFilled", [](const fs::path&) { return std::string(8192, '\0'); }, {}},
        BadFile{"TruncatedStore", [](const fs::path& s) { return storeBytes(s).substr(0, 20000); }, {}},
        BadFile{"FlippedByteInAPage", flippedStoreBytes, {}},
        BadFile{"AnotherSchema",
                [](const fs::path& s) {
                    // A sound SQLite database, but with a table that is not the store's. It is
                    // moved aside whole like a damaged file, so the other program's data is not
                    // lost.
                    return sqliteFileBytes(s, "CREATE TABLE scores(name TEXT, points INT);"
                                              "INSERT INTO scores VALUES ('ace', 900)");
                },
                {}},
        BadFile{"NewerSchemaOfOurs",
                [](const fs::path& s) {
                    return sqliteFileBytes(s, "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value);"
                                              "PRAGMA application_id=1936420978; PRAGMA user_version=2");
                },
                {}}),
    [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST_F(PrefsSqliteTest, MovingAsideNeverOverwritesAnEarlierCopy) {
    std::vector<std::string> originals;
    for (unsigned round = 0; round < 3; ++round) {
        originals.push_back(noise(2048, 10 + round));
        writeBytes(path, originals.back());
        // Moves the noise aside and leaves a fresh store, closed at once, which the next round
        // overwrites with new noise.
        ASSERT_NE(open(), nullptr);
    }
    auto aside = asideFiles();
    ASSERT_EQ(aside.size(), 3u);
    std::vector<std::string> kept;
    for (const auto& file : aside) kept.push_back(readBytes(file));
    // The files are sorted by name, which need not be the order in which they were made, so the
    // contents are compared in any order.
    EXPECT_TRUE(std::is_permutation(kept.begin(), kept.end(), originals.begin(), originals.end()));
    EXPECT_EQ(linesAtLeast(LogLevel::Error).size(), 3u);
}

// ---- Paths that cannot hold a store --------------------------------------------------------

struct Unopenable {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;  // returns the path to open
    bool needsNonRoot;
    std::string vfs;
};
void PrintTo(const Unopenable& target, std::ostream* out) { *out << target.name; }

class PrefsUnopenableTest : public PrefsSqliteTest, public testing::WithParamInterface<Unopenable> {};

TEST_P(PrefsUnopenableTest, IsAnErrorNamingThePath) {
    if (GetParam().needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
    const fs::path target = GetParam().prepare(dir);

    auto backend = openSqlitePrefsOnVfs(target, log, GetParam().vfs);
    ASSERT_FALSE(backend.ok());
    EXPECT_NE(backend.error().find(target.string()), std::string::npos) << backend.error();
    // A path that cannot be opened is not a damaged store, so nothing may be renamed.
    EXPECT_TRUE(asideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsUnopenableTest,
    testing::Values(
        Unopenable{"ParentIsAFile",
                   [](const fs::path& d) {
                       // A plain file stands where a directory is needed, so the parent of the
                       // store can neither exist nor be created.
                       writeBytes(d / "blocker", "just a file");
                       return d / "blocker" / "prefs.db";
                   },
                   false, {}},
        Unopenable{"PathIsADirectory",
                   [](const fs::path& d) {
                       fs::create_directories(d / "prefs.db" / "inside");
                       return d / "prefs.db";
                   },
                   false, {}},
        Unopenable{"DirectoryWithoutWritePermission",
                   [](const fs::path& d) {
                       fs::create_directory(d / "locked");
                       // The directory can still be listed and entered, but no file can be created
                       // in it.
                       fs::permissions(d / "locked", fs::perms::owner_read | fs::perms::owner_exec);
                       return d / "locked" / "prefs.db";
                   },
                   true, {}},
        Unopenable{"UnknownFileLayer", [](const fs::path& d) { return d / "prefs.db"; }, false, "no-such-vfs"}),
    [](const testing::TestParamInfo<Unopenable>& info) { return info.param.name; });

// ---- A disk that will not take the store -----------------------------------------------------

// The message says what is wrong with the disk and what the player can do, not "cannot read"
// a store that is there. A real small disk where the test may mount one (root), else the
// failing file layer or file permissions.
TEST_F(PrefsSqliteTest, AFullOrReadOnlyDiskAtOpenIsAnErrorSayingSo) {
    test_support::SmallDisk disk(dir / "disk", 256 * 1024);
    const fs::path onDisk = disk.path() / "prefs.db";
    auto openError = [&](const fs::path& at, const std::string& vfs) {
        auto backend = openSqlitePrefsOnVfs(at, log, vfs);
        EXPECT_FALSE(backend.ok());
        return backend.ok() ? std::string() : backend.error();
    };
    auto saysFull = testing::AllOf(testing::HasSubstr("the disk is full"), testing::HasSubstr("free some space"));
    auto saysReadOnly = testing::AllOf(testing::HasSubstr("cannot be written"), testing::HasSubstr("make"),
                                       testing::Not(testing::HasSubstr("cannot read")));

    if (disk.mounted()) {
        // Made while there is still room, so the failures that follow concern a store that exists.
        ASSERT_NE(open(onDisk), nullptr);  // a store made, played and closed
        disk.fill(0);
        EXPECT_THAT(openError(onDisk, {}), testing::AllOf(testing::HasSubstr(onDisk.string()), saysFull));
        // Frees the space again, so that the read-only mount is the only reason left for the next
        // failure.
        fs::remove(disk.path() / "filler");
        disk.makeReadOnly();
        EXPECT_THAT(openError(onDisk, {}),
                    testing::AllOf(testing::HasSubstr(onDisk.string()), testing::HasSubstr("mounted read-only"),
                                   testing::HasSubstr("keep the store on a writable one")));
    } else {
        FaultyFileLayer layer("skirmish-full-at-open");
        layer.failAt(FileOp::Write, 1, FileFault::DiskFull, -1);
        EXPECT_THAT(openError(path, layer.name()), testing::AllOf(testing::HasSubstr("cannot create the prefs store " +
                                                                                     path.string()),
                                                                  saysFull));
        // A creation that failed must leave neither a store nor its half-made .new file.
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(sibling(path, ".new")));
        ASSERT_NE(open(), nullptr);
        // Only the directory loses its write permission. SQLite has to create its -wal and -shm
        // files next to the database, so the store cannot be written even though its own file
        // could be.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THAT(openError(path, {}), testing::AllOf(testing::HasSubstr(path.string()), saysReadOnly));
    }
}

// ---- Where the store lives -----------------------------------------------------------------

struct Environment {
    const char* name;
    // nullopt leaves the variable unset, while an empty string sets it to nothing; the cases need
    // both.
    std::optional<std::string> prefs, dataHome, home;
    fs::path expected;
};
void PrintTo(const Environment& environment, std::ostream* out) { *out << environment.name; }

class DefaultPrefsPathTest : public testing::TestWithParam<Environment> {
protected:
    static constexpr const char* kNames[] = {"SKIRMISH_PREFS", "XDG_DATA_HOME", "HOME"};

    DefaultPrefsPathTest() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Copied into a string, because a later setenv may invalidate the pointer that getenv
            // returned. The order follows kNames, and the destructor pairs the two by index.
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~DefaultPrefsPathTest() override {
        for (std::size_t i = 0; i < saved_.size(); ++i) set(kNames[i], saved_[i]);
    }
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST_P(DefaultPrefsPathTest, FollowsTheEnvironment) {
    set("SKIRMISH_PREFS", GetParam().prefs);
    set("XDG_DATA_HOME", GetParam().dataHome);
    set("HOME", GetParam().home);
    // All three variables are set or unset before this call, so the environment of the machine
    // running the test cannot affect the result.
    EXPECT_EQ(defaultPrefsPath(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Prefs, DefaultPrefsPathTest,
    testing::Values(Environment{"ExplicitFileWins", "/games/p.db", "/data", "/home/a", "/games/p.db"},
                    Environment{"DataHome", std::nullopt, "/data", "/home/a", "/data/skirmish/prefs.db"},
                    Environment{"Home", std::nullopt, std::nullopt, "/home/a", "/home/a/.local/share/skirmish/prefs.db"},
                    Environment{"EmptyMeansUnset", "", "", "/home/a", "/home/a/.local/share/skirmish/prefs.db"},
                    Environment{"RelativeDataHomeIsIgnored", std::nullopt, "rel/data", "/home/a",
                                "/home/a/.local/share/skirmish/prefs.db"}),
    [](const testing::TestParamInfo<Environment>& info) { return info.param.name; });

} // namespace
} // namespace sk

// The prefs store on a disk that fails under it: a full disk or an I/O error during a
// commit is an error line, play goes on with the values in memory, the next commit that
// works writes them all, and what the disk held before is never damaged.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/prefs.h"
#include "platform/core/prefs_faults.h"
#include "tests/platform/prefs/prefs_test_files.h"

namespace sk {
namespace {

namespace fs = std::filesystem;
using prefs_tests::PrefValues;

constexpr std::int32_t kPrice = 300;

// The shop's two writes of a purchase, which must land together or not at all.
void buy(PrefsStore& store, int weapon) {
    store.setInt("Weapon_" + std::to_string(weapon), 1);
    store.setInt("Cash", store.getInt("Cash") - kPrice);
}

void reward(PrefsStore& store, std::int32_t cash) { store.setInt("Cash", store.getInt("Cash") + cash); }

class PrefsFaultTest : public ::testing::Test {
protected:
    PrefsFaultTest() { log.addSink(sink); }

    std::unique_ptr<PrefsStore> open(const fs::path& path, const std::string& vfs) {
        auto backend = openSqlitePrefsOnVfs(path, log, vfs);
        if (!backend) {
            ADD_FAILURE() << backend.error();
            return nullptr;
        }
        return std::make_unique<PrefsStore>(std::move(*backend), log);
    }
    std::unique_ptr<PrefsStore> openFaulty(const fs::path& path) { return open(path, layer.name()); }

    // A store on the failing layer that holds a saved starting point.
    std::unique_ptr<PrefsStore> openWithSavedStart(const fs::path& path) {
        auto store = openFaulty(path);
        if (!store) return nullptr;
        store->setInt("Cash", 1000);
        store->setInt("Weapon_1", 1);
        store->setString("Name", "Sergeant");
        store->save();
        EXPECT_EQ(committedValues(path), start);
        return store;
    }

    std::vector<std::string> linesAt(LogLevel level) const {
        std::vector<std::string> out;
        for (const auto& line : sink->lines())
            if (line.level == level) out.push_back(line.text);
        return out;
    }

    // The store reopened as the next start of the game would, on the plain file layer.
    PrefValues reopened(const fs::path& path) {
        sink->clear();
        auto store = open(path, {});
        EXPECT_THAT(linesAt(LogLevel::Error), ::testing::IsEmpty());
        EXPECT_THAT(linesAt(LogLevel::Warning), ::testing::IsEmpty());
        return store ? store->entries() : PrefValues{};
    }

    static PrefValues committedValues(const fs::path& path) { return prefs_tests::committedValues(path); }

    const PrefValues start{{"Cash", 1000}, {"Name", std::string("Sergeant")}, {"Weapon_1", 1}};
    prefs_tests::ScratchDir dir;
    Log log;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    FaultyFileLayer layer{"skirmish-faulty"};
};

// ---- A fault at every write and every sync of a purchase that is saved ----------------------

struct FaultCase {
    FileOp op;
    FileFault fault;
    const char* reason;  // what SQLite says, which the error line must carry
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << fileOpName(c.op) << " " << fileFaultName(c.fault); }

class PrefsFaultSweep : public PrefsFaultTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    // How many calls of the op a saved purchase makes, counted on a file of its own.
    int callsOfASavedPurchase() {
        auto store = openWithSavedStart(dir / "count.db");
        if (!store) return 0;
        int before = layer.calls(GetParam().op);
        buy(*store, 3);
        store->save();
        return layer.calls(GetParam().op) - before;
    }
};

TEST_P(PrefsFaultSweep, AFailureAnywhereInASaveKeepsThePurchaseWholeAndTheNextCommitWritesIt) {
    const FaultCase fault = GetParam();
    const int calls = callsOfASavedPurchase();
    ASSERT_GT(calls, 0);
    const PrefValues bought{{"Cash", 1000 - kPrice}, {"Name", std::string("Sergeant")}, {"Weapon_1", 1}, {"Weapon_3", 1}};

    for (int nth = 1; nth <= calls; ++nth) {
        SCOPED_TRACE(std::string(fileOpName(fault.op)) + " " + std::to_string(nth) + " of " + std::to_string(calls));
        const fs::path path = dir / ("store-" + std::to_string(nth) + ".db");
        auto store = openWithSavedStart(path);
        ASSERT_NE(store, nullptr);
        sink->clear();
        const int injectedBefore = layer.injected();

        layer.failAt(fault.op, nth, fault.fault);
        buy(*store, 3);
        store->save();
        ASSERT_EQ(layer.injected(), injectedBefore + 1);

        auto errors = linesAt(LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], ::testing::HasSubstr(path.string()));
        EXPECT_THAT(errors[0], ::testing::HasSubstr(fault.reason));
        EXPECT_EQ(store->entries(), bought);
        EXPECT_TRUE(store->hasPendingWrites());
        // A fault after the commit itself (while the save checkpoints) leaves the purchase
        // committed; before it, the disk is as it was. Never anything in between.
        PrefValues disk = committedValues(path);
        EXPECT_TRUE(disk == start || disk == bought) << ::testing::PrintToString(disk);

        // Play goes on, and the next frame's commit writes the purchase with the reward.
        reward(*store, 50);
        store->commitFrame();
        EXPECT_FALSE(store->hasPendingWrites());
        EXPECT_THAT(linesAt(LogLevel::Info), ::testing::Contains(::testing::HasSubstr("progress is saved again")));
        PrefValues expected = bought;
        expected["Cash"] = 1000 - kPrice + 50;
        EXPECT_EQ(committedValues(path), expected);
        store.reset();
        EXPECT_EQ(reopened(path), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Prefs, PrefsFaultSweep,
                         ::testing::Values(FaultCase{FileOp::Write, FileFault::DiskFull, "full"},
                                           FaultCase{FileOp::Write, FileFault::IoError, "I/O error"},
                                           FaultCase{FileOp::Sync, FileFault::DiskFull, "full"},
                                           FaultCase{FileOp::Sync, FileFault::IoError, "I/O error"}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.op == FileOp::Write ? "Write" : "Sync") +
                                    (info.param.fault == FileFault::DiskFull ? "DiskFull" : "IoError");
                         });

// ---- A disk that stays full -----------------------------------------------------------------

TEST_F(PrefsFaultTest, ADiskThatStaysFullCostsOneErrorLineAndTheFirstCommitAfterWritesEverything) {
    const fs::path path = dir / "prefs.db";
    auto store = openWithSavedStart(path);
    ASSERT_NE(store, nullptr);
    sink->clear();

    layer.failAt(FileOp::Write, 1, FileFault::DiskFull, -1);
    for (int frame = 0; frame < 5; ++frame) {
        reward(*store, 100);
        store->setInt("Missions", frame + 1);
        if (frame == 2) buy(*store, 4);
        store->commitFrame();
    }
    store->save();
    EXPECT_EQ(linesAt(LogLevel::Error).size(), 1u);
    EXPECT_EQ(committedValues(path), start);
    const PrefValues played{{"Cash", 1000 + 500 - kPrice},
                            {"Missions", 5},
                            {"Name", std::string("Sergeant")},
                            {"Weapon_1", 1},
                            {"Weapon_4", 1}};
    EXPECT_EQ(store->entries(), played);

    layer.heal();
    store->commitFrame();  // nothing new this frame: what is pending is enough to commit
    EXPECT_FALSE(store->hasPendingWrites());
    EXPECT_EQ(committedValues(path), played);
    store.reset();
    EXPECT_EQ(reopened(path), played);
}

// The game quits while the disk is full: the quit's commit fails and so does the closing
// checkpoint, and the frames committed before the disk filled must still be there.
TEST_F(PrefsFaultTest, QuittingOnAFailingDiskKeepsEveryEarlierCommit) {
    for (FileFault fault : {FileFault::DiskFull, FileFault::IoError}) {
        SCOPED_TRACE(fileFaultName(fault));
        const fs::path path = dir / (std::string(fault == FileFault::DiskFull ? "full" : "ioerr") + ".db");
        auto store = openWithSavedStart(path);
        ASSERT_NE(store, nullptr);
        reward(*store, 250);
        store->commitFrame();  // only in the write-ahead log, not yet in the main file
        const PrefValues lastGood = store->entries();
        sink->clear();

        layer.failAt(FileOp::Write, 1, fault, -1);
        layer.failAt(FileOp::Sync, 1, fault, -1);
        buy(*store, 5);
        store->commitFrame();
        store.reset();
        EXPECT_EQ(linesAt(LogLevel::Error).size(), 1u);
        layer.heal();
        EXPECT_EQ(reopened(path), lastGood);
    }
}

} // namespace
} // namespace sk

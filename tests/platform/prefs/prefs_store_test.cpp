// The prefs store over a backend that records what it is asked to commit and fails on cue.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "platform/core/log.h"
#include "platform/core/prefs.h"

namespace sk {
namespace {

using Values = std::map<std::string, PrefValue, std::less<>>;

// What the scripted backend saw; shared so the test can read it after the store is gone.
struct Script {
    // Seeds the store when filled before open(), and afterwards shows what the successful commits
    // left behind.
    Values disk;
    // Holds one entry per commit() call, failed calls included, so its size counts attempts and
    // not successes.
    std::vector<std::vector<PrefChange>> commits;
    // Runs parallel to commits: durable[i] is the flag that came with commits[i].
    std::vector<bool> durable;
    int failures = 0;  // how many of the next commits fail
};

class ScriptedBackend final : public PrefsBackend {
public:
    explicit ScriptedBackend(std::shared_ptr<Script> script) : script_(std::move(script)) {}

    Values loadAll(Log&) override { return script_->disk; }

    // Records the call before deciding its outcome, so a test can inspect what a failed commit
    // carried. A failing call returns before the loop and leaves disk untouched, which makes each
    // commit all or nothing.
    Status commit(std::span<const PrefChange> changes, bool durable, Log&) override {
        script_->commits.emplace_back(changes.begin(), changes.end());
        script_->durable.push_back(durable);
        if (script_->failures > 0) {
            --script_->failures;
            return Status::error("disk full");
        }
        for (const auto& change : changes) {
            if (change.value)
                script_->disk.insert_or_assign(change.key, *change.value);
            else
                script_->disk.erase(change.key);
        }
        return {};
    }

    std::string describe() const override { return "scripted-store"; }

private:
    std::shared_ptr<Script> script_;
};

// Compares the whole optional, type included: a deletion has no value and does not match, nor does
// an int match a string.
MATCHER_P2(Writes, key, value, "") { return arg.key == key && arg.value == std::optional<PrefValue>(value); }
MATCHER_P(Deletes, key, "") { return arg.key == key && !arg.value; }

class PrefsStoreTest : public testing::Test {
protected:
    PrefsStoreTest() { log.addSink(sink); }

    // Each call wraps the same script in a new backend, so a second store starts from what the
    // first one committed. The store is local to the test body and dies before the fixture's log,
    // which its closing commit may still need.
    std::unique_ptr<PrefsStore> open() {
        return std::make_unique<PrefsStore>(std::make_unique<ScriptedBackend>(script), log);
    }

    std::size_t errorLines() const {
        return static_cast<std::size_t>(std::count_if(sink->lines().begin(), sink->lines().end(),
                                                      [](const LogLine& l) { return l.level == LogLevel::Error; }));
    }

    Log log;
    std::shared_ptr<CaptureSink> sink = std::make_shared<CaptureSink>();
    std::shared_ptr<Script> script = std::make_shared<Script>();
};

TEST_F(PrefsStoreTest, ReadsFallbackForMissingKeysAndForValuesOfTheOtherType) {
    script->disk = {{"coins", 250}, {"name", std::string("Sergeant")}};
    auto store = open();

    EXPECT_EQ(store->getInt("coins", 7), 250);
    EXPECT_EQ(store->getString("name", "x"), "Sergeant");
    EXPECT_EQ(store->getInt("missing", 7), 7);
    EXPECT_EQ(store->getInt("missing"), 0);
    EXPECT_EQ(store->getString("missing", "fallback"), "fallback");
    EXPECT_EQ(store->getString("missing"), "");
    // A key holding the other type reads as if it were missing, yet hasKey() still reports it
    // below.
    EXPECT_EQ(store->getInt("name", 7), 7);
    EXPECT_EQ(store->getString("coins", "fallback"), "fallback");
    EXPECT_TRUE(store->hasKey("coins"));
    EXPECT_TRUE(store->hasKey("name"));
    EXPECT_FALSE(store->hasKey("missing"));
}

TEST_F(PrefsStoreTest, LastWriteWinsEvenAcrossTypes) {
    auto store = open();
    // One key goes from int to string and the other from string to int, so the last type must win
    // in both directions.
    store->setInt("a", 1);
    store->setString("a", "now text");
    store->setString("b", "text");
    store->setInt("b", 5);
    store->commitFrame();

    EXPECT_EQ(store->getString("a"), "now text");
    EXPECT_EQ(store->getInt("a", -1), -1);
    EXPECT_EQ(store->getInt("b"), 5);
    EXPECT_EQ(script->disk, (Values{{"a", std::string("now text")}, {"b", 5}}));
}

TEST_F(PrefsStoreTest, DeletingAStoredKeyCommitsTheDeletion) {
    script->disk = {{"kept", 1}, {"gone", 2}};
    auto store = open();
    store->deleteKey("gone");
    // Deleting a key that was not stored leaves nothing to commit: the batch below holds the one
    // deletion of "gone".
    store->deleteKey("never-there");

    // The deletion is visible to readers at once, before any commit.
    EXPECT_FALSE(store->hasKey("gone"));
    EXPECT_EQ(store->getInt("gone", 9), 9);
    store->commitFrame();
    ASSERT_EQ(script->commits.size(), 1u);
    EXPECT_THAT(script->commits[0], testing::ElementsAre(Deletes("gone")));
    EXPECT_EQ(script->disk, (Values{{"kept", 1}}));
}

TEST_F(PrefsStoreTest, AFrameIsOneCommitOfItsFinalValues) {
    script->disk = {{"same", 3}};
    auto store = open();
    store->setInt("a", 1);
    store->setString("b", "x");
    store->setInt("a", 2);
    store->setInt("same", 3);  // what the disk already holds costs nothing
    store->commitFrame();

    ASSERT_EQ(script->commits.size(), 1u);
    // "a" was set to 1 and then to 2, and only the 2 arrives. The order within a batch is left
    // open, hence the unordered match.
    EXPECT_THAT(script->commits[0], testing::UnorderedElementsAre(Writes("a", 2), Writes("b", std::string("x"))));
    EXPECT_FALSE(script->durable[0]);
    EXPECT_FALSE(store->hasPendingWrites());

    store->setInt("same", 3);
    store->commitFrame();  // a frame without new values does not touch the backend
    EXPECT_EQ(script->commits.size(), 1u);
}

TEST_F(PrefsStoreTest, SaveWaitsForTheDiskEvenWithNothingPending) {
    auto store = open();
    store->setInt("a", 1);
    store->commitFrame();
    store->save();  // the frame above is committed but only save() makes it durable

    ASSERT_EQ(script->commits.size(), 2u);
    EXPECT_THAT(script->durable, testing::ElementsAre(false, true));
    // The second call carries no changes. It is made for its durable flag alone, so an empty batch
    // must still reach the backend on save().
    EXPECT_TRUE(script->commits[1].empty());
}

TEST_F(PrefsStoreTest, FailedCommitsKeepValuesAndTheNextCommitWritesThemAll) {
    script->disk = {{"old", 5}};
    // Two failures cover the commitFrame() and the save() below; the third commit goes through.
    script->failures = 2;
    auto store = open();

    store->setInt("a", 1);
    store->deleteKey("old");
    store->commitFrame();
    EXPECT_EQ(errorLines(), 1u);
    EXPECT_TRUE(sink->contains("scripted-store"));
    EXPECT_TRUE(sink->contains("disk full"));

    store->setString("b", "x");
    store->save();  // fails for the same reason: no second line while the disk stays full
    EXPECT_EQ(errorLines(), 1u);
    // Readers keep seeing the unsaved state after a failure, while the disk still holds only the
    // old value.
    EXPECT_EQ(store->getInt("a"), 1);
    EXPECT_FALSE(store->hasKey("old"));
    EXPECT_TRUE(store->hasPendingWrites());
    EXPECT_EQ(script->disk, (Values{{"old", 5}}));

    // The smallest 32-bit value also checks that the edge of the integer range survives the trip.
    store->setInt("c", std::numeric_limits<std::int32_t>::min());
    store->commitFrame();
    // The batch gathers the writes of all three rounds: "a" and the deletion from the first, "b"
    // from the second, "c" from the third.
    EXPECT_THAT(script->commits.back(),
                testing::UnorderedElementsAre(Writes("a", 1), Deletes("old"), Writes("b", std::string("x")),
                                              Writes("c", std::numeric_limits<std::int32_t>::min())));
    EXPECT_EQ(script->disk, store->entries());
    EXPECT_FALSE(store->hasPendingWrites());
    EXPECT_EQ(errorLines(), 1u);
}

TEST_F(PrefsStoreTest, ClosingCommitsWhatIsPendingDurably) {
    // A store closed without any writes makes no commit, unlike save(), which makes one even then.
    open().reset();
    EXPECT_TRUE(script->commits.empty());

    auto store = open();
    store->setInt("a", 1);
    // Destroying the store is what commits here; no commitFrame() or save() came before.
    store.reset();
    ASSERT_EQ(script->commits.size(), 1u);
    EXPECT_TRUE(script->durable[0]);
    EXPECT_EQ(script->disk, (Values{{"a", 1}}));
}

TEST_F(PrefsStoreTest, MemoryBackendKeepsWhatWasCommitted) {
    auto backend = makeMemoryPrefs();
    EXPECT_EQ(backend->describe(), "memory");
    ASSERT_TRUE(backend->commit(std::vector<PrefChange>{{"a", 1}, {"b", std::string("x")}, {"c", 3}}, false, log));
    // The second batch removes "c" and turns "a" from an int into a string, so the backend has to
    // merge batches and not just keep the latest.
    ASSERT_TRUE(backend->commit(std::vector<PrefChange>{{"c", std::nullopt}, {"a", std::string("y")}}, true, log));
    EXPECT_EQ(backend->loadAll(log), (Values{{"a", std::string("y")}, {"b", std::string("x")}}));
}

} // namespace
} // namespace sk

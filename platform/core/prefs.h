#pragma once
// The prefs store: what the game keeps between runs. 32-bit integers and strings by key.
// Writes land in memory at once (every read sees them); the world commits the writes of a
// frame together at the end of that frame, and save() commits at once and waits for the
// disk. A backend keeps the committed values: SQLite on disk, or memory for tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/status.h"

namespace sk {

class Log;

using PrefValue = std::variant<std::int32_t, std::string>;

// Every log line of the store starts so, for a program that shows the store's problems to
// the player apart from the rest of the log.
inline constexpr std::string_view kPrefsLogPrefix = "prefs store ";

// One change of a commit: a value to store, or (value empty) a key to delete.
struct PrefChange {
    std::string key;
    std::optional<PrefValue> value;
};

// The log a backend is handed is the store's, for what it finds worth a line while it
// reads or commits (a value it cannot use); failures come back as the Status.
class PrefsBackend {
public:
    virtual ~PrefsBackend() = default;
    // Every stored value, read once when the store opens.
    virtual std::map<std::string, PrefValue, std::less<>> loadAll(Log& log) = 0;
    // Applies the changes as one transaction: all of them or none. durable: wait for the disk.
    virtual Status commit(std::span<const PrefChange> changes, bool durable, Log& log) = 0;
    // Where the values live, for messages ("memory" for the in-memory backend).
    virtual std::string describe() const = 0;
};

class PrefsStore {
public:
    PrefsStore(std::unique_ptr<PrefsBackend> backend, Log& log);
    ~PrefsStore();  // commits what is still pending
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    std::int32_t getInt(std::string_view key, std::int32_t fallback = 0) const;
    void setInt(std::string_view key, std::int32_t value);
    std::string getString(std::string_view key, std::string_view fallback = {}) const;
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);

    // Commits every pending write now and waits for the disk.
    void save();
    // Commits the writes of the frame as one transaction; the world calls this once a frame.
    void commitFrame();

    bool hasPendingWrites() const { return pendingUsed_ != 0; }
    // Why the writes still pending could not be committed; empty while commits work. A
    // program ends with a save(): writes still pending after it are lost.
    const std::string& commitError() const { return commitError_; }
    bool savingFails() const { return !commitError_.empty(); }
    // Every key and value in memory, sorted by key (for reports and tests).
    const std::map<std::string, PrefValue, std::less<>>& entries() const { return values_; }
    const PrefsBackend& backend() const { return *backend_; }

private:
    void commit(bool durable);
    void markPending(std::string_view key);

    std::unique_ptr<PrefsBackend> backend_;
    Log& log_;
    std::map<std::string, PrefValue, std::less<>> values_;
    std::vector<std::string> pending_;  // keys written since the last successful commit: the first pendingUsed_
    std::size_t pendingUsed_ = 0;
    std::vector<PrefChange> changes_;
    std::string commitError_;  // why the last commit failed; empty once one succeeds
};

std::unique_ptr<PrefsBackend> makeMemoryPrefs();

// Opens (or creates) the SQLite store at path, and holds it for this process alone until the
// backend is destroyed: a second open, here or in another process, is an error saying the
// store is in use. A new store is made whole under another name and renamed into place. A
// file that is not a valid store is moved aside next to itself (never deleted), an error line
// on `log` names both paths and the reason, and a fresh store is created in its place. A
// store that cannot be opened at all is an error naming the path, what is wrong and what
// the player can do.
Result<std::unique_ptr<PrefsBackend>> openSqlitePrefs(const std::filesystem::path& path, Log& log);
// The same, with the file reached through the named SQLite VFS (empty: the default one), so
// tests can slide a file layer that fails on demand under the store.
Result<std::unique_ptr<PrefsBackend>> openSqlitePrefsOnVfs(const std::filesystem::path& path, Log& log,
                                                           const std::string& vfsName);

// $SKIRMISH_PREFS if set, else $XDG_DATA_HOME/skirmish/prefs.db (XDG_DATA_HOME defaulting
// to ~/.local/share).
std::filesystem::path defaultPrefsPath();

} // namespace sk

// The prefs store on disk: one SQLite file in WAL mode, a table of key, kind and value, and
// beside it a lock file that keeps a second copy of the game off the store while one has it.

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/core/prefs.h"

namespace sk {
namespace {

namespace fs = std::filesystem;

// Marks a file as ours ("skpr") and which layout of the table it holds.
constexpr int kApplicationId = 0x736b7072;
constexpr int kSchemaVersion = 1;
// Long enough to ride out a backup tool reading the file, short enough not to stall a frame.
constexpr int kBusyMillis = 250;

constexpr const char* kSchema =
    "CREATE TABLE prefs("
    " key TEXT PRIMARY KEY NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN ('int', 'text')),"
    " value NOT NULL"  // no declared type, so SQLite keeps integers and text as given
    ") WITHOUT ROWID";

// Where a replaced row the game could not use goes, so its bytes are never lost.
constexpr const char* kKeptSchema =
    "CREATE TABLE IF NOT EXISTS prefs_kept("
    " key NOT NULL,"
    " kind NOT NULL,"
    " value,"
    " kept_at TEXT NOT NULL"
    ")";

// SQLite leaves these next to the main file; they belong to it and travel with it.
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string sqliteMessage(sqlite3* db, int rc) {
    return db && sqlite3_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// What went wrong, in the player's terms, and what they can do about it; SQLite's own words
// follow in brackets. The file system's error number tells a full disk from a failing one,
// which SQLite's code alone does not (a full disk while growing the shared-memory file is
// "disk I/O error").
std::string whatWentWrong(sqlite3* db, int rc) {
    const int primary = rc & 0xff;
    const int systemError = db ? sqlite3_system_errno(db) : 0;
    const std::string detail = " (" + sqliteMessage(db, rc) + ")";
    if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT)
        return "the disk is full" + detail + "; free some space on it";
    if (systemError == EROFS) return "the disk is mounted read-only" + detail + "; keep the store on a writable one";
    if (primary == SQLITE_READONLY || systemError == EACCES || systemError == EPERM)
        return "the file or its folder cannot be written" + detail + "; make both writable for this user";
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "another program holds the file locked" + detail + "; close it";
    if (primary == SQLITE_IOERR) return "the disk reported an I/O error" + detail + "; check the disk";
    if (primary == SQLITE_CANTOPEN) return "the file cannot be opened" + detail;
    return sqliteMessage(db, rc);
}

std::string errnoMessage(int error) {
    const std::string detail = std::string(" (") + std::strerror(error) + ")";
    if (error == ENOSPC || error == EDQUOT) return "the disk is full" + detail + "; free some space on it";
    if (error == EROFS) return "the disk is mounted read-only" + detail + "; keep the store on a writable one";
    if (error == EACCES || error == EPERM)
        return "the folder cannot be written" + detail + "; make it writable for this user";
    return std::strerror(error);
}

// Bytes that SQLite cannot read as a database, or reads as a broken one.
bool meansInvalidFile(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

int prepare(sqlite3* db, const char* sql, Stmt& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    out.reset(raw);
    return rc;
}

fs::path withSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// ---- What is at the path -------------------------------------------------------------------

struct Inspection {
    enum class Verdict { Ours, Fresh, Invalid, Unreachable };
    Verdict verdict = Verdict::Unreachable;
    std::string reason;
};

Inspection invalid(std::string reason) { return {Inspection::Verdict::Invalid, std::move(reason)}; }

// Reads the file without writing to it: integrity, our marker, our table. Only damaged or
// foreign bytes count as invalid; a file we merely cannot read is unreachable, and must not
// be moved aside.
Inspection inspect(sqlite3* db) {
    auto fail = [&](int rc) {
        if (meansInvalidFile(rc)) return invalid(sqliteMessage(db, rc));
        return Inspection{Inspection::Verdict::Unreachable, whatWentWrong(db, rc)};
    };

    Stmt check;
    int rc = prepare(db, "PRAGMA integrity_check(4)", check);
    if (rc != SQLITE_OK) return fail(rc);
    std::string problems;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW) {
        std::string row = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (row == "ok") continue;
        problems += (problems.empty() ? "" : "; ") + row;
    }
    if (rc != SQLITE_DONE) return fail(rc);
    if (!problems.empty()) return invalid("integrity check failed: " + problems);

    Stmt marker;
    rc = prepare(db,
                 "SELECT (SELECT application_id FROM pragma_application_id),"
                 " (SELECT user_version FROM pragma_user_version),"
                 " (SELECT count(*) FROM sqlite_schema),"
                 " (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs')",
                 marker);
    if (rc != SQLITE_OK) return fail(rc);
    if ((rc = sqlite3_step(marker.get())) != SQLITE_ROW) return fail(rc);
    int applicationId = sqlite3_column_int(marker.get(), 0);
    int version = sqlite3_column_int(marker.get(), 1);
    int objects = sqlite3_column_int(marker.get(), 2);
    bool hasTable = sqlite3_column_int(marker.get(), 3) == 1;

    if (applicationId == 0 && version == 0 && objects == 0) return {Inspection::Verdict::Fresh, {}};
    if (applicationId != kApplicationId)
        return invalid("another SQLite schema, application id " + std::to_string(applicationId) + " with " +
                       std::to_string(objects) + " schema objects");
    if (version != kSchemaVersion)
        return invalid("prefs schema version " + std::to_string(version) + ", this build reads version " +
                       std::to_string(kSchemaVersion));
    Stmt columns;
    if (!hasTable || prepare(db, "SELECT key, kind, value FROM prefs LIMIT 0", columns) != SQLITE_OK)
        return invalid("the prefs table is missing or has other columns");
    return {Inspection::Verdict::Ours, {}};
}

// Every SQLite file is at least one page of 512 bytes or more. SQLite itself reports a
// one-byte file as empty and would write a fresh store over it.
bool tooShortForAStore(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return !ec && size > 0 && size < 512;
}

// SQLite reads an empty file as a new database and would start afresh over it without a
// word. A store we made holds a page as soon as it is set up, so an empty file with no log
// beside it is a store that lost its bytes, and the player must hear of it.
bool emptyWithoutALog(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != 0 || ec) return false;
    auto walSize = fs::file_size(withSuffix(path, "-wal"), ec);
    return ec || walSize == 0;
}

struct Shape {
    bool empty = false;
    bool tooShort = false;
};

// Looked at before the connection opens, since opening creates the file.
Shape shapeOf(const fs::path& path) { return {emptyWithoutALog(path), tooShortForAStore(path)}; }

Inspection examine(const Shape& shape, sqlite3* db) {
    if (shape.empty) return invalid("the file is empty");
    if (shape.tooShort) return invalid("too short to be a store");
    return inspect(db);
}

// ---- Moving a bad file aside ---------------------------------------------------------------

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

bool nameTaken(const fs::path& base) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(base, ec))) return true;
    for (const char* sibling : kSiblings)
        if (fs::exists(fs::symlink_status(withSuffix(base, sibling), ec))) return true;
    return false;
}

// prefs.db.corrupt-20240101-120000, then -2, -3... if a bad file turned up twice in a second.
fs::path asidePath(const fs::path& path) {
    fs::path base = withSuffix(path, ".corrupt-" + timestamp());
    fs::path candidate = base;
    for (int counter = 2; nameTaken(candidate); ++counter) candidate = withSuffix(base, "-" + std::to_string(counter));
    return candidate;
}

// Renames, never copies or deletes: the player's bytes stay exactly as they were.
Result<fs::path> moveAside(const fs::path& path) {
    fs::path aside = asidePath(path);
    std::error_code ec;
    fs::rename(path, aside, ec);
    if (ec) return Status::error("cannot move " + path.string() + " aside to " + aside.string() + ": " + ec.message());
    for (const char* sibling : kSiblings) {
        fs::path from = withSuffix(path, sibling);
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::rename(from, withSuffix(aside, sibling), ec);
        if (ec)
            return Status::error("cannot move " + from.string() + " aside to " + withSuffix(aside, sibling).string() +
                                 ": " + ec.message());
    }
    return aside;
}

// ---- One copy of the game at a time --------------------------------------------------------

// Held for as long as the store is open: an advisory lock on prefs.db.lock beside the store,
// which the kernel drops when the process ends, however it ends. The lock file holds the
// holder's process id for the message a second copy gets.
class StoreLock {
public:
    StoreLock() = default;
    explicit StoreLock(int fd) : fd_(fd) {}
    StoreLock(StoreLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    StoreLock& operator=(StoreLock&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~StoreLock() {
        if (fd_ >= 0) close(fd_);  // closing drops the lock
    }

private:
    int fd_ = -1;
};

fs::path lockPath(const fs::path& path) { return withSuffix(path, ".lock"); }

std::string holderOf(int fd) {
    char text[32] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    long pid = n > 0 ? std::strtol(text, nullptr, 10) : 0;
    return pid > 0 ? " (process " + std::to_string(pid) + ")" : "";
}

Result<StoreLock> lockStore(const fs::path& path) {
    const fs::path file = lockPath(path);
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        int error = errno;
        return Status::error("cannot use the prefs store " + path.string() + ": cannot make its lock file " +
                             file.string() + ": " + errnoMessage(error));
    }
    StoreLock lock(fd);
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK)
            return Status::error("the prefs store " + path.string() + " is in use by another running copy of the game" +
                                 holderOf(fd) + "; close that one first, or give this one a store of its own");
        int error = errno;
        return Status::error("cannot lock the prefs store " + path.string() + ": " + std::strerror(error));
    }
    // Only for the message above: a lock file that cannot take the number still locks.
    std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t written = pwrite(fd, pid.data(), pid.size(), 0);
    }
    return lock;
}

// ---- Opening -------------------------------------------------------------------------------

Status prepareDirectory(const fs::path& path) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return Status::error("cannot create the folder of " + path.string() + ": " + errnoMessage(ec.value()));
    }
    if (fs::is_directory(path, ec)) return Status::error(path.string() + " is a directory, not a prefs file");
    return {};
}

Result<Db> openConnection(const fs::path& path, const std::string& vfsName) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             vfsName.empty() ? nullptr : vfsName.c_str());
    Db db(raw);
    if (rc != SQLITE_OK)
        return Status::error("cannot open the prefs store " + path.string() + ": " + whatWentWrong(db.get(), rc));
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return Status::error("cannot open the prefs store " + path.string() +
                             " for writing: the file cannot be written; make it writable for this user");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyMillis);
    // Until the file has proved to be ours, closing it must not fold a WAL into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// Our table and markers, in one transaction.
int createSchema(sqlite3* db) {
    std::string create = std::string("BEGIN IMMEDIATE;") + kSchema + ";PRAGMA application_id=" +
                         std::to_string(kApplicationId) + ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
                         ";COMMIT";
    int rc = exec(db, create.c_str());
    if (rc != SQLITE_OK) exec(db, "ROLLBACK");
    return rc;
}

void removeWithSiblings(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    for (const char* sibling : kSiblings) fs::remove(withSuffix(path, sibling), ec);
}

Status syncPath(const fs::path& path, int flags) {
    int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return Status::error(path.string() + ": " + errnoMessage(errno));
    int rc = fsync(fd);
    int error = errno;
    close(fd);
    if (rc != 0) return Status::error(path.string() + ": " + errnoMessage(error));
    return {};
}

// A new store is made whole under a name of its own (prefs.db.new) and then renamed into
// place, so a kill during the making leaves no store at all rather than an empty file that
// the next start would have to move aside. The lock is held, so nobody else makes one now;
// a leftover prefs.db.new is what such a kill left.
Status createStore(const fs::path& path, const std::string& vfsName) {
    const fs::path making = withSuffix(path, ".new");
    removeWithSiblings(making);
    auto failed = [&](const std::string& why) {
        removeWithSiblings(making);
        return Status::error("cannot create the prefs store " + path.string() + ": " + why);
    };
    {
        auto db = openConnection(making, vfsName);
        if (!db) return failed(db.error());
        sqlite3_db_config(db->get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        Stmt mode;
        int rc = prepare(db->get(), "PRAGMA journal_mode=WAL", mode);
        if (rc == SQLITE_OK) rc = sqlite3_step(mode.get());
        if (rc != SQLITE_ROW) return failed(whatWentWrong(db->get(), rc));
        mode.reset();
        if ((rc = createSchema(db->get())) != SQLITE_OK) return failed(whatWentWrong(db->get(), rc));
    }  // closing folds the log into the file
    if (Status s = syncPath(making, O_RDONLY); !s) return failed(s.message());
    if (std::rename(making.c_str(), path.c_str()) != 0)
        return failed("cannot rename " + making.string() + ": " + errnoMessage(errno));
    fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (Status s = syncPath(folder, O_RDONLY | O_DIRECTORY); !s) return failed(s.message());
    return {};
}

// Frame commits run with synchronous=NORMAL: in WAL mode each commit is atomic, and a
// crash of the game loses no committed frame; only a power cut can lose the latest ones.
Status setUp(sqlite3* db, const fs::path& path, bool fresh, Log& log) {
    auto failed = [&](const char* what, int rc) {
        return Status::error("cannot " + std::string(what) + " the prefs store " + path.string() + ": " +
                             whatWentWrong(db, rc));
    };
    Stmt mode;
    int rc = prepare(db, "PRAGMA journal_mode=WAL", mode);
    if (rc == SQLITE_OK) rc = sqlite3_step(mode.get());
    if (rc != SQLITE_ROW) return failed("switch to WAL", rc);
    std::string journal = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
    if (journal != "wal")
        log.warning("prefs store " + path.string() + ": no WAL on this file system, using journal mode " + journal);
    mode.reset();
    if ((rc = exec(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return failed("set up", rc);
    if (fresh && (rc = createSchema(db)) != SQLITE_OK) return failed("create the prefs table in", rc);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {};
}

// ---- The backend ---------------------------------------------------------------------------

class SqlitePrefs final : public PrefsBackend {
public:
    SqlitePrefs(Db db, StoreLock lock, fs::path path)
        : lock_(std::move(lock)), db_(std::move(db)), path_(std::move(path)) {}

    Status prepareStatements() {
        int rc = prepare(db_.get(), "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?1, ?2, ?3)", upsert_);
        if (rc == SQLITE_OK) rc = prepare(db_.get(), "DELETE FROM prefs WHERE key = ?1", remove_);
        if (rc != SQLITE_OK) return failure("cannot prepare statements on", rc);
        return {};
    }

    std::map<std::string, PrefValue, std::less<>> loadAll(Log& log) override {
        std::map<std::string, PrefValue, std::less<>> values;
        Stmt select;
        int rc = prepare(db_.get(), "SELECT key, kind, value FROM prefs", select);
        if (rc == SQLITE_OK) rc = sqlite3_step(select.get());
        for (; rc == SQLITE_ROW; rc = sqlite3_step(select.get())) {
            std::string key = columnText(select.get(), 0);
            std::string kind = columnText(select.get(), 1);
            if (kind == "text") {
                values.insert_or_assign(key, columnText(select.get(), 2));
                found_.insert_or_assign(std::move(key), Found::Text);
                continue;
            }
            sqlite3_int64 number = sqlite3_column_int64(select.get(), 2);
            if (sqlite3_column_type(select.get(), 2) != SQLITE_INTEGER ||
                number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
                log.warning("prefs store " + path_.string() + ": key '" + key + "' holds " +
                             describeValue(select.get(), 2) +
                             ", not a 32-bit integer; the game reads it as absent, and the row is kept in the table "
                             "prefs_kept once a new value replaces it");
                found_.insert_or_assign(std::move(key), Found::Unusable);
                continue;
            }
            values.insert_or_assign(key, static_cast<std::int32_t>(number));
            found_.insert_or_assign(std::move(key), Found::Int);
        }
        if (rc != SQLITE_DONE)
            log.error("prefs store " + path_.string() + ": reading values failed: " + whatWentWrong(db_.get(), rc));
        return values;
    }

    Status commit(std::span<const PrefChange> changes, bool durable, Log& log) override {
        if (!changes.empty())
            if (Status status = applyInOneTransaction(changes, log); !status) return status;
        return durable ? waitForDisk() : Status();
    }

    std::string describe() const override { return path_.string(); }

private:
    Status applyInOneTransaction(std::span<const PrefChange> changes, Log& log) {
        int rc = exec(db_.get(), "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return Status::error(whatWentWrong(db_.get(), rc));
        std::vector<std::string> kept;
        for (const auto& change : changes) {
            if (change.value && mustKeep(change.key, *change.value)) {
                if ((rc = keep(change.key)) != SQLITE_DONE) return rollBack(rc);
                kept.push_back(change.key);
            }
            rc = change.value ? write(change.key, *change.value) : erase(change.key);
            if (rc != SQLITE_DONE) return rollBack(rc);
        }
        rc = exec(db_.get(), "COMMIT");
        if (rc != SQLITE_OK) return rollBack(rc);
        for (const auto& change : changes) found_.erase(change.key);
        for (const auto& key : kept)
            log.warning("prefs store " + path_.string() + ": kept the earlier row of '" + key +
                         "' in the table prefs_kept before replacing it");
        return {};
    }

    // A row found on disk that a write replaces with a value of another kind (or that held
    // a value the game could not read at all) goes to prefs_kept first: the game never saw
    // its value, so the write must not be the end of it. Rows this run has written are its own.
    bool mustKeep(const std::string& key, const PrefValue& value) const {
        auto it = found_.find(key);
        if (it == found_.end()) return false;
        Found now = std::holds_alternative<std::int32_t>(value) ? Found::Int : Found::Text;
        return it->second != now;
    }

    int keep(const std::string& key) {
        int rc = exec(db_.get(), kKeptSchema);
        if (rc != SQLITE_OK) return rc;
        Stmt copy;
        rc = prepare(db_.get(),
                     "INSERT INTO prefs_kept(key, kind, value, kept_at)"
                     " SELECT key, kind, value, strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM prefs WHERE key = ?1",
                     copy);
        if (rc != SQLITE_OK) return rc;
        sqlite3_bind_text(copy.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return sqlite3_step(copy.get());
    }

    // save() wants the disk. A checkpoint syncs the WAL, copies it into the main file and
    // syncs that, so afterwards this commit and every frame commit before it are on the disk.
    Status waitForDisk() {
        int logFrames = 0;
        int copiedFrames = 0;
        int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copiedFrames);
        if (rc != SQLITE_OK) return Status::error(whatWentWrong(db_.get(), rc));
        if (copiedFrames < logFrames)
            return Status::error("another program is reading the store, so its log cannot be folded in; close it");
        return {};
    }

    int write(const std::string& key, const PrefValue& value) {
        sqlite3_stmt* stmt = upsert_.get();
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_text(stmt, 2, "int", -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, *number);
        } else {
            const auto& text = std::get<std::string>(value);
            sqlite3_bind_text(stmt, 2, "text", -1, SQLITE_STATIC);
            sqlite3_bind_text64(stmt, 3, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        return stepOnce(stmt);
    }

    int erase(const std::string& key) {
        sqlite3_bind_text(remove_.get(), 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        return stepOnce(remove_.get());
    }

    static int stepOnce(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc;
    }

    // A failed COMMIT may leave the transaction open; ending it keeps the disk as it was.
    Status rollBack(int rc) {
        Status status = Status::error(whatWentWrong(db_.get(), rc));
        if (!sqlite3_get_autocommit(db_.get())) exec(db_.get(), "ROLLBACK");
        return status;
    }

    Status failure(const char* what, int rc) const {
        return Status::error(std::string(what) + " " + path_.string() + ": " + whatWentWrong(db_.get(), rc));
    }

    // What a row holds that the game cannot read as a 32-bit integer.
    static std::string describeValue(sqlite3_stmt* stmt, int column) {
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER: return "the integer " + std::to_string(sqlite3_column_int64(stmt, column)) + ", out of range";
        case SQLITE_FLOAT: return "the real number " + std::to_string(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT: return "text of " + std::to_string(sqlite3_column_bytes(stmt, column)) + " bytes";
        case SQLITE_BLOB: return "a blob of " + std::to_string(sqlite3_column_bytes(stmt, column)) + " bytes";
        default: return "no value";
        }
    }

    static std::string columnText(sqlite3_stmt* stmt, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }

    // What each row found at open held, until this run replaces it.
    enum class Found { Int, Text, Unusable };

    StoreLock lock_;  // declared first, so released only once the connection has closed
    Db db_;
    fs::path path_;
    Stmt upsert_;
    Stmt remove_;
    std::map<std::string, Found, std::less<>> found_;
};

} // namespace

Result<std::unique_ptr<PrefsBackend>> openSqlitePrefsOnVfs(const fs::path& path, Log& log, const std::string& vfsName) {
    if (Status status = prepareDirectory(path); !status) return status;
    auto lock = lockStore(path);
    if (!lock) return lock.status();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        if (Status status = createStore(path, vfsName); !status) return status;

    const Shape shape = shapeOf(path);
    auto connection = openConnection(path, vfsName);
    if (!connection) return connection.status();
    Inspection found = examine(shape, connection->get());

    if (found.verdict == Inspection::Verdict::Unreachable)
        return Status::error("cannot open the prefs store " + path.string() + ": " + found.reason);
    if (found.verdict == Inspection::Verdict::Invalid) {
        connection->reset();
        auto aside = moveAside(path);
        if (!aside)
            return Status::error("prefs store " + path.string() + " is not a valid store (" + found.reason +
                                 ") and " + aside.error());
        log.error("prefs store " + path.string() + " is not a valid store (" + found.reason + "); moved it aside to " +
                  aside->string() + " and started a fresh store");
        if (Status status = createStore(path, vfsName); !status) return status;
        connection = openConnection(path, vfsName);
        if (!connection) return connection.status();
        found = inspect(connection->get());
        if (found.verdict != Inspection::Verdict::Ours)
            return Status::error("cannot start a fresh store at " + path.string() + ": " + found.reason);
    }

    // An empty SQLite file someone else made: ours from now on.
    bool fresh = found.verdict == Inspection::Verdict::Fresh;
    if (Status status = setUp(connection->get(), path, fresh, log); !status) return status;
    auto backend = std::make_unique<SqlitePrefs>(std::move(*connection), std::move(*lock), path);
    if (Status status = backend->prepareStatements(); !status) return status;
    return std::unique_ptr<PrefsBackend>(std::move(backend));
}

Result<std::unique_ptr<PrefsBackend>> openSqlitePrefs(const fs::path& path, Log& log) {
    return openSqlitePrefsOnVfs(path, log, {});
}

fs::path defaultPrefsPath() {
    auto env = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        return value ? value : "";
    };
    if (std::string explicitPath = env("SKIRMISH_PREFS"); !explicitPath.empty()) return explicitPath;

    fs::path dataHome = env("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.is_relative()) {  // relative values are to be ignored
        fs::path home = env("HOME");
        if (home.empty())
            if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) home = entry->pw_dir;
        dataHome = home / ".local" / "share";
    }
    return dataHome / "skirmish" / "prefs.db";
}

} // namespace sk

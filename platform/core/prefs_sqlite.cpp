// The prefs store on disk: one SQLite file in WAL mode, a table of key, kind and value.

#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <system_error>

#include <pwd.h>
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
        return Inspection{Inspection::Verdict::Unreachable, sqliteMessage(db, rc)};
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

// ---- Opening -------------------------------------------------------------------------------

Status prepareDirectory(const fs::path& path) {
    std::error_code ec;
    fs::path parent = path.parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return Status::error("cannot create the folder of " + path.string() + ": " + ec.message());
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
        return Status::error("cannot open " + path.string() + ": " + sqliteMessage(db.get(), rc));
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        return Status::error("cannot open " + path.string() + " for writing");
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyMillis);
    // Until the file has proved to be ours, closing it must not fold a WAL into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

// Frame commits run with synchronous=NORMAL: in WAL mode each commit is atomic, and a
// crash of the game loses no committed frame; only a power cut can lose the latest ones.
Status setUp(sqlite3* db, const fs::path& path, bool fresh, Log& log) {
    auto failed = [&](const char* what, int rc) {
        return Status::error("cannot " + std::string(what) + " " + path.string() + ": " + sqliteMessage(db, rc));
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
    if (fresh) {
        std::string create = std::string("BEGIN IMMEDIATE;") + kSchema + ";PRAGMA application_id=" +
                             std::to_string(kApplicationId) + ";PRAGMA user_version=" +
                             std::to_string(kSchemaVersion) + ";COMMIT";
        if ((rc = exec(db, create.c_str())) != SQLITE_OK) {
            exec(db, "ROLLBACK");
            return failed("create the prefs table in", rc);
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {};
}

// ---- The backend ---------------------------------------------------------------------------

class SqlitePrefs final : public PrefsBackend {
public:
    SqlitePrefs(Db db, fs::path path, Log& log) : db_(std::move(db)), path_(std::move(path)), log_(log) {}

    Status prepareStatements() {
        int rc = prepare(db_.get(), "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES (?1, ?2, ?3)", upsert_);
        if (rc == SQLITE_OK) rc = prepare(db_.get(), "DELETE FROM prefs WHERE key = ?1", remove_);
        if (rc != SQLITE_OK) return failure("cannot prepare statements on", rc);
        return {};
    }

    std::map<std::string, PrefValue, std::less<>> loadAll() override {
        std::map<std::string, PrefValue, std::less<>> values;
        Stmt select;
        int rc = prepare(db_.get(), "SELECT key, kind, value FROM prefs", select);
        if (rc == SQLITE_OK) rc = sqlite3_step(select.get());
        for (; rc == SQLITE_ROW; rc = sqlite3_step(select.get())) {
            std::string key = columnText(select.get(), 0);
            std::string kind = columnText(select.get(), 1);
            if (kind == "text") {
                values.insert_or_assign(std::move(key), columnText(select.get(), 2));
                continue;
            }
            sqlite3_int64 number = sqlite3_column_int64(select.get(), 2);
            if (sqlite3_column_type(select.get(), 2) != SQLITE_INTEGER ||
                number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
                log_.warning("prefs store " + path_.string() + ": skipping key '" + key + "', not a 32-bit integer");
                continue;
            }
            values.insert_or_assign(std::move(key), static_cast<std::int32_t>(number));
        }
        if (rc != SQLITE_DONE)
            log_.error("prefs store " + path_.string() + ": reading values failed: " + sqliteMessage(db_.get(), rc));
        return values;
    }

    Status commit(const std::vector<PrefChange>& changes, bool durable) override {
        if (!changes.empty())
            if (Status status = applyInOneTransaction(changes); !status) return status;
        return durable ? waitForDisk() : Status();
    }

    std::string describe() const override { return path_.string(); }

private:
    Status applyInOneTransaction(const std::vector<PrefChange>& changes) {
        int rc = exec(db_.get(), "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK) return failure("cannot begin a commit on", rc);
        for (const auto& change : changes) {
            rc = change.value ? write(change.key, *change.value) : erase(change.key);
            if (rc != SQLITE_DONE) return rollBack(rc);
        }
        rc = exec(db_.get(), "COMMIT");
        if (rc != SQLITE_OK) return rollBack(rc);
        return {};
    }

    // save() wants the disk. A checkpoint syncs the WAL, copies it into the main file and
    // syncs that, so afterwards this commit and every frame commit before it are on the disk.
    Status waitForDisk() {
        int logFrames = 0;
        int copiedFrames = 0;
        int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &copiedFrames);
        if (rc != SQLITE_OK) return failure("cannot checkpoint", rc);
        if (copiedFrames < logFrames) return Status::error("checkpoint of " + path_.string() + " stopped early");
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
        Status status = failure("cannot commit to", rc);
        if (!sqlite3_get_autocommit(db_.get())) exec(db_.get(), "ROLLBACK");
        return status;
    }

    Status failure(const char* what, int rc) const {
        return Status::error(std::string(what) + " " + path_.string() + ": " + sqliteMessage(db_.get(), rc));
    }

    static std::string columnText(sqlite3_stmt* stmt, int column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    }

    Db db_;
    fs::path path_;
    Log& log_;
    Stmt upsert_;
    Stmt remove_;
};

} // namespace

Result<std::unique_ptr<PrefsBackend>> openSqlitePrefsOnVfs(const fs::path& path, Log& log, const std::string& vfsName) {
    if (Status status = prepareDirectory(path); !status) return status;

    const Shape shape = shapeOf(path);
    auto connection = openConnection(path, vfsName);
    if (!connection) return connection.status();
    Inspection found = examine(shape, connection->get());

    if (found.verdict == Inspection::Verdict::Unreachable)
        return Status::error("cannot read " + path.string() + ": " + found.reason);
    if (found.verdict == Inspection::Verdict::Invalid) {
        connection->reset();
        auto aside = moveAside(path);
        if (!aside)
            return Status::error("prefs store " + path.string() + " is not a valid store (" + found.reason +
                                 ") and " + aside.error());
        log.error("prefs store " + path.string() + " is not a valid store (" + found.reason + "); moved it aside to " +
                  aside->string() + " and started a fresh store");
        connection = openConnection(path, vfsName);
        if (!connection) return connection.status();
        found = inspect(connection->get());
        if (found.verdict != Inspection::Verdict::Fresh)
            return Status::error("cannot start a fresh store at " + path.string() + ": " + found.reason);
    }

    bool fresh = found.verdict == Inspection::Verdict::Fresh;
    if (Status status = setUp(connection->get(), path, fresh, log); !status) return status;
    auto backend = std::make_unique<SqlitePrefs>(std::move(*connection), path, log);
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

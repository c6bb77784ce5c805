#pragma once
// Scratch folders and a read-only look at a store file, for the prefs tests that play
// against a real SQLite file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "platform/core/prefs.h"

namespace sk::prefs_tests {

using PrefValues = std::map<std::string, PrefValue, std::less<>>;

// A fresh folder under the test temp dir, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "skirmish-prefs-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// What another program reading the file would see now: the committed values only. A reader
// never writes, so it cannot repair or spoil what it looks at. An unreadable file fails the
// test and reads as empty.
inline PrefValues committedValues(const std::filesystem::path& file) {
    PrefValues out;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot read " << file << ": " << sqlite3_errmsg(db);
    } else {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            std::string kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            if (kind == "int")
                out.insert_or_assign(key, static_cast<std::int32_t>(sqlite3_column_int64(stmt, 2)));
            else
                out.insert_or_assign(key, std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)),
                                                      static_cast<std::size_t>(sqlite3_column_bytes(stmt, 2))));
        }
        if (rc != SQLITE_DONE) ADD_FAILURE() << "reading " << file << " stopped: " << sqlite3_errmsg(db);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

} // namespace sk::prefs_tests

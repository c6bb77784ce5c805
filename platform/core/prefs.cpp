#include "platform/core/prefs.h"

#include <algorithm>

#include "platform/core/log.h"

namespace sk {

PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend, Log& log)
    : backend_(std::move(backend)), log_(log), values_(backend_->loadAll(log_)) {}

PrefsStore::~PrefsStore() {
    // Quitting is the moment the player expects the disk to hold everything.
    if (!pending_.empty()) commit(true);
}

std::int32_t PrefsStore::getInt(std::string_view key, std::int32_t fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : fallback;
}

// A value equal to the one held is not a write: a game that sets the same key every frame
// must not cost a transaction every frame.
void PrefsStore::setInt(std::string_view key, std::int32_t value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == PrefValue(value)) return;
    values_.insert_or_assign(std::string(key), value);
    markPending(key);
}

std::string PrefsStore::getString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    const auto* value = std::get_if<std::string>(&it->second);
    return value ? *value : std::string(fallback);
}

void PrefsStore::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        const auto* current = std::get_if<std::string>(&it->second);
        if (current && *current == value) return;
    }
    values_.insert_or_assign(std::string(key), std::string(value));
    markPending(key);
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;  // not in memory, so not on disk either
    values_.erase(it);
    markPending(key);
}

void PrefsStore::save() { commit(true); }

void PrefsStore::commitFrame() {
    if (!pending_.empty()) commit(false);
}

void PrefsStore::markPending(std::string_view key) {
    if (std::find(pending_.begin(), pending_.end(), key) == pending_.end()) pending_.emplace_back(key);
}

void PrefsStore::commit(bool durable) {
    std::vector<PrefChange> changes;
    changes.reserve(pending_.size());
    for (const auto& key : pending_) {
        auto it = values_.find(key);
        changes.push_back({key, it == values_.end() ? std::nullopt : std::optional<PrefValue>(it->second)});
    }

    Status status = backend_->commit(changes, durable, log_);
    if (!status) {
        // Keep every key pending: the next commit that works writes them all. A disk that
        // stays full fails every frame, so only a new reason earns a new line.
        if (status.message() != commitError_) {
            log_.error(std::string(kPrefsLogPrefix) + backend_->describe() + ": progress is not being saved: " +
                       status.message() + "; the game keeps the " + std::to_string(pending_.size()) +
                       " unsaved changes and tries again every frame");
            commitError_ = status.message();
        }
        return;
    }
    pending_.clear();
    if (!commitError_.empty()) {
        log_.info(std::string(kPrefsLogPrefix) + backend_->describe() + ": progress is saved again");
        commitError_.clear();
    }
}

namespace {

class MemoryPrefs final : public PrefsBackend {
public:
    std::map<std::string, PrefValue, std::less<>> loadAll(Log&) override { return values_; }

    Status commit(const std::vector<PrefChange>& changes, bool, Log&) override {
        for (const auto& change : changes) {
            if (change.value)
                values_.insert_or_assign(change.key, *change.value);
            else
                values_.erase(change.key);
        }
        return {};
    }

    std::string describe() const override { return "memory"; }

private:
    std::map<std::string, PrefValue, std::less<>> values_;
};

} // namespace

std::unique_ptr<PrefsBackend> makeMemoryPrefs() { return std::make_unique<MemoryPrefs>(); }

} // namespace sk

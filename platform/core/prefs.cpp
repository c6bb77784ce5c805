#include "platform/core/prefs.h"

#include <algorithm>

#include "platform/core/log.h"

namespace sk {

PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend, Log& log)
    : backend_(std::move(backend)), log_(log), values_(backend_->loadAll(log_)) {}

PrefsStore::~PrefsStore() {
    // Quitting is the moment the player expects the disk to hold everything.
    if (pendingUsed_ != 0) commit(true);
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
    if (it != values_.end()) it->second = value;  // a key written before costs no new node
    else values_.emplace(std::string(key), value);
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
    if (it != values_.end()) it->second = std::string(value);
    else values_.emplace(std::string(key), std::string(value));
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
    if (pendingUsed_ != 0) commit(false);
}

void PrefsStore::markPending(std::string_view key) {
    const auto used = pending_.begin() + static_cast<std::ptrdiff_t>(pendingUsed_);
    if (std::find(pending_.begin(), used, key) != used) return;
    // the names of the keys of earlier commits keep their room for the next ones
    if (pendingUsed_ == pending_.size()) pending_.emplace_back(key);
    else pending_[pendingUsed_].assign(key);
    ++pendingUsed_;
}

void PrefsStore::commit(bool durable) {
    // kept from commit to commit with its strings' room: a frame's commit allocates nothing
    if (changes_.size() < pendingUsed_) changes_.resize(pendingUsed_);
    for (std::size_t i = 0; i < pendingUsed_; ++i) {
        auto it = values_.find(pending_[i]);
        changes_[i].key.assign(pending_[i]);
        if (it == values_.end()) changes_[i].value.reset();
        else changes_[i].value = it->second;
    }
    std::span<const PrefChange> changes(changes_.data(), pendingUsed_);

    Status status = backend_->commit(changes, durable, log_);
    if (!status) {
        // Keep every key pending: the next commit that works writes them all. A disk that
        // stays full fails every frame, so only a new reason earns a new line.
        if (status.message() != commitError_) {
            log_.error(std::string(kPrefsLogPrefix) + backend_->describe() + ": progress is not being saved: " +
                       status.message() + "; the game keeps the " + std::to_string(pendingUsed_) +
                       " unsaved changes and tries again every frame");
            commitError_ = status.message();
        }
        return;
    }
    pendingUsed_ = 0;
    if (!commitError_.empty()) {
        log_.info(std::string(kPrefsLogPrefix) + backend_->describe() + ": progress is saved again");
        commitError_.clear();
    }
}

namespace {

class MemoryPrefs final : public PrefsBackend {
public:
    std::map<std::string, PrefValue, std::less<>> loadAll(Log&) override { return values_; }

    Status commit(std::span<const PrefChange> changes, bool, Log&) override {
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

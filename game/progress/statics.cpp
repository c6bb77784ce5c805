/*
 * Holds one map from a static's name to its read and reset functions; listing, reading and
 * resetting walk it in name order.
 */
#include "game/progress/statics.h"

namespace game {

void Statics::add(const StaticEntry& entry) { entries_.insert_or_assign(entry.name, entry); }

const StaticEntry* Statics::find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> Statics::names() const {
    std::vector<std::string> out;
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
}

sk::Json Statics::all() const {
    sk::Json out = sk::Json::object();
    for (const auto& [name, entry] : entries_) out[name] = entry.read();
    return out;
}

void Statics::resetAll() const {
    for (const auto& entry : entries_) entry.second.reset();
}

Statics& statics() {
    // Built on the first call, so a StaticsEntries object constructed before main finds it ready,
    // whatever source file it is in.
    static Statics registry;
    return registry;
}

}  // namespace game

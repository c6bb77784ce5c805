/*
 * Fills gaps in the saved progress and forces the opening unlocks. Seeding writes a key only when
 * the store lacks it, while the two open functions overwrite with 1, so running them in either
 * order ends with the same unlocks. The level helpers touch no store: they turn a 1-based stored
 * number into an index, and an index into a mode.
 */
#include "game/flow/progress.h"

#include <algorithm>
#include <limits>

#include "platform/core/prefs.h"

namespace game {

namespace {
// The key test comes first so that progress already stored survives each new seeding.
void seedIfAbsent(sk::PrefsStore& prefs, std::string_view key, std::int32_t value) {
    if (!prefs.hasKey(key)) prefs.setInt(key, value);
}
}  // namespace

void seedProgress(sk::PrefsStore& prefs, const std::vector<std::string>& weaponNames,
                  const std::vector<std::string>& levelNames) {
    for (const std::string& w : weaponNames)
        if (!w.empty()) seedIfAbsent(prefs, keys::weaponUnlock(w), 0);
    for (const std::string& l : levelNames)
        if (!l.empty()) seedIfAbsent(prefs, keys::levelUnlocked(l), 0);
    seedIfAbsent(prefs, keys::GunUnlocked, 1);
    seedIfAbsent(prefs, keys::TotalWeaponsInInventry, 1);
    seedIfAbsent(prefs, keys::Weapon_No, 1);
    seedIfAbsent(prefs, keys::UP, 2000);
    seedIfAbsent(prefs, keys::NUP, 0);
    seedIfAbsent(prefs, keys::CO, 0);
}

void openFirstWeapons(sk::PrefsStore& prefs, const std::vector<std::string>& weaponNames) {
    for (std::size_t i = 0; i < 2 && i < weaponNames.size(); ++i)
        if (!weaponNames[i].empty()) prefs.setInt(keys::weaponUnlock(weaponNames[i]), 1);
}

void openFirstLevels(sk::PrefsStore& prefs, const std::vector<std::string>& levelNames) {
    // A list shorter than a mode's first position skips that mode: with 25 names, positions 0, 10
    // and 20 are opened and 30 is passed over.
    for (int pos : kModeFirstLevelPositions)
        if (auto i = static_cast<std::size_t>(pos); i < levelNames.size() && !levelNames[i].empty())
            prefs.setInt(keys::levelUnlocked(levelNames[i]), 1);
}

int levelIndexOf(std::int32_t levelNo) {
    return levelNo == std::numeric_limits<std::int32_t>::min() ? levelNo : levelNo - 1;
}

int modeOfLevelIndex(int levelIndex) {
    // The range test has to precede the division, which truncates toward zero: -5 / 10 is 0 and
    // would pass for the first mode. Index 23 gives mode 2.
    if (levelIndex < 0 || levelIndex >= kLevelCount) return -1;
    return levelIndex / kLevelsPerMode;
}

}  // namespace game

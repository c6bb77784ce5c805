/*
 * Composes the keys that carry a level number or a weapon name, and goes the other way, from a
 * stored key to its table entry. The table drives that lookup: progressKey tries the rows in turn
 * with spelt, which applies the rule of the row's form. Both directions use the same fixed parts,
 * but a new way of joining them has to be made in both.
 */
#include "game/progress/keys.h"

#include <algorithm>
#include <array>

namespace game {

namespace keys {
std::string levelUnlocked(std::int64_t levelNumber) {
    return std::string(LevelUnlockedPrefix) + std::to_string(levelNumber);
}
// The button name is appended unchecked; only a plain number such as "7" gives the same key as the
// numeric overload.
std::string levelUnlocked(std::string_view buttonName) { return std::string(LevelUnlockedPrefix) + std::string(buttonName); }
std::string weaponUnlock(std::string_view displayName) { return std::string(displayName) + std::string(WeaponUnlockSuffix); }
}  // namespace keys

namespace {

constexpr std::array kKeys{
    ProgressKey{keys::Cash, KeyForm::Single, 0, "the player's cash"},
    ProgressKey{keys::Level_No, KeyForm::Single, 0, "the level last chosen in the menu, 1 to 40"},
    ProgressKey{keys::LevelUnlockedPrefix, KeyForm::LevelNumber, 0, "1: the level may be played; 0: locked"},
    ProgressKey{keys::WeaponUnlockSuffix, KeyForm::WeaponName, 0, "1: the shop weapon is owned; 0: to be bought"},
    ProgressKey{keys::TotalWeaponsInInventry, KeyForm::Single, 0,
                "the highest weapon slot carried into a mission (the loadout reads it with 1 when absent)"},
    ProgressKey{keys::Weapon_No, KeyForm::Single, 0, "the shop position the shop opens on"},
    ProgressKey{keys::GunUnlocked, KeyForm::Single, 0, "seeded only"},
    ProgressKey{keys::UP, KeyForm::Single, 0, "seeded only"},
    ProgressKey{keys::NUP, KeyForm::Single, 0, "seeded only"},
    ProgressKey{keys::CO, KeyForm::Single, 0, "the network of the next interstitial: 0 primary, 1 secondary, else none"},
    ProgressKey{keys::IsNext, KeyForm::Single, 0, "1: the next menu opens on the level list of the mode just played"},
    ProgressKey{keys::RemoveAD, KeyForm::Single, 0, "non-zero: no primary interstitial is asked for"},
};

// What the game composes from a level number: decimal digits, a minus sign first if any,
// no leading zero.
bool levelNumberText(std::string_view s) {
    if (s.starts_with('-')) s.remove_prefix(1);
    // Refuses "", "-" and "07", but takes "0" and "-3".
    if (s.empty() || (s.size() > 1 && s.front() == '0')) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool spelt(const ProgressKey& k, std::string_view key) {
    switch (k.form) {
    case KeyForm::Single: return key == k.name;
    case KeyForm::LevelNumber: return key.starts_with(k.name) && levelNumberText(key.substr(k.name.size()));
    // The strict size test keeps the bare suffix "IsUnLock" from passing as a weapon with an empty
    // name.
    case KeyForm::WeaponName: return key.size() > k.name.size() && key.ends_with(k.name);
    }
    return false;
}

}  // namespace

// The table has static storage, so this span and the pointers from progressKey stay valid for the
// whole run.
std::span<const ProgressKey> progressKeys() { return kKeys; }

const ProgressKey* progressKey(std::string_view key) {
    // The first row that fits wins. "LevelUnlocked7IsUnLock" fails the level row, as "7IsUnLock"
    // is no number, and lands on the weapon row.
    for (const ProgressKey& k : kKeys)
        if (spelt(k, key)) return &k;
    return nullptr;
}

}  // namespace game

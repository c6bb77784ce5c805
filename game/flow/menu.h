/*
 * Declares one component that holds the menu's scene references, its shop lists and a few static
 * values that outlive any single instance. Button handlers switch panels and write the player's
 * choices to the preferences store. Gameplay picks the weapon choice up from that store and from
 * Playergunindex. The private helpers keep the visible shop position and its two buttons in step
 * with GunIndex and the stored unlock state.
 */
#pragma once
// The main menu: seeding the progress, the cash label, the panels, level selection, and
// the weapon shop on the same component (menu_shop.cpp). Every button calls one of the
// dispatchers with a fixed key; level buttons and weapon-number entities pass themselves.

#include <optional>
#include <string>
#include <vector>

#include "game/progress/statics.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace sk {
class AudioSource;
class Button;
class PrefsStore;
class Text;
}  // namespace sk

namespace game {

// Valid positions are 0 to 5. Browsing wraps on this constant and not on the list sizes, so
// GunSel, GunFeatures and price each need six entries for every position to be complete.
inline constexpr int kShopPositions = 6;

class Menu : public sk::Component {
public:
    sk::Ref<sk::Entity> Menu_Panel;
    sk::Ref<sk::Entity> GunSelection;
    sk::Ref<sk::Entity> Loading;
    sk::Ref<sk::Entity> Modes;
    // One list per mode, in mode order: mode 0 shows Level_Selection and mode 3 shows
    // Level_Selection3.
    sk::Ref<sk::Entity> Level_Selection, Level_Selection1, Level_Selection2, Level_Selection3;
    sk::Ref<sk::Entity> SettingPanal;
    sk::Ref<sk::Entity> DailyCoins;
    sk::Ref<sk::Entity> Talent_Panal, Free_Panal;
    sk::Ref<sk::Text> ctext;
    sk::Ref<sk::AudioSource> SD;
    // Played by click() at the start of most button handlers; without it the buttons work
    // silently.
    sk::Ref<sk::AudioSource> BTS;
    // The menu reads the names of these entities to seed and open levels, so renaming one changes
    // which level it stands for.
    std::vector<sk::Ref<sk::Entity>> LevelsArray;

    // The shop.
    std::vector<sk::Ref<sk::Entity>> GunSel;
    // Parallel to GunSel: the same index shows a weapon and its features.
    std::vector<sk::Ref<sk::Entity>> GunFeatures;
    // Select is enabled for an owned weapon and Buy for one not yet owned, so showPosition() never
    // leaves both enabled.
    sk::Ref<sk::Button> GunSelButton;
    sk::Ref<sk::Button> GunBuyButton;
    sk::Ref<sk::Button> LeftBt, RightBt;
    // The position in view, not necessarily the weapon chosen. GunSelect() overwrites it from the
    // store.
    int GunIndex = 0;
    // Cost by shop position, in the same unit as the stored cash.
    std::vector<int> price;
    sk::Ref<sk::Text> price1;
    sk::Ref<sk::Entity> BuyPanel, NoCash;  // in the scene, driven by nothing yet

    // Settings: where the link buttons go.
    std::string privacyLink = "https://example.com/privacy-policy";
    std::string rateLink = "https://example.com/store/skirmish";
    std::string moreLink = "https://example.com/store/developer";
    std::string ZombieLink = "https://example.com/store/zombie-game";
    std::string SniperLink = "https://example.com/store/sniper-game";

    // Set by the first menu created while none is published; refreshCash() reaches the label
    // through it.
    inline static sk::Ref<Menu> inst;
    inline static int levelnum = 0;
    // A copy of the stored cash for display. Purchases check the store itself.
    inline static int cashavail = 0;
    // Written by gunselectionFunction() and read when the gameplay inventory is created, where 0
    // falls back to weapon 1.
    inline static int Playergunindex = 0;

    void Menu_Function(const std::string& btn);
    void Level_Selection_Fun(sk::Entity& lvl);
    void Loading_panel();
    sk::Routine Addddds();

    void GunSelect();
    void CarSelFun(const std::string& btn_Nam);
    void Selection1(const std::string& btn_SelName);
    void gunselectionFunction(sk::Entity& obj);
    // Gives the arrow buttons back one second after a browsing step.
    sk::Routine WaitToInteract();

    // The cash label: 250 cash reads "250$".
    static std::string cashLabel(int cash) { return std::to_string(cash) + "$"; }
    // Menu.cashavail := "Cash", and the published menu's label shows it.
    static void refreshCash(sk::PrefsStore& prefs);

    void onCreate() override;
    void start() override;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("Menu_Panel", &T::Menu_Panel)
            .field("GunSelection", &T::GunSelection)
            .field("Loading", &T::Loading)
            .field("Modes", &T::Modes)
            .field("Level_Selection", &T::Level_Selection)
            .field("Level_Selection1", &T::Level_Selection1)
            .field("Level_Selection2", &T::Level_Selection2)
            .field("Level_Selection3", &T::Level_Selection3)
            .field("SettingPanal", &T::SettingPanal)
            .field("DailyCoins", &T::DailyCoins)
            .field("Talent_Panal", &T::Talent_Panal)
            .field("Free_Panal", &T::Free_Panal)
            .field("ctext", &T::ctext)
            .field("SD", &T::SD)
            .field("BTS", &T::BTS)
            .field("LevelsArray", &T::LevelsArray)
            .field("GunSel", &T::GunSel)
            .field("GunFeatures", &T::GunFeatures)
            .field("GunSelButton", &T::GunSelButton)
            .field("GunBuyButton", &T::GunBuyButton)
            .field("LeftBt", &T::LeftBt)
            .field("RightBt", &T::RightBt)
            .field("GunIndex", &T::GunIndex)
            .field("price", &T::price)
            .field("price1", &T::price1)
            .field("BuyPanel", &T::BuyPanel)
            .field("NoCash", &T::NoCash)
            .field("privacyLink", &T::privacyLink)
            .field("rateLink", &T::rateLink)
            .field("moreLink", &T::moreLink)
            .field("ZombieLink", &T::ZombieLink)
            .field("SniperLink", &T::SniperLink);
    }

private:
    void click();
    void showLevelSelectionOfMode(int mode);
    void hideLevelSelections();
    void showPosition(int p);
    void showOwnership(int p);
    bool owned(int p) const;
    // Empty when the position has no entry or the entry is unassigned; callers test for that
    // before touching the store.
    std::string weaponKey(int p) const;
};

// Ties each static to a text name. The entries refer to the members above, so a renamed or removed
// static has to be changed here too.
inline const StaticsEntries kMenuStatics{
    {"Menu.inst", Menu::inst},
    {"Menu.levelnum", Menu::levelnum},
    {"Menu.cashavail", Menu::cashavail},
    {"Menu.Playergunindex", Menu::Playergunindex},
};

// An entity name read as a decimal number ("14"), or nothing when it is not one.
std::optional<int> numberFromName(const std::string& name);

}  // namespace game

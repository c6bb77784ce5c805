/*
 * Runs the main menu from scene load to the start of gameplay. onCreate() undoes any pause, seeds
 * the store and fills the cash label; start() frees the cursor and may jump straight to a level
 * list. After that, button keys switch panels on and off through Menu_Function, and a level button
 * stores its number and starts a delayed load of the gameplay scene. The preferences store carries
 * the choices onward, while the static members mirror some of them for other code.
 */
#include "game/flow/menu.h"

#include <charconv>

#include "game/flow/ads_call.h"
#include "game/flow/game_manager.h"
#include "game/flow/progress.h"
#include "game/flow/scene_links.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/device/application.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/ui/cursor.h"
#include "platform/ui/text.h"

namespace game {

// The whole name has to be consumed: "14" gives 14, while "14a", " 14", "+14" and an empty name
// give nothing. A number too large for int sets ec and is refused as well. A leading minus is
// accepted, so callers may receive a negative number.
std::optional<int> numberFromName(const std::string& name) {
    int n = 0;
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, n);
    if (name.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return n;
}

namespace {
// An unassigned entry becomes an empty string instead of being dropped, so positions in the result
// still match positions in the scene list.
std::vector<std::string> namesOf(const std::vector<sk::Ref<sk::Entity>>& list) {
    std::vector<std::string> names;
    for (const auto& e : list) names.push_back(e ? e->name() : std::string());
    return names;
}
}  // namespace

// Static, so it can run with no menu published: the cached amount is updated anyway and just the
// label is skipped.
void Menu::refreshCash(sk::PrefsStore& prefs) {
    cashavail = prefs.getInt(keys::Cash);
    if (Menu* m = inst.get(); m && m->ctext) m->ctext->text = cashLabel(cashavail);
}

void Menu::onCreate() {
    if (!inst) inst = this;
    // cash paid away from the menu's own buttons (a social-link visit) shows here too
    world().service<CashChanged>().listen(*this, [&prefs = world().prefs()] { refreshCash(prefs); });
    // Audio pause and time scale belong to the world, not to this menu, so a paused or slowed
    // state left by earlier play is undone here.
    world().service<sk::AudioSystem>().setPaused(false);
    world().clock().setTimeScale(1);
    const std::vector<std::string> weapons = namesOf(GunSel), levels = namesOf(LevelsArray);
    // Seeding comes before the cash is read, so the label shows the amount that seeding leaves in
    // the store.
    seedProgress(world().prefs(), weapons, levels);
    cashavail = world().prefs().getInt(keys::Cash);
    if (ctext) ctext->text = cashLabel(cashavail);
    openFirstWeapons(world().prefs(), weapons);
    setActive(DailyCoins, false);
    openFirstLevels(world().prefs(), levels);
}

void Menu::start() {
    auto& cursor = world().service<sk::Cursor>();
    cursor.setVisible(true);
    cursor.setLockState(sk::CursorLockMode::None);

    levelnum = levelIndexOf(world().prefs().getInt(keys::Level_No));
    // IsNext is a one-time request to open on the level list holding the stored level. It is
    // cleared below even when the level is invalid, so the request is not repeated on the next
    // visit.
    if (world().prefs().getInt(keys::IsNext) == 1) {
        int mode = modeOfLevelIndex(levelnum);
        if (mode >= 0) {
            setActive(Menu_Panel, false);
            showLevelSelectionOfMode(mode);
        } else {
            // Hiding the main panel with no level list to show would leave nothing to press.
            world().log().error("Menu " + entity().path() + ": \"Level_No\" is " +
                                std::to_string(world().prefs().getInt(keys::Level_No)) +
                                ", not a level from 1 to 40; the menu opens on its main panel");
        }
        world().prefs().setInt(keys::IsNext, 0);
    }
    startRoutine(Addddds());
}

// The banners are requested 0.1 seconds after start() instead of during it.
sk::Routine Menu::Addddds() {
    co_await sk::wait(0.1f);
    withAdManager(world(), "the menu's top banners", [](ADManager& ads) {
        ads.ShowBannerTopLeftSmall();
        ads.ShowBannerTopRightSmall();
    });
}

// Modes count from 0, in the order of the array; a number outside 0 to 3 shows nothing.
void Menu::showLevelSelectionOfMode(int mode) {
    const sk::Ref<sk::Entity>* panels[] = {&Level_Selection, &Level_Selection1, &Level_Selection2, &Level_Selection3};
    if (mode >= 0 && mode < 4) setActive(*panels[mode], true);
}

void Menu::hideLevelSelections() {
    for (auto* p : {&Level_Selection, &Level_Selection1, &Level_Selection2, &Level_Selection3}) setActive(*p, false);
}

void Menu::click() {
    if (BTS) BTS->play();
}

void Menu::Menu_Function(const std::string& btn) {
    click();
    // Shared by the back keys of the shop, the modes and the level lists. The keys that close the
    // settings, talent and free panels do not call it.
    auto secondaryInterstitial = [this] {
        withAdManager(world(), "the secondary interstitial", [](ADManager& ads) { ads.ShowSecondaryInterstitial(); });
    };
    auto& app = world().service<sk::Application>();
    if (btn == "Play") {
        setActive(Menu_Panel, false);
        setActive(Modes, true);
    } else if (btn == "Sett") {
        setActive(SettingPanal, true);
    } else if (btn == "Coin") {
        setActive(DailyCoins, true);
    } else if (btn == "Tal") {
        setActive(Talent_Panal, true);
    } else if (btn == "Free") {
        setActive(Free_Panal, true);
    } else if (btn == "Shop") {
        setActive(Menu_Panel, false);
        setActive(GunSelection, true);
        GunSelect();
    } else if (btn == "M1" || btn == "M2" || btn == "M3" || btn == "M4") {
        setActive(Modes, false);
        // The digit in the key becomes a mode counted from 0: "M3" gives '3' - '1' = 2, which
        // shows Level_Selection2.
        showLevelSelectionOfMode(btn[1] - '1');
    } else if (btn == "GunSelBack") {
        setActive(GunSelection, false);
        setActive(Menu_Panel, true);
        // Puts the shop back on the stored position, dropping whatever the player had merely
        // browsed to.
        GunSelect();
        secondaryInterstitial();
    } else if (btn == "Mode_Back") {
        setActive(Modes, false);
        setActive(Menu_Panel, true);
        secondaryInterstitial();
    } else if (btn == "LevelBack") {
        hideLevelSelections();
        setActive(Modes, true);
        secondaryInterstitial();
    } else if (btn == "Sett_Back") {
        setActive(SettingPanal, false);
    } else if (btn == "Tal_Back") {
        setActive(Talent_Panal, false);
    } else if (btn == "Free_Back") {
        setActive(Free_Panal, false);
    } else if (btn == "Off") {
        if (SD) SD->stop();
    } else if (btn == "On") {
        if (SD) SD->play();
    } else if (btn == "Exit") {
        app.quit();
        secondaryInterstitial();
    } else if (btn == "privacy") {
        app.openUrl(privacyLink);
    } else if (btn == "rate") {
        app.openUrl(rateLink);
    } else if (btn == "more") {
        app.openUrl(moreLink);
    } else if (btn == "Zombie") {
        app.openUrl(ZombieLink);
    } else if (btn == "Sniper") {
        app.openUrl(SniperLink);
    }
}

// Checks the name and the unlock state before it changes anything, so a refused press has no
// effect beyond the click sound.
void Menu::Level_Selection_Fun(sk::Entity& lvl) {
    click();
    std::optional<int> n = numberFromName(lvl.name());
    if (!n) {
        // A misnamed button in the scene data: better a dead button than a dead menu.
        world().log().error("Menu: level button " + lvl.path() + " is not named with a level number");
        return;
    }
    // Just a stored 1 counts as unlocked; any other value ends the press without a message.
    if (world().prefs().getInt(keys::levelUnlocked(*n)) != 1) return;
    levelnum = *n;
    world().prefs().setInt(keys::Level_No, *n);
    hideLevelSelections();
    world().log().info(std::to_string(*n));
    setActive(Loading, true);
    // The loading panel stays up for 6 seconds before the scene load is even requested.
    invoke([this] { Loading_panel(); }, 6.0f);
}

void Menu::Loading_panel() { world().scenes().loadScene(kGameplayScene); }

}  // namespace game

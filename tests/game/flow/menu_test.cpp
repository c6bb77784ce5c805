// The menu scene through real frames with the simulated ad networks: seeding and the cash
// label, the panels, level selection, the shop's purchases, browsing and selection.

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "game/ads/ad_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/progress/statics.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/device/application.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/button_press.h"
#include "platform/ui/text.h"
#include "tests/game/flow/gameplay_scene.h"
#include "tests/game/flow/menu_scene.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace flowtest;
using game::Menu;
using sk::ads::AdEvent;
using sk::ads::AdKind;
using sk::ads::AdNetworkId;

// Opens the menu as often as a test needs within one world. The store, the log and the click count
// carry over from one opening to the next, while the menu and its panels are built anew, so tests
// reset stored keys themselves and compare counts with earlier ones.
class MenuTest : public sk::testing::WorldTest {
protected:
    MenuTest() {
        game::resetStatics();
        // Comes before any scene is loaded, because the menu's bindings are found through these
        // registrations.
        registerFlow(*world);
    }
    ~MenuTest() override { game::resetStatics(); }

    // The ad manager as the first splash leaves it (persistent), then the menu scene.
    void openMenu() {
        // Can be called repeatedly: the ad manager survives scene loads and is made only if
        // absent, and the two scenes join the build list on the first call only, while menuIndex_
        // is still -1. The empty scene gives the level buttons something to load.
        if (!game::ADManager::Instance(*world)) world->createEntity("ADManager").addComponent<game::ADManager>();
        if (menuIndex_ < 0) {
            menuIndex_ = addMenuScene(*world);
            addEmptyScene(*world, game::kGameplayScene);
        }
        ASSERT_TRUE(world->scenes().loadNow(menuIndex_));
        // The menu seeds the store, fills its labels and hides panels in its first frame, so
        // nothing is worth checking before it has run.
        frames(1);
    }
    // Fetched anew for each use, because a reference kept across openMenu() would point at the
    // destroyed menu.
    Menu& m() { return menu(*world); }
    sk::PrefsStore& prefs() { return world->prefs(); }
    // Looks at the entity's own switch and not at its parents'; an empty reference counts as
    // hidden.
    bool shown(const sk::Ref<sk::Entity>& e) { return e && e->activeSelf(); }
    // Goes through the button's binding and respects a disabled button. Tests that want to get
    // past a disabled button call the menu's method directly.
    sk::PressResult press(const char* method, const char* arg) { return sk::pressButton(*world, method, arg); }
    std::size_t secondaryInterstitialShows() {
        return world->service<sk::ads::AdNetworks>().timeline().count(
            {.network = AdNetworkId::Secondary, .kind = AdKind::Interstitial, .event = AdEvent::Show});
    }
    // The position must be in the store before the shop opens, since that is when it is read.
    void openShopAt(int weaponNo) {
        prefs().setInt("Weapon_No", weaponNo);
        openMenu();
        ASSERT_EQ(press("Menu_Function", "Shop"), sk::PressResult::Clicked);
    }

    // Compares whole lines. A search for "1" within lines would also hit any other line containing
    // that digit.
    std::size_t linesExactly(const std::string& text) {
        std::size_t n = 0;
        for (auto& l : logs->lines()) n += l.text == text;
        return n;
    }

    int menuIndex_ = -1;
};

TEST_F(MenuTest, FirstLaunchSeedsTheStoreAndShowsNoCash) {
    openMenu();

    // The whole seed of an empty store, with the level and weapon keys added by the loops below.
    std::map<std::string, int> expected = {{"GunUnlocked", 1}, {"TotalWeaponsInInventry", 1}, {"Weapon_No", 1},
                                           {"UP", 2000},       {"NUP", 0},                    {"CO", 0}};
    // Levels 1, 11, 21 and 31 leave a remainder of 1 when divided by ten: the first level of each
    // mode.
    for (int level = 1; level <= 40; ++level)
        expected["LevelUnlocked" + std::to_string(level)] = (level % 10 == 1) ? 1 : 0;
    for (std::size_t i = 0; i < kShopWeapons.size(); ++i) expected[kShopWeapons[i] + "IsUnLock"] = i < 2 ? 1 : 0;
    // The default of -99 tells a missing key from one that was seeded with 0.
    for (auto& [key, value] : expected) EXPECT_EQ(prefs().getInt(key, -99), value) << key;
    // The label shows zero although no cash was ever stored; the menu must not create the key by
    // reading it.
    EXPECT_FALSE(prefs().hasKey("Cash"));
    EXPECT_EQ(m().ctext->text, "0$");
    EXPECT_EQ(Menu::inst.get(), &m());
    EXPECT_FALSE(shown(m().DailyCoins));

    // Only the first level of each mode opens; the lock display follows the keys.
    ASSERT_EQ(press("Menu_Function", "Play"), sk::PressResult::Clicked);
    ASSERT_EQ(press("Menu_Function", "M2"), sk::PressResult::Clicked);
    // The lock displays need a frame after their panel appears before they enable or disable their
    // buttons.
    frames(1);
    EXPECT_EQ(press("Level_Selection_Fun", "12"), sk::PressResult::NotInteractable);
    EXPECT_EQ(press("Level_Selection_Fun", "11"), sk::PressResult::Clicked);

    // Present keys are never seeded again; the forced unlocks come back every time.
    prefs().setInt("Weapon_No", 4);
    // These values all differ from the seeds, so a key that is kept can be told from one that is
    // written again.
    prefs().setInt("CO", 2);
    prefs().setInt("LevelUnlocked21", 0);
    prefs().setInt("RifleIsUnLock", 0);
    prefs().setInt("Cash", 250);
    openMenu();
    EXPECT_EQ(prefs().getInt("Weapon_No"), 4);
    EXPECT_EQ(prefs().getInt("CO"), 2);
    EXPECT_EQ(prefs().getInt("LevelUnlocked21"), 1);
    EXPECT_EQ(prefs().getInt("RifleIsUnLock"), 1);
    EXPECT_EQ(m().ctext->text, "250$");
    EXPECT_EQ(Menu::cashavail, 250);
    // The static reference has to move to the new menu; the one it named before went with the old
    // scene.
    EXPECT_EQ(Menu::inst.get(), &m());
}

TEST_F(MenuTest, NextReopensTheLevelSelectionOfTheModeJustPlayedOnce) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // The panel is the tens digit of "Level_No" - 1: 14 gives 13 and so panel 1, 40 gives 39 and
    // so panel 3. A missing key reads as 0 and gives -1, which has no panel. INT_MIN stays as it
    // is, because one less does not fit an int.
    struct Case { std::optional<int> levelNo; int panel; int levelnum; };  // panel -1: none
    // Mended faults: "Level_No" - 1 overflowed for a stored INT_MIN, and a "Level_No"
    // outside 1..40 hid the main panel with no level list to show: nothing to press.
    for (Case c : {Case{14, 1, 13}, Case{1, 0, 0}, Case{40, 3, 39}, Case{std::nullopt, -1, -1}, Case{kMin, -1, kMin},
                   Case{kMax, -1, kMax - 1}}) {
        SCOPED_TRACE(c.levelNo.value_or(0));
        // The store carries over between cases, so the case without a key has to delete what the
        // previous one wrote.
        if (c.levelNo) prefs().setInt("Level_No", *c.levelNo);
        else prefs().deleteKey("Level_No");
        prefs().setInt("IsNext", 1);
        openMenu();

        auto panelShown = [&](int p) {
            const sk::Ref<sk::Entity>* panels[] = {&m().Level_Selection, &m().Level_Selection1, &m().Level_Selection2,
                                                   &m().Level_Selection3};
            return shown(*panels[p]);
        };
        // Either the main panel or one level list is up, so there is something to press in every
        // case.
        EXPECT_EQ(shown(m().Menu_Panel), c.panel < 0);
        EXPECT_FALSE(shown(m().Modes));
        for (int p = 0; p < 4; ++p) EXPECT_EQ(panelShown(p), p == c.panel) << p;
        EXPECT_EQ(Menu::levelnum, c.levelnum);
        EXPECT_EQ(prefs().getInt("IsNext"), 0);

        // "IsNext" was used up by the first opening, so the second one starts at the main panel
        // although "Level_No" is unchanged.
        openMenu();
        EXPECT_TRUE(shown(m().Menu_Panel));
        for (int p = 0; p < 4; ++p) EXPECT_FALSE(panelShown(p));
    }
}

TEST_F(MenuTest, ChoosingAnUnlockedLevelLoadsTheMissionSixSecondsLater) {
    openMenu();
    press("Menu_Function", "Play");
    press("Menu_Function", "M1");
    frames(1);
    std::size_t before = clicks(*world);

    // A locked level: the click sound and nothing else (its lock display is bypassed here).
    m().Level_Selection_Fun(*m().LevelsArray[4]);
    EXPECT_EQ(clicks(*world), before + 1);
    EXPECT_TRUE(shown(m().Level_Selection));
    EXPECT_FALSE(prefs().hasKey("Level_No"));

    ASSERT_EQ(press("Level_Selection_Fun", "1"), sk::PressResult::Clicked);
    EXPECT_EQ(clicks(*world), before + 2);
    EXPECT_EQ(prefs().getInt("Level_No"), 1);
    EXPECT_EQ(Menu::levelnum, 1);
    EXPECT_FALSE(shown(m().Level_Selection));
    EXPECT_TRUE(shown(m().Loading));
    // Choosing a level writes its number to the log as a line of its own.
    EXPECT_EQ(linesExactly("1"), 1u);
    // The two waits bracket the six seconds: still in the menu at 5.9, in the mission at 6.1.
    seconds(5.9f);
    EXPECT_EQ(world->scenes().activeName(), "Menu");
    seconds(0.2f);
    EXPECT_EQ(world->scenes().activeName(), game::kGameplayScene);
}

// Mended fault: a level button or weapon entity misnamed in the scene data used to crash.
TEST_F(MenuTest, EntitiesNotNamedWithANumberOnlyClickAndSayWhich) {
    openMenu();
    sk::Entity& boss = world->createEntity("Boss");
    // All digits, but far above 2147483647, the largest int, so it has to be refused like a name
    // without a number.
    sk::Entity& huge = world->createEntity("99999999999");
    std::size_t before = clicks(*world);
    m().Level_Selection_Fun(boss);
    m().Level_Selection_Fun(huge);
    EXPECT_EQ(clicks(*world), before + 2);
    EXPECT_TRUE(logs->contains("level button Boss is not named with a level number"));
    EXPECT_TRUE(logs->contains("level button 99999999999 is not named"));
    EXPECT_FALSE(shown(m().Loading));

    prefs().setInt("Weapon_No", 1);
    m().gunselectionFunction(boss);
    EXPECT_TRUE(logs->contains("weapon entity Boss is not named with a weapon number"));
    EXPECT_EQ(prefs().getInt("Weapon_No"), 1);
    // A misnamed level button still makes the click sound, while a misnamed weapon entity makes
    // none, so the count has not moved since the two level calls.
    EXPECT_EQ(clicks(*world), before + 2);
}

TEST_F(MenuTest, BackButtonsAndExitAskForTheSecondaryInterstitialDirectly) {
    openMenu();
    // Set to a known value so that the check further down can show that the two shows in between
    // did not advance it.
    prefs().setInt("CO", 1);
    press("Menu_Function", "Play");
    press("Menu_Function", "Mode_Back");
    EXPECT_TRUE(shown(m().Menu_Panel));
    EXPECT_EQ(secondaryInterstitialShows(), 1u);
    press("Menu_Function", "Play");
    // M3 is the third mode, whose list is Level_Selection2, as the first list has no number.
    press("Menu_Function", "M3");
    press("Menu_Function", "LevelBack");
    EXPECT_TRUE(shown(m().Modes));
    EXPECT_FALSE(shown(m().Level_Selection2));
    EXPECT_EQ(secondaryInterstitialShows(), 2u);
    EXPECT_EQ(prefs().getInt("CO"), 1);

    auto& app = world->service<sk::Application>();
    EXPECT_FALSE(app.quitRequested());
    // The request to quit is only recorded by the application service, so the test goes on and can
    // count the third interstitial.
    m().Menu_Function("Exit");
    EXPECT_TRUE(app.quitRequested());
    EXPECT_EQ(secondaryInterstitialShows(), 3u);
}

TEST_F(MenuTest, PanelMusicAndLinkKeysDoTheirOneThingOverTheMainPanel) {
    using Panel = sk::Ref<sk::Entity> Menu::*;
    using Link = std::string Menu::*;
    // `panel` and `link` are pointers to members and not values, so one table serves the new menu
    // of each case. Null, or an empty `music`, means the key must leave that side alone.
    struct Case { const char* key; Panel panel; bool shows; Link link; std::optional<bool> music; };
    for (Case c : {Case{"Sett", &Menu::SettingPanal, true, nullptr, {}},
                   Case{"Coin", &Menu::DailyCoins, true, nullptr, {}},
                   Case{"Tal", &Menu::Talent_Panal, true, nullptr, {}},
                   Case{"Free", &Menu::Free_Panal, true, nullptr, {}},
                   Case{"Sett_Back", &Menu::SettingPanal, false, nullptr, {}},
                   Case{"Tal_Back", &Menu::Talent_Panal, false, nullptr, {}},
                   Case{"Free_Back", &Menu::Free_Panal, false, nullptr, {}},
                   Case{"GunSelBack", &Menu::GunSelection, false, nullptr, {}},
                   Case{"On", nullptr, false, nullptr, true},
                   Case{"Off", nullptr, false, nullptr, false},
                   Case{"privacy", nullptr, false, &Menu::privacyLink, {}},
                   Case{"rate", nullptr, false, &Menu::rateLink, {}},
                   Case{"more", nullptr, false, &Menu::moreLink, {}},
                   Case{"Zombie", nullptr, false, &Menu::ZombieLink, {}},
                   Case{"Sniper", nullptr, false, &Menu::SniperLink, {}}}) {
        SCOPED_TRACE(c.key);
        openMenu();
        // The shop's back button is the only key here that needs another press first: opening the
        // shop hides the main panel, and the check that the main panel is shown means something
        // only after that.
        const bool shopBack = std::string(c.key) == "GunSelBack";
        if (shopBack) {
            ASSERT_EQ(press("Menu_Function", "Shop"), sk::PressResult::Clicked);
        }
        // The panel is put in the opposite state first, and likewise the music below, so a key
        // that did nothing would fail.
        if (c.panel) (m().*c.panel)->setActive(!c.shows);
        if (c.music) {
            if (*c.music) m().SD->stop();
            else m().SD->play();
        }
        const auto& opened = world->service<sk::Application>().recorder()->opened();
        // Counted after the shop was opened, so that press is not mistaken for one of the key
        // under test.
        const std::size_t linksBefore = opened.size(), clicksBefore = clicks(*world);
        const std::size_t adsBefore = secondaryInterstitialShows();

        m().Menu_Function(c.key);

        EXPECT_EQ(clicks(*world), clicksBefore + 1);
        EXPECT_TRUE(shown(m().Menu_Panel));  // these panels open over it; the shop's back shows it again
        if (c.panel) {
            EXPECT_EQ(shown(m().*c.panel), c.shows);
        }
        if (c.music) {
            EXPECT_EQ(m().SD->isPlaying(), *c.music);
        }
        // Asserted and not just expected, because back() on an empty list would be undefined.
        ASSERT_EQ(opened.size(), linksBefore + (c.link ? 1 : 0));
        if (c.link) {
            EXPECT_EQ(opened.back(), m().*c.link);
        }
        // Of all these keys only the shop's back button asks for an interstitial.
        EXPECT_EQ(secondaryInterstitialShows(), adsBefore + (shopBack ? 1 : 0));
    }
}

TEST_F(MenuTest, MenuStartShowsTheTwoSmallTopBannersAfterATenthOfASecond) {
    openMenu();
    seconds(1);  // the primary network is ready and its banners exist
    auto shownBanners = [&] {
        return world->service<sk::ads::AdNetworks>().timeline().words(
            {.network = AdNetworkId::Primary, .kind = AdKind::Banner, .event = AdEvent::Show});
    };
    std::size_t before = shownBanners().size();
    openMenu();
    // One frame after the start is too early, so the count has not moved; another tenth of a
    // second brings both banners.
    EXPECT_EQ(shownBanners().size(), before);
    seconds(0.1f);
    auto after = shownBanners();
    ASSERT_EQ(after.size(), before + 2);
    // The timeline also holds the shows of the first opening, so only the words added since then
    // are compared.
    EXPECT_EQ(std::vector<std::string>(after.begin() + long(before), after.end()),
              (std::vector<std::string>{"primary banner top-left-small show", "primary banner top-right-small show"}));
}

TEST_F(MenuTest, BuyingNeedsCashAtLeastThePriceAndSavesAtOnce) {
    // The shotgun at position 2 costs 500. Exactly 500 is enough and leaves 0, 800 leaves 300, and
    // 499 buys nothing. Position 1 is owned from the start, so nothing is bought there whatever
    // the cash.
    struct Case { int cash; int position; int cashAfter; bool bought; };
    for (Case c : {Case{500, 2, 0, true}, Case{800, 2, 300, true}, Case{499, 2, 499, false}, Case{5000, 1, 5000, false}}) {
        SCOPED_TRACE(testing::Message() << c.cash << " at " << c.position);
        prefs().setInt("Cash", c.cash);
        // Locked again for each case, because the first two buy it and the store is shared.
        prefs().setInt("ShotgunIsUnLock", 0);
        openShopAt(c.position);
        std::size_t before = clicks(*world);
        // The Buy button is disabled for an owned weapon, which makes it the test's measure of
        // ownership before the purchase.
        bool wasOwned = !m().GunBuyButton->interactable;
        // Called directly, since in the last case the button is disabled and a press would not
        // arrive. The click sounds even when nothing is bought.
        m().Selection1("Buy");

        EXPECT_EQ(clicks(*world), before + 1);
        EXPECT_EQ(prefs().getInt("Cash"), c.cashAfter);
        EXPECT_EQ(m().ctext->text, std::to_string(c.cashAfter) + "$");
        EXPECT_EQ(prefs().getInt(kShopWeapons[std::size_t(c.position)] + "IsUnLock"), (c.bought || wasOwned) ? 1 : 0);
        EXPECT_EQ(m().price1->text, "$" + std::to_string(kShopPrices[std::size_t(c.position)]));
        // Buy and Select are opposites: at each position exactly one of them can be pressed.
        EXPECT_EQ(m().GunBuyButton->interactable, !(c.bought || wasOwned));
        EXPECT_EQ(m().GunSelButton->interactable, c.bought || wasOwned);
        // A purchase must already be written out at this point, not left waiting for a later save.
        if (c.bought) {
            EXPECT_FALSE(prefs().hasPendingWrites());
        }
        // Bought, not selected: the loadout is still what it was.
        EXPECT_EQ(prefs().getInt("TotalWeaponsInInventry"), 1);
    }
}

TEST_F(MenuTest, BrowsingWrapsAtBothEndsAndWaitsASecondBetweenPresses) {
    struct Case { int from; const char* key; int to; };
    // Left raises the position and Right lowers it, each wrapping around the six weapons: 5 goes
    // to 0 and 0 goes to 5. The pause after a press does not reach the next case, as each opens a
    // new menu.
    for (Case c : {Case{5, "Left", 0}, Case{0, "Right", 5}, Case{2, "Left", 3}, Case{2, "Right", 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.key);
        openShopAt(c.from);
        ASSERT_TRUE(shown(m().GunSel[std::size_t(c.from)]));
        ASSERT_EQ(press("CarSelFun", c.key), sk::PressResult::Clicked);
        EXPECT_EQ(m().GunIndex, c.to);
        EXPECT_FALSE(shown(m().GunSel[std::size_t(c.from)]));
        EXPECT_FALSE(shown(m().GunFeatures[std::size_t(c.from)]));
        EXPECT_TRUE(shown(m().GunSel[std::size_t(c.to)]));
        EXPECT_TRUE(shown(m().GunFeatures[std::size_t(c.to)]));
        EXPECT_EQ(m().price1->text, "$" + std::to_string(kShopPrices[std::size_t(c.to)]));
        // Only the two weapons at positions 0 and 1 are owned in this store, so Select works
        // nowhere else.
        EXPECT_EQ(m().GunSelButton->interactable, c.to < 2);
    }

    // The last case pressed Right a moment ago and left the shop at position 1. Presses are
    // refused now and after 0.9 seconds, and accepted at 1.05, when Right takes the position to 0.
    EXPECT_EQ(press("CarSelFun", "Left"), sk::PressResult::NotInteractable);
    seconds(0.9f);
    EXPECT_EQ(press("CarSelFun", "Right"), sk::PressResult::NotInteractable);
    EXPECT_EQ(m().GunIndex, 1);
    seconds(0.15f);
    EXPECT_EQ(press("CarSelFun", "Right"), sk::PressResult::Clicked);
    EXPECT_EQ(m().GunIndex, 0);
}

// Mended fault: a weapon browsed to on an earlier visit stayed shown beside the stored
// one, so its name stood over the new picture and "Select" took the weapon not in view.
TEST_F(MenuTest, TheShopOpensOnOneWeaponOnlyTheOneSelectTakes) {
    openShopAt(1);
    ASSERT_EQ(press("CarSelFun", "Left"), sk::PressResult::Clicked);  // to position 2
    ASSERT_EQ(press("Menu_Function", "GunSelBack"), sk::PressResult::Clicked);
    // Browsing did not change the stored position, so the shop reopens at 1 even though 2 was in
    // view when it closed.
    ASSERT_EQ(press("Menu_Function", "Shop"), sk::PressResult::Clicked);
    for (std::size_t p = 0; p < m().GunSel.size(); ++p) {
        EXPECT_EQ(shown(m().GunSel[p]), p == 1) << p;
        EXPECT_EQ(shown(m().GunFeatures[p]), p == 1) << p;
    }
    // The shotgun at position 2 is not owned and would have disabled Select, so an accepted press
    // also shows that the shop is back on position 1.
    ASSERT_EQ(press("Selection1", "Select"), sk::PressResult::Clicked);
    EXPECT_EQ(prefs().getInt("TotalWeaponsInInventry"), 1);
}

// Mended fault: a stored shop position past the six weapons used to read outside the list.
TEST_F(MenuTest, StoredWeaponPositionOutsideTheShopOpensOnTheFirst) {
    // 6 is the first position past the end and -1 the nearest one below the start; the last is far
    // outside.
    for (int stored : {6, -1, 2000000000}) {
        SCOPED_TRACE(stored);
        openShopAt(stored);
        EXPECT_EQ(m().GunIndex, 0);
        EXPECT_TRUE(shown(m().GunSel[0]));
        EXPECT_EQ(m().price1->text, "$0");
        EXPECT_TRUE(logs->contains("\"Weapon_No\" is " + std::to_string(stored)));
    }
}

TEST_F(MenuTest, SelectingAnOwnedWeaponSetsTheLoadoutAndOpensTheModes) {
    openShopAt(0);
    ASSERT_EQ(press("Selection1", "Select"), sk::PressResult::Clicked);
    // Position 0 is written as 0, replacing the seeded 1, so the loadout does change here.
    EXPECT_EQ(prefs().getInt("TotalWeaponsInInventry"), 0);
    EXPECT_FALSE(shown(m().GunSelection));
    EXPECT_TRUE(shown(m().Modes));

    // Not owned: nothing, even when called past the disabled button.
    openShopAt(4);
    // The store still holds 0 from the selection above; a 4 would mean the menu trusted the button
    // to check ownership.
    m().Selection1("Select");
    EXPECT_EQ(prefs().getInt("TotalWeaponsInInventry"), 0);
    EXPECT_TRUE(shown(m().GunSelection));

    // Picking by number sets the loadout's first slot too, without asking about ownership.
    sk::Entity& three = world->createEntity("3");
    // The weapon number comes from the entity's name, as with the level buttons. Number 3 has not
    // been bought, and yet it goes into the store, the loadout and the static gun index alike.
    m().gunselectionFunction(three);
    EXPECT_EQ(prefs().getInt("Weapon_No"), 3);
    EXPECT_EQ(prefs().getInt("TotalWeaponsInInventry"), 3);
    EXPECT_EQ(Menu::Playergunindex, 3);
    EXPECT_TRUE(shown(m().Modes));
}

}  // namespace

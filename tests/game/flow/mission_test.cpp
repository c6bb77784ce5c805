// The mission controller in a small gameplay scene, through real frames: what the player
// sees (labels, panels, time scale, audio pause) and what is kept ("Cash", unlocks).

#include <gtest/gtest.h>

#include <limits>

#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/progress.h"
#include "game/progress/statics.h"
#include "game/flow/ui_manager.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/ui/register_ui.h"
#include "tests/game/flow/menu_scene.h"
#include "platform/device/application.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "tests/game/flow/gameplay_scene.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace flowtest;
using game::GameManager;

// Loads a gameplay scene into a test world, steps it through real frames and compares the
// controller's labels, panels, clock, audio and preferences with expected values. A test calls
// play() to store the level choice and load the scene, then frames() or seconds() to let the
// controller run, and causes an ending by switching enemies off or setting GameManager::isFail.
// Score, headshots and the failure flag are statics that outlive a world, so a test that builds
// several worlds calls resetStatics() before each new one. Score and headshots have to be set
// before the frame that ends the mission, because that frame fills the panel and pays.
class MissionTest : public sk::testing::WorldTest {
protected:
    // Reset on both sides of a test: the constructor removes what earlier tests left in the
    // statics, and the destructor keeps this test's values from reaching later ones in the same
    // process.
    MissionTest() { game::resetStatics(); }
    ~MissionTest() override { game::resetStatics(); }

    // Loads the gameplay scene for "Level_No" = levelNo (Menu.levelnum as the menu leaves it).
    void play(int levelNo, GameplaySetup setup = {}) {
        // Both copies of the choice are needed. The controller takes its zero-based level index
        // from "Level_No", while the key unlocked by a win comes from Menu::levelnum.
        world->prefs().setInt("Level_No", levelNo);
        game::Menu::levelnum = levelNo;
        int index = addGameplayScene(*world, setup);
        // A failed ASSERT here leaves play() alone. The calling test is marked as failed but
        // carries on with its next statement.
        ASSERT_TRUE(world->scenes().loadNow(index));
    }
    // Looked up afresh on each call, since a restart loads the scene again and replaces the
    // controller. A reference kept across a load would belong to the old scene.
    GameManager& gm() { return gameManager(*world); }
    bool active(const sk::Ref<sk::Entity>& e) { return e && e->activeSelf(); }
    int cash() { return world->prefs().getInt("Cash"); }
    bool audioPaused() { return world->service<sk::AudioSystem>().paused(); }
    std::size_t linesExactly(const std::string& text) {
        std::size_t n = 0;
        // Compares the whole text, so that a message as short as "1" isn't found inside longer
        // lines.
        for (auto& l : logs->lines()) n += l.text == text;
        return n;
    }
    // Takes the zero-based index, so level 2 is killAll(1). Switching an enemy off is enough for
    // the controller to count it as gone, and the win follows in the next frame.
    void killAll(int levelIndex) {
        for (sk::Entity* e : enemiesOf(*world, levelIndex)) e->setActive(false);
    }
};

TEST_F(MissionTest, SetUpSwitchesOnTheChosenLevelItsModeAndPlacesThePlayer) {
    struct Case { int levelNo; int mode; };
    // One level for each of the four modes. Level 14, for example, must give levelnum 13,
    // environment 1, sound 1 and a player at x = 14 turned by 13 * 5 = 65 degrees.
    for (Case c : {Case{1, 0}, Case{14, 1}, Case{30, 2}, Case{40, 3}}) {
        SCOPED_TRACE(c.levelNo);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        // Headshots, time scale and audio pause are put into the state an ended mission leaves
        // behind, so the checks below prove that set-up resets them and doesn't just find them at
        // their defaults.
        GameManager::HeadSho = 7;
        world->clock().setTimeScale(0);
        world->service<sk::AudioSystem>().setPaused(true);
        play(c.levelNo);

        EXPECT_EQ(gm().levelnum, c.levelNo - 1);
        for (int i = 0; i < 40; ++i) EXPECT_EQ(levelEntity(*world, i).activeSelf(), i == c.levelNo - 1) << i;
        for (int m = 0; m < 4; ++m) EXPECT_EQ(gm().env[m]->activeSelf(), m == c.mode) << m;
        EXPECT_TRUE(gm().paths[2]->activeSelf());
        EXPECT_FALSE(gm().paths[0]->activeSelf());
        EXPECT_EQ(gm().Sound->clip(), gm().SS[c.mode]);
        EXPECT_TRUE(gm().Sound->isPlaying());
        EXPECT_TRUE(gm().Player_FPS->activeSelf());
        EXPECT_EQ(gm().Player->localPosition(), (sk::vec3{float(c.levelNo), 0, 2}));
        EXPECT_NEAR(gm().Player->localEulerAngles().y, float((c.levelNo - 1) * 5), 1e-3f);
        EXPECT_EQ(GameManager::HeadSho, 0);
        EXPECT_EQ(world->clock().timeScale(), 1.0f);
        EXPECT_FALSE(audioPaused());
    }
}

// Mended faults: a hand-edited or corrupt "Level_No" used to index the level lists, to
// overflow at the ends of the int range, and to hand out a free win (no level, no enemies).
TEST_F(MissionTest, LevelNumberOutsideOneToFortyGivesNoContentNoWinAndSaysWhyOnce) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case { int levelNo; int levelnum; };
    // The second number is the expected levelnum, which is levelNo - 1 except at the lowest int,
    // where it stays put. 0 and 41 are the nearest values on either side of the valid range.
    for (Case c : {Case{0, -1}, Case{41, 40}, Case{-3, -4}, Case{2000000000, 1999999999}, Case{kMin, kMin},
                   Case{kMax, kMax - 1}}) {
        SCOPED_TRACE(c.levelNo);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        logs->clear();
        // The log belongs to the world, so the new world needs the fixture's sink attached again.
        // Clearing it first keeps the counts below to this case alone.
        world->log().addSink(logs);
        world->prefs().setInt("Cash", 10);
        play(c.levelNo);
        // Many frames rather than one, so that a message repeated per frame would push the count
        // below past 1 and a late win would show in the panel and the cash.
        frames(120);

        EXPECT_EQ(gm().levelnum, c.levelnum);
        for (int i = 0; i < 40; ++i) EXPECT_FALSE(levelEntity(*world, i).activeSelf());
        for (auto& e : gm().env) EXPECT_FALSE(e->activeSelf());
        EXPECT_FALSE(gm().Sound->isPlaying());
        EXPECT_TRUE(logs->contains("\"Level_No\" is " + std::to_string(c.levelNo)));
        EXPECT_EQ(logs->count("no level is switched on, so the mission is never won"), 1u);
        EXPECT_EQ(label(*world, "Enemy"), "0");
        EXPECT_FALSE(gm().Win_Panel->activeSelf());
        EXPECT_FALSE(GameManager::m_startTimer);
        EXPECT_EQ(cash(), 10);
        // Widened before the addition because kMax + 1 doesn't fit an int; the key checked in that
        // case ends in 2147483648.
        EXPECT_FALSE(world->prefs().hasKey("LevelUnlocked" + std::to_string(std::int64_t{c.levelNo} + 1)));
        EXPECT_EQ(world->clock().timeScale(), 1.0f);  // still playable: the pause menu leaves
    }
}

// Mended fault: Menu.levelnum + 1 overflowed for a menu choice of INT_MAX.
TEST_F(MissionTest, AWinAfterTheLastIntUnlocksTheKeyPastItWithoutOverflow) {
    play(1, GameplaySetup().enemiesIn(0, 0));
    // Changed after the load, so level 1 is still the one being played, and an empty one that is
    // won at once. The win reads the menu's choice at that moment and unlocks 2147483647 + 1.
    game::Menu::levelnum = std::numeric_limits<int>::max();
    frames(1);
    ASSERT_TRUE(gm().Win_Panel->activeSelf());
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked2147483648"), 1);
}

TEST_F(MissionTest, LevelWithoutEnemiesIsWonInTheFirstFrameBeforeTheCountdown) {
    // enemiesIn takes the zero-based level index and the number of enemies: level 3 is index 2 and
    // gets none.
    play(3, GameplaySetup().enemiesIn(2, 0));
    frames(1);

    EXPECT_TRUE(gm().Win_Panel->activeSelf());
    EXPECT_EQ(label(*world, "kill"), "4");
    EXPECT_EQ(label(*world, "Enemy"), "0");
    // The panel's time is a copy of the running "tim" label, which is still empty because the
    // countdown hasn't begun.
    EXPECT_EQ(label(*world, "Timer"), "");
    EXPECT_EQ(world->clock().timeScale(), 0.0f);
    EXPECT_TRUE(audioPaused());
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked4"), 1);
    // Time is stopped, so the start routine never gets to the countdown.
    seconds(3);
    EXPECT_FALSE(GameManager::m_startTimer);
    EXPECT_EQ(label(*world, "tim"), "");
}

TEST_F(MissionTest, CountdownStartsAfterOneAndAHalfSecondsAndShowsTheZeroSpaceZeroPattern) {
    struct Case { int minutes, secs; float after; const char* shown; };
    // The last number is the time run since the countdown began, and the label drops fractions:
    // 1:06 less 0.5 s is 65.5 s, shown as 1:05. Tens and units are split by a space, and the tens
    // part may itself have two digits, so 100 minutes reads "10 0". The samples fall within a
    // second, not on its edge, so a small shift in frame timing doesn't change the digits.
    for (Case c : {Case{1, 6, 0.5f, "0 1 : 0 5"}, Case{0, 45, 0.25f, "0 0 : 4 4"}, Case{10, 0, 0.5f, "0 9 : 5 9"},
                   Case{101, 0, 0.5f, "10 0 : 5 9"}}) {
        SCOPED_TRACE(c.shown);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        play(1, GameplaySetup().countdown(0, c.minutes, c.secs));
        // Stops just short of the 1.5 s lead-in. The step after the checks adds the missing 0.1 s
        // and then the case's own running time.
        seconds(1.4f);
        EXPECT_FALSE(GameManager::m_startTimer);
        EXPECT_EQ(label(*world, "tim"), "");
        EXPECT_EQ(world->service<sk::AudioSystem>().countPlayed("LetsGoClip"), 0u);
        seconds(0.1f + c.after);
        EXPECT_TRUE(GameManager::m_startTimer);
        EXPECT_EQ(world->service<sk::AudioSystem>().countPlayed("LetsGoClip"), 1u);
        EXPECT_EQ(label(*world, "tim"), c.shown);
    }
}

TEST_F(MissionTest, CountdownOfOneSecondRunsOutIntoTheFailPanelAndStillPays) {
    play(1, GameplaySetup().countdown(0, 0, 1));
    // Uses up the lead-in, so the countdown of one second is just starting when the score is set.
    // The 1.05 s that follow carry it past zero.
    seconds(1.5f);
    game::uiManager::score = 30;
    seconds(1.05f);

    EXPECT_EQ(label(*world, "tim"), "0 0 : 0 0");
    EXPECT_TRUE(gm().Failed_Panel->activeSelf());
    EXPECT_FALSE(gm().Win_Panel->activeSelf());
    EXPECT_FALSE(GameManager::m_startTimer);
    EXPECT_EQ(label(*world, "Timer1"), "0 0 : 0 0");
    EXPECT_EQ(label(*world, "Total1"), "30");
    EXPECT_EQ(cash(), 30);
    // Reads 0 for a key that was never stored, so this shows that running out of time unlocks
    // nothing.
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked2"), 0);
    // The panel holds: no second payment while it stays.
    seconds(1);
    EXPECT_EQ(cash(), 30);
}

TEST_F(MissionTest, EndPanelsShowTheMissionAndPayScorePlusHundredPerHeadshot) {
    struct Case { bool won; int score, headshots, cashBefore, total, cashAfter; };
    constexpr int kMax = std::numeric_limits<std::int32_t>::max();
    // The total is the score plus 100 per headshot: 250 + 3 * 100 = 550. A failure pays the same
    // as a win, so 1000 becomes 1550. In the last case the purse has room for only 100 more and
    // stops at kMax, while the panel still shows the full 550.
    for (Case c : {Case{true, 250, 3, 0, 550, 550}, Case{false, 250, 3, 1000, 550, 1550}, Case{true, 0, 0, 7, 0, 7},
                   // Mended fault: the sum used to wrap a full purse to a negative balance.
                   Case{true, 250, 3, kMax - 100, 550, kMax}}) {
        SCOPED_TRACE(testing::Message() << "won " << c.won << " score " << c.score << " cash " << c.cashBefore);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        world->prefs().setInt("Cash", c.cashBefore);
        play(2, GameplaySetup().enemiesIn(1, 2));
        // Goes beyond the 1.5 s lead-in so that "tim" holds a real time; otherwise the comparison
        // with the panel's "Timer" would be between two empty texts.
        seconds(2);
        game::uiManager::score = c.score;
        GameManager::HeadSho = c.headshots;
        if (c.won) killAll(1);
        else GameManager::isFail = true;
        frames(1);

        // The fail panel's labels have the names of the win panel's with a 1 added, such as
        // "Total1".
        std::string suffix = c.won ? "" : "1";
        EXPECT_EQ(gm().Win_Panel->activeSelf(), c.won);
        EXPECT_EQ(gm().Failed_Panel->activeSelf(), !c.won);
        EXPECT_EQ(label(*world, "Cash" + suffix), std::to_string(c.score));
        EXPECT_EQ(label(*world, "HeadShot" + suffix), std::to_string(c.headshots));
        EXPECT_EQ(label(*world, "Total" + suffix), std::to_string(c.total));
        EXPECT_EQ(label(*world, "kill" + suffix), c.won ? "4" : "2");
        EXPECT_EQ(label(*world, "Timer" + suffix), label(*world, "tim"));
        EXPECT_EQ(label(*world, "text"), "  " + std::to_string(c.score));
        EXPECT_EQ(cash(), c.cashAfter);
        EXPECT_EQ(world->clock().timeScale(), 0.0f);
        EXPECT_TRUE(audioPaused());
        EXPECT_EQ(world->prefs().getInt("LevelUnlocked3"), c.won ? 1 : 0);
    }
}

// Winning and failing are handled independently within a frame. Each fills its own panel and pays
// 40 + 1 * 100 = 140, which makes 280, and the further frames add nothing.
TEST_F(MissionTest, DeathInTheFrameOfTheLastKillShowsBothPanelsAndPaysTwice) {
    play(1);
    seconds(2);
    game::uiManager::score = 40;
    GameManager::HeadSho = 1;
    killAll(0);
    GameManager::isFail = true;
    frames(1);

    EXPECT_TRUE(gm().Win_Panel->activeSelf());
    EXPECT_TRUE(gm().Failed_Panel->activeSelf());
    EXPECT_EQ(label(*world, "Total"), "140");
    EXPECT_EQ(label(*world, "Total1"), "140");
    EXPECT_EQ(cash(), 280);
    frames(5);
    EXPECT_EQ(cash(), 280);
}

// Mended fault: without a Failed_Panel every frame of isFail paid the reward again.
TEST_F(MissionTest, AMissingEndPanelIsReportedOnceAtSetUpAndAFailureStillPaysOnlyOnce) {
    struct Case { bool won; const char* logged; int cashAfter; };
    // The two endings differ when their panel is absent. A failure still pays its 40, fills
    // "Total1" and stops time; a win pays nothing, unlocks nothing and leaves time running.
    for (Case c : {Case{false, "no Failed_Panel", 40}, Case{true, "no Win_Panel", 0}}) {
        SCOPED_TRACE(c.logged);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        logs->clear();
        world->log().addSink(logs);
        // Each case takes away the panel of its own ending: the winning one loses the win panel,
        // the failing one the fail panel.
        GameplaySetup setup;
        (c.won ? setup.winPanel : setup.failedPanel) = false;
        play(1, setup);
        seconds(2);
        game::uiManager::score = 40;
        if (c.won) killAll(0);
        else GameManager::isFail = true;
        // Ten frames with the ending condition still true, so a payment or message repeated per
        // frame would show up in the counts.
        frames(10);

        EXPECT_EQ(logs->count(c.logged), 1u);
        EXPECT_EQ(cash(), c.cashAfter);
        EXPECT_EQ(world->clock().timeScale(), c.won ? 1.0f : 0.0f);
        EXPECT_EQ(label(*world, "Total1"), c.won ? "" : "40");
        EXPECT_EQ(world->prefs().getInt("LevelUnlocked2"), 0);
    }
}

TEST_F(MissionTest, WinUnlocksTheLevelAfterTheMenusChoiceOnceAndLogsIt) {
    // Level 40 is the last one with content, yet its win still stores a key for 41, as the key is
    // simply the menu's choice plus one.
    play(40, GameplaySetup().enemiesIn(39, 0));
    frames(1);
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked41"), 1);
    EXPECT_EQ(linesExactly("1"), 1u);

    // Already open: stored value and log stay as they are.
    logs->clear();
    world->prefs().setInt("LevelUnlocked41", 1);
    // Called directly, because a second win can't be reached through frames while the first one
    // has stopped time. With the key already at 1, the "1" isn't logged again.
    gm().Win();
    EXPECT_EQ(linesExactly("1"), 0u);
}

TEST_F(MissionTest, RestartKeepsTheChosenLevelAndStartsTheMissionStateAfresh) {
    play(5, GameplaySetup().enemiesIn(4, 1));
    seconds(2);
    game::uiManager::score = 90;
    GameManager::HeadSho = 2;
    GameManager::isFail = true;
    frames(1);
    ASSERT_TRUE(gm().Failed_Panel->activeSelf());
    // This label follows the running score, not the stored purse, which by now also holds 200 for
    // the two headshots.
    EXPECT_EQ(label(*world, "CashLabel"), "Cash: 90");

    gm().Game_Function("Restart");
    frames(1);  // the load happens at the end of this frame
    // Two loads: the one in play() and the restart.
    EXPECT_EQ(world->scenes().loadCount(), 2);
    EXPECT_EQ(world->clock().timeScale(), 1.0f);
    EXPECT_FALSE(audioPaused());
    EXPECT_EQ(GameManager::HeadSho, 0);
    EXPECT_EQ(game::uiManager::score, 0);
    // The first frame ended with the load, so the new scene's controller and labels get their
    // first frame here. The failure flag and the score label are checked after it.
    frames(1);
    EXPECT_FALSE(GameManager::isFail);
    EXPECT_FALSE(gm().Failed_Panel->activeSelf());
    EXPECT_EQ(label(*world, "CashLabel"), "Cash: 0");
    EXPECT_EQ(game::Menu::levelnum, 5);

    // The menu's choice is still 5, so beating the reloaded level (index 4) unlocks level 6.
    killAll(4);
    frames(1);
    EXPECT_EQ(world->prefs().getInt("LevelUnlocked6"), 1);
}

TEST_F(MissionTest, PauseAndResumeWorkBehindTheWinPanel) {
    play(1, GameplaySetup().enemiesIn(0, 0));
    frames(1);
    ASSERT_TRUE(gm().Win_Panel->activeSelf());

    gm().Game_Function("Pause");
    EXPECT_TRUE(gm().Pause_Panel->activeSelf());
    EXPECT_TRUE(audioPaused());
    EXPECT_EQ(world->clock().timeScale(), 0.0f);
    // Resume sets time and audio going without regard to the win panel, which stays open.
    gm().Game_Function("Resume");
    EXPECT_FALSE(gm().Pause_Panel->activeSelf());
    EXPECT_FALSE(audioPaused());
    EXPECT_EQ(world->clock().timeScale(), 1.0f);
    EXPECT_TRUE(gm().Win_Panel->activeSelf());
    gm().Game_Function("pause");  // keys are exact
    EXPECT_FALSE(gm().Pause_Panel->activeSelf());
}

TEST_F(MissionTest, CrossPromotionButtonsOpenTheirLinkSettings) {
    play(1);
    // One link is replaced and the other keeps its default, which shows that the buttons read the
    // fields when pressed. The recorder lists the links in the order they were opened.
    gm().BusLink = "https://example.com/bus";
    gm().Game_Function("Bus");
    gm().Game_Function("Trolly");
    EXPECT_EQ(world->service<sk::Application>().recorder()->opened(),
              (std::vector<std::string>{"https://example.com/bus", gm().TrollyLink}));
}

TEST_F(MissionTest, MenuAndNextLeaveThroughBuildIndexZero) {
    struct Case { const char* key; int isNext; };
    for (Case c : {Case{"Menu", 0}, Case{"Next", 1}}) {
        SCOPED_TRACE(c.key);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        // Added before play() so that the splash scene takes build index 0 and the gameplay scene
        // comes after it.
        addEmptyScene(*world, "Splash");
        play(1);
        seconds(2);
        // Pausing first stops time and audio, so the checks at the end can tell that leaving the
        // mission doesn't start them again.
        gm().Game_Function("Pause");
        gm().Game_Function(c.key);
        EXPECT_NE(world->findObjectOfType<GameManager>(), nullptr);  // still here until the frame ends
        frames(1);
        EXPECT_EQ(world->scenes().activeIndex(), 0);
        EXPECT_EQ(world->prefs().getInt("IsNext"), c.isNext);
        // The splash scenes, not the mission, put the time back.
        EXPECT_EQ(world->clock().timeScale(), 0.0f);
        EXPECT_TRUE(audioPaused());
    }
}

TEST_F(MissionTest, SceneDataAuthorsTheControllerByItsFieldNames) {
    registerFlow(*world);
    // The scene comes from a data file here instead of addGameplayScene, so the controller's
    // references and settings have to arrive through the field names in that file. The flow's
    // types are registered first so that the loader can create them.
    world->scenes().setBuildList({sk::sceneFromFile(game::kGameplayScene, SKIRMISH_FLOW_FIXTURES "/mission_small.json")});
    world->prefs().setInt("Level_No", 2);
    ASSERT_TRUE(world->scenes().loadNow(0));
    frames(1);

    EXPECT_EQ(gm().Player->localPosition(), (sk::vec3{2, 0, 5}));
    EXPECT_EQ(label(*world, "Enemy"), "2");
    EXPECT_EQ(label(*world, "CashLabel"), "Cash: 0");
    // The 1.5 s lead-in plus half a second of countdown.
    seconds(2);
    EXPECT_EQ(label(*world, "tim"), "0 1 : 0 4");
    for (const char* name : {"EnemyA", "EnemyB"}) world->find(name)->setActive(false);
    frames(1);
    EXPECT_TRUE(gm().Win_Panel->activeSelf());
    EXPECT_EQ(label(*world, "kill"), "3");
}

TEST(CashTest, AddingSaturatesAtBothEndsOfThe32BitStore) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case { std::int32_t start; std::int64_t add; std::int32_t expected; };
    // The sum may reach a limit exactly (kMax - 10 plus 10) but not pass it (plus 11 gives kMax as
    // well). At the lower end, kMin + 5 less 10 stays at kMin. addCash returns the balance it has
    // stored, so both are compared with the same number.
    for (Case c : {Case{0, 550, 550}, Case{kMax - 10, 10, kMax}, Case{kMax - 10, 11, kMax}, Case{kMax, kMax, kMax},
                   Case{kMin + 5, -10, kMin}, Case{100, -30, 70}}) {
        sk::World w;
        w.prefs().setInt("Cash", c.start);
        EXPECT_EQ(game::addCash(w.prefs(), c.add), c.expected) << c.start << " + " << c.add;
        EXPECT_EQ(w.prefs().getInt("Cash"), c.expected);
    }
}

}  // namespace

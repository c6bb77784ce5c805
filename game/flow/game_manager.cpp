/*
 * Drives one mission from set-up to payout. onCreate restores clock and audio, switches on content
 * by the stored level number and places the player; start launches a delayed coroutine that arms
 * the countdown, and update recounts the enemies and spends the time. Win and Failed both stop the
 * game through stopForPanel, and the panel they open (or failurePaid where there is no fail panel)
 * keeps later frames from paying again. The counters and flags shared with other code are static
 * and outlive the component, so HeadSho and isFail are cleared as a mission begins.
 */
#include "game/flow/game_manager.h"

#include <cmath>
#include <cstdlib>

#include "game/flow/current_weapon.h"
#include "game/flow/list_entry.h"
#include "game/flow/menu.h"
#include "game/flow/progress.h"
#include "game/flow/scene_links.h"
#include "game/flow/ui_manager.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/device/application.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/ui/text.h"

namespace game {

// Splits off the last digit and puts the rest before the space: 7 is padded to "07" and gives "0
// 7", 125 gives "12 5", -4 gives "-0 4".
std::string formatTwoPlaces(int value) {
    // Widened first, because the absolute value of the lowest int does not fit in an int.
    std::string digits = std::to_string(std::abs(static_cast<long long>(value)));
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    std::string out = value < 0 ? "-" : "";
    out += digits.substr(0, digits.size() - 1);
    out += ' ';
    out += digits.back();
    return out;
}

namespace {
void show(const sk::Ref<sk::Text>& label, std::string value) {
    if (label) label->text = std::move(value);
}
}  // namespace

void GameManager::onCreate() { setUpLevel(); }

void GameManager::setUpLevel() {
    // stopForPanel and the pause button leave time stopped and audio paused, and a scene load does
    // not have to undo that, so set-up does.
    world().clock().setTimeScale(1);
    world().service<sk::AudioSystem>().setPaused(false);
    HeadSho = 0;

    int levelNo = world().prefs().getInt(keys::Level_No);
    levelnum = levelIndexOf(levelNo);
    int mode = modeOfLevelIndex(levelnum);
    if (mode < 0) {
        // A store edited by hand, or one from before the menu ever ran: play nothing
        // rather than switch on some other level's content.
        world().log().error("GameManager " + entity().path() + ": \"Level_No\" is " + std::to_string(levelNo) +
                            ", not a level from 1 to 40; no level content is switched on");
    } else {
        // Two tests: e says the list has such an entry, *e that the entry refers to an entity.
        // Scenery and music go by mode, the level itself by levelnum.
        if (auto* e = listEntry(*this, env, mode, "env"); e && *e) (*e)->setActive(true);
        if (auto* clip = listEntry(*this, SS, mode, "SS"); clip && Sound) {
            Sound->setClip(*clip);
            Sound->play();
        }
    }

    // A filled Player_FPS overrides the wired Player; an empty one leaves it as it was.
    if (Player_FPS) Player = &Player_FPS->transform();
    levelSwitchedOn = false;
    if (mode >= 0)
        if (auto* e = listEntry(*this, Levels, levelnum, "Levels"); e && *e) {
            (*e)->setActive(true);
            levelSwitchedOn = true;
        }
    // The index is fixed, so the same path comes on whatever the level, even when none was found.
    if (auto* e = listEntry(*this, paths, 2, "paths"); e && *e) (*e)->setActive(true);

    // Only now: the starting point usually sits inside the level just switched on.
    sk::Entity* start = world().findWithTag("StartingPoint");
    MainStartingPoint = start ? &start->transform() : nullptr;
    if (!start)
        world().log().error("GameManager " + entity().path() + ": no active entity tagged \"StartingPoint\"; the player stays where it is");
    if (start && Player) {
        // Local values are copied, so the player lands exactly on the start only if both parents
        // share one frame.
        Player->setLocalPosition(MainStartingPoint->localPosition());
        Player->setLocalEulerAngles(MainStartingPoint->localEulerAngles());
    }
    // Comes after the placement, so a player that was off wakes up already at the start.
    setActive(Player_FPS, true);

    reportMissingScenery();
}

// Said once here rather than silently every frame: what this scene cannot do.
void GameManager::reportMissingScenery() {
    const std::string where = "GameManager " + entity().path() + ": ";
    if (!levelSwitchedOn)
        world().log().error(where + "no level is switched on, so the mission is never won; it is left through its "
                                    "pause and panel buttons");
    if (!Win_Panel) world().log().error(where + "no Win_Panel; the mission can never be won");
    if (!Failed_Panel) world().log().error(where + "no Failed_Panel; a failed mission is paid once and shows no panel");
}

void GameManager::start() {
    isFail = false;
    startRoutine(LLTG());
}

// Without both a minutes and a seconds entry the countdown is never armed and the mission has no
// time limit.
sk::Routine GameManager::LLTG() {
    co_await sk::wait(1.5f);
    if (LetsGo) LetsGo->play();
    const int* minutes = listEntry(*this, min, levelnum, "min");
    const int* seconds = listEntry(*this, sec, levelnum, "sec");
    if (minutes && seconds) {
        m_startingMinutes = *minutes;
        m_seconds = *seconds;
        // 2 minutes and 30 seconds become 150, the one value the countdown spends; the other two
        // are derived from it.
        m_leftTime = static_cast<float>(m_startingMinutes * 60 + m_seconds);
        m_startTimer = true;
    }
    co_await sk::nextFrame();
}

void GameManager::update() {
    show(text, "  " + std::to_string(uiManager::score));

    // An enemy is any active entity with this tag, so one that is switched off or retagged counts
    // as beaten.
    enemiesleft = static_cast<int>(world().countActiveWithTag("Finish"));
    show(Enemy, std::to_string(enemiesleft));

    // No level on, no enemies to count: zero of them is no victory.
    if (enemiesleft == 0 && levelSwitchedOn && Win_Panel && !Win_Panel->activeSelf()) Win();
    if (isFail) Failed();

    if (m_startTimer && m_leftTime > 0) {
        m_leftTime -= world().clock().deltaTime();
        // 125.4 seconds left gives 2 minutes and 5 seconds, shown as "0 2 : 0 5".
        m_startingMinutes = static_cast<int>(std::floor(m_leftTime / 60));
        m_seconds = static_cast<int>(std::floor(std::fmod(m_leftTime, 60.0f)));
        if (m_leftTime > 0) {
            show(tim, formatTwoPlaces(m_startingMinutes) + " : " + formatTwoPlaces(m_seconds));
        } else {
            // Written out because the last step usually overshoots: at -0.01 the floors above give
            // -1, which would read "-0 1".
            show(tim, "0 0 : 0 0");
            m_startTimer = false;
            Failed();
        }
    }
}

int GameManager::killsOfLevel() const {
    const int* count = listEntry(*this, KillCount, levelnum, "KillCount");
    return (count ? *count : 0) - enemiesleft;
}

// Widened before the arithmetic so a large score cannot overflow: score 250 with 3 headshots pays
// 550.
std::int64_t GameManager::missionReward() const { return std::int64_t{uiManager::score} + std::int64_t{HeadSho} * 100; }

// Clearing m_startTimer also makes update skip its countdown block in the same frame, so a win
// cannot be followed by a timeout. A null panel is allowed, and the game still stops.
void GameManager::stopForPanel(sk::Entity* panel) {
    m_startTimer = false;
    if (panel) panel->setActive(true);
    world().clock().setTimeScale(0);
    world().service<sk::AudioSystem>().setPaused(true);
    setAimingCrosshair(world(), false);
}

void GameManager::Win() {
    // Uses Menu's levelnum, not this component's field of the same name, and widens it before
    // adding 1.
    std::string next = keys::levelUnlocked(std::int64_t{Menu::levelnum} + 1);
    if (world().prefs().getInt(next) == 0) {
        // Written only when still 0, so replaying a level leaves an existing unlock value alone.
        world().prefs().setInt(next, 1);
        world().log().info(std::to_string(world().prefs().getInt(next)));
    }

    stopForPanel(Win_Panel.get());
    show(kill, std::to_string(killsOfLevel()));
    show(HeadShot, std::to_string(HeadSho));
    show(Cash, std::to_string(uiManager::score));
    // The label's text is copied as last shown, so the panel repeats the clock the player saw, or
    // stays blank without one.
    show(Timer, tim ? tim->text : std::string());
    std::int64_t total = missionReward();
    show(Total, std::to_string(total));
    addCash(world(), total, "mission reward");
}

void GameManager::Failed() {
    // Without its panel the failure still counts once, or every frame of isFail would pay.
    if (Failed_Panel ? Failed_Panel->activeSelf() : failurePaid) return;
    failurePaid = true;

    stopForPanel(Failed_Panel.get());
    show(kill1, std::to_string(killsOfLevel()));
    show(HeadShot1, std::to_string(HeadSho));
    show(Cash1, std::to_string(uiManager::score));
    show(Timer1, tim ? tim->text : std::string());
    std::int64_t total = missionReward();
    show(Total1, std::to_string(total));
    addCash(world(), total, "mission reward");
}

void GameManager::Game_Function(const std::string& btn) {
    auto& audio = world().service<sk::AudioSystem>();
    if (btn == "Menu") {
        world().scenes().loadScene(0);
    } else if (btn == "Restart") {
        // The time scale is left alone here; setUpLevel puts it back to 1 when the reloaded scene
        // creates its manager.
        world().scenes().loadScene(kGameplayScene);
        audio.setPaused(false);
        setAimingCrosshair(world(), true);
    } else if (btn == "Pause") {
        setActive(Pause_Panel, true);
        audio.setPaused(true);
        world().clock().setTimeScale(0);
        setAimingCrosshair(world(), false);
    } else if (btn == "Resume") {
        setActive(Pause_Panel, false);
        audio.setPaused(false);
        world().clock().setTimeScale(1);
        setAimingCrosshair(world(), true);
    } else if (btn == "Next") {
        // Stored before the load is requested, so the flag is already in place for the scene that
        // follows.
        world().prefs().setInt(keys::IsNext, 1);
        world().scenes().loadScene(0);
    } else if (btn == "Bus") {
        openLink(BusLink);
    } else if (btn == "Trolly") {
        openLink(TrollyLink);
    }
}

void GameManager::openLink(const std::string& url) { world().service<sk::Application>().openUrl(url); }

}  // namespace game

/*
 * Picks one screen to handle per frame: an ad comes first, then a mission, then the menu. Presses
 * share one timestamp, nextPressAt_, so a click on one screen also delays the next click on
 * another. The Fighter has the controls while a mission runs, and lets go of them when an ad, an
 * end panel or giving up takes over. Once finished_ is set nothing here clears it, and further
 * frames do nothing.
 */
#include "app/autopilot/autopilot.h"

#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/ui_manager.h"
#include "platform/ads/ad_networks.h"
#include "platform/core/scene.h"
#include "platform/ui/button_press.h"

namespace sk::app {

namespace {

// How long a person takes between two clicks, and to read an end panel or an ad.
constexpr double kClickPause = 0.4;
constexpr double kReadPause = 1.0;
constexpr double kAdPause = 0.5;
// Nothing to press and no mission for this long: the road is blocked.
constexpr double kIdleLimit = 60;

bool shown(const Ref<Entity>& panel) { return panel && panel->activeInHierarchy(); }

}  // namespace

Autopilot::Autopilot(AutopilotPlan plan) : plan_(plan), level_(plan.firstLevel) {}

Autopilot::~Autopilot() = default;

void Autopilot::frame(World& world) {
    if (finished_) return;
    double now = world.clock().realTimeExact();
    if (idleSince_ < 0) idleSince_ = now;

    if (auto* ads = world.findService<ads::AdNetworks>(); ads && ads->visibleNow().fullScreen) {
        fighter_.release();
        closeFullScreenAd(world);
        return;
    }
    adSeenAt_ = -1;

    if (auto* gm = world.findObjectOfType<game::GameManager>()) {
        idleSince_ = now;
        mission(world, *gm);
        return;
    }
    if (game::Menu::inst && game::Menu::inst->entity().activeInHierarchy()) {
        menu(world);
    }
    // Reached after menu() too: a loading panel that never goes away presses nothing, leaves
    // idleSince_ alone and ends here.
    if (now - idleSince_ > kIdleLimit) giveUp("no mission started in " + std::to_string(int(kIdleLimit)) + " s on scene '" +
                                              world.scenes().activeName() + "'");
}

void Autopilot::closeFullScreenAd(World& world) {
    double now = world.clock().realTimeExact();
    // The first frame of an ad stamps the time: one seen at 10.0 s is closed at 10.5 s or the
    // first frame after, and the next press waits 0.4 s more.
    if (adSeenAt_ < 0) adSeenAt_ = now;
    if (now - adSeenAt_ < kAdPause) return;
    world.service<ads::AdNetworks>().closeFullScreen(ads::UserAction::Closed);
    adSeenAt_ = -1;
    nextPressAt_ = now + kClickPause;
}

void Autopilot::menu(World& world) {
    game::Menu& m = *game::Menu::inst;
    if (shown(m.Loading)) return;  // the level is chosen; the mission loads by itself
    double now = world.clock().realTimeExact();
    if (now < nextPressAt_) return;

    std::string levelName = std::to_string(level_);
    if (!findButtons(world, "Level_Selection_Fun", levelName).empty()) {
        PressResult r = pressButton(world, "Level_Selection_Fun", levelName);
        nextPressAt_ = now + kClickPause;
        idleSince_ = now;
        // Three presses may go by without a mission; the fourth gives up. mission() sets the count
        // back to zero once play is under way.
        if (r == PressResult::NotInteractable) giveUp("level " + levelName + " is locked");
        else if (++levelPresses_ > 3) giveUp("pressing level " + levelName + " does not start it");
        return;
    }
    // the level's panel is not open: back out of a wrong one, or open its mode
    std::string mode = "M" + std::to_string((level_ - 1) / 10 + 1);
    // Ten levels share a mode: level 10 gives M1, level 11 gives M2. The first button found is
    // pressed and the rest wait for a later frame, one click at a time.
    for (const char* key : {mode.c_str(), "LevelBack", "Play"})
        if (press(world, "Menu_Function", key)) return;
}

bool Autopilot::press(World& world, const char* method, const std::string& arg) {
    if (findButtons(world, method, arg).empty()) return false;
    double now = world.clock().realTimeExact();
    pressButton(world, method, arg);
    nextPressAt_ = now + kClickPause;
    idleSince_ = now;
    return true;
}

void Autopilot::mission(World& world, game::GameManager& gm) {
    bool won = shown(gm.Win_Panel);
    if (won || shown(gm.Failed_Panel)) {
        missionOver(world, gm, won);
        return;
    }
    levelPresses_ = 0;
    if (shown(gm.Pause_Panel)) {
        if (plan_.resumePauses && world.clock().realTimeExact() >= nextPressAt_) press(world, "Game_Function", "Resume");
        return;
    }
    fighter_.frame(world);
}

void Autopilot::missionOver(World& world, game::GameManager& gm, bool won) {
    double now = world.clock().realTimeExact();
    // The end panel stays up for many frames, so a mission is counted once per GameManager object
    // and later frames go straight to the press below.
    if (recorded_ != &gm) {
        recorded_ = &gm;
        fighter_.release();
        MissionResult r;
        r.level = gm.levelnum + 1;
        r.won = won;
        r.timeLeft = gm.m_leftTime;
        r.kills = gm.killsOfLevel();
        r.headshots = game::GameManager::HeadSho;
        r.missionCash = game::uiManager::score;
        r.totalCash = world.prefs().getInt("Cash");
        r.playTime = world.clock().timeSinceLevelLoad();
        missions_.push_back(r);
        ++attempts_;
        // Runs before level_ moves on, so a listener that asks level() still gets the level being
        // played.
        if (onMission) onMission(r);
        nextPressAt_ = now + kReadPause;
        if (!plan_.pressAtEnd) {
            finished_ = true;
            return;
        }
        if (won) {
            attempts_ = 0;
            if (r.level >= plan_.lastLevel) {
                finished_ = true;
                return;
            }
            level_ = r.level + 1;
        } else if (attempts_ >= plan_.attemptsPerLevel) {
            // With three attempts per level the third loss in a row ends the run; a win sets the
            // count back to zero.
            giveUp("level " + std::to_string(r.level) + " lost " + std::to_string(attempts_) + " times");
            return;
        }
    }
    if (now < nextPressAt_) return;
    const char* key = won ? "Next" : "Restart";
    if (!press(world, "Game_Function", key)) giveUp(std::string("the end panel has no \"") + key + "\" button");
}

void Autopilot::giveUp(std::string why) {
    // No later frame would lift the keys, as frame() returns at once when finished_ is set.
    fighter_.release();
    finished_ = true;
    problem_ = std::move(why);
}

} // namespace sk::app

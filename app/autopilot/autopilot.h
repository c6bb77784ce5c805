#pragma once
// The autopilot: plays the game as a person would. From build index 0 it sits through the
// splash scenes, closes the full-screen ads it is shown, presses "Play", the mode and the
// level button in the menu, fights the mission through the player's controls (Fighter),
// and at the end panel presses "Next" (won) or "Restart" (failed).
//
// The program (or the scenario host) calls frame() once per frame before the world steps.

#include <functional>
#include <string>
#include <vector>

#include "app/autopilot/fighter.h"
#include "app/autopilot/mission_result.h"
#include "platform/core/object.h"
#include "platform/core/world.h"

namespace game {
class GameManager;
}

namespace sk::app {

struct AutopilotPlan {
    int firstLevel = 1;
    int lastLevel = 1;         // plays firstLevel..lastLevel in order, each to a win
    int attemptsPerLevel = 3;  // missions per level before it gives up
    // Press "Next"/"Restart" at the end panel. Off, it stops at the panel of the first
    // mission it sees end (a scenario checks the panel then).
    bool pressAtEnd = true;
    // Press "Resume" on the pause panel. Off (in the window), a pause made at the keyboard
    // holds until the keyboard lifts it; the autopilot waits.
    bool resumePauses = true;
};

class Autopilot {
public:
    explicit Autopilot(AutopilotPlan plan = {});
    ~Autopilot();  // out of line: inlined into its hosts it draws a false uninitialised-use warning

    void frame(World& world);
    // Lets go of the player's controls.
    void release() { fighter_.release(); }

    // Every planned level won, or it stopped at an end panel as asked, or it gave up.
    bool finished() const { return finished_; }
    // Why it gave up (a level lost too often, a locked level, a screen with nothing to
    // press); empty while playing or after a clean finish.
    const std::string& problem() const { return problem_; }
    const std::vector<MissionResult>& missions() const { return missions_; }
    int level() const { return level_; }
    const Fighter& fighter() const { return fighter_; }

    // Told of each mission as its end panel comes up.
    std::function<void(const MissionResult&)> onMission;

private:
    void closeFullScreenAd(World& world);
    void menu(World& world);
    void mission(World& world, game::GameManager& gm);
    void missionOver(World& world, game::GameManager& gm, bool won);
    bool press(World& world, const char* method, const std::string& arg);
    void giveUp(std::string why);

    AutopilotPlan plan_;
    Fighter fighter_;
    int level_ = 1;
    int attempts_ = 0;
    bool finished_ = false;
    std::string problem_;
    std::vector<MissionResult> missions_;

    Ref<game::GameManager> recorded_;  // the mission whose end is already counted
    double nextPressAt_ = 0;           // real time: a person clicks, looks, clicks again
    double adSeenAt_ = -1;
    double idleSince_ = -1;            // real time since nothing on screen could be pressed
    int levelPresses_ = 0;
};

} // namespace sk::app

// Hostile stored values: a store edited by hand or damaged on disk, played through the real
// game over the source tree's content with the autopilot at the controls. The sanitizers of
// the sanitize pass catch a read outside a list; here each case must keep playing to the
// end panel of level 1 and keep the money rules (a sum stops at the 32-bit ends, no wrap).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/autopilot/autopilot.h"
#include "app/autopilot/autoplay.h"
#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/kit_hooks.h"
#include "game/flow/menu.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/button_press.h"
#include "platform/ui/text.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr const char* kMission = "Obstacle Course Test";
constexpr float kFrame = 1.0f / 60.0f;

bool shown(const sk::Ref<sk::Entity>& e) { return e && e->activeInHierarchy(); }

// The real game booted over the stored values, the autopilot playing level 1 and stopping
// at the first end panel.
class HostileGame {
public:
    HostileGame(const std::vector<std::pair<std::string, std::int32_t>>& stored, const char* scene)
        : pilot_(plan()) {
        sk::app::resetGameStatics();
        sk::app::GameOptions options;
        options.contentRoot = SKIRMISH_CONTENT_DIR;
        auto made = sk::app::makeGameWorld(options);
        if (!made) {
            ADD_FAILURE() << made.error();
            return;
        }
        world_ = std::move(*made);
        world_->log().addSink(logs_);
        for (const auto& [key, value] : stored) world_->prefs().setInt(key, value);
        if (sk::Status s = sk::app::bootGame(*world_, scene); !s) ADD_FAILURE() << s.message();
    }
    ~HostileGame() { sk::app::resetGameStatics(); }

    bool ready() const { return world_ != nullptr; }
    sk::World& world() { return *world_; }
    const sk::CaptureSink& logs() const { return *logs_; }
    const sk::app::Autopilot& pilot() const { return pilot_; }

    // Frames without the autopilot, for a case that presses buttons itself.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world_->step(kFrame);
    }
    // Plays with the autopilot until it is done or `limit` real seconds have passed; `atMenu`
    // (if any) has the menu to itself once, from the frame after the menu has started.
    void play(float limit, const std::function<void(HostileGame&)>& atMenu) {
        int menuFrames = 0;
        bool menuDone = !atMenu;
        for (int i = 0; i < static_cast<int>(limit / kFrame) && !pilot_.finished(); ++i) {
            if (!menuDone && world_->scenes().activeName() == "Menu" && game::Menu::inst && ++menuFrames > 2) {
                atMenu(*this);
                menuDone = true;
            }
            if (menuDone || world_->scenes().activeName() != "Menu") pilot_.frame(*world_);
            world_->step(kFrame);
        }
    }

    std::string warningsAndErrors() const {
        std::string out;
        for (const sk::LogLine& l : logs_->lines())
            if (l.level != sk::LogLevel::Info) out += std::string(sk::logLevelName(l.level)) + ": " + l.text + "\n";
        return out;
    }

private:
    static sk::app::AutopilotPlan plan() {
        sk::app::AutopilotPlan p;
        p.pressAtEnd = false;
        return p;
    }

    std::unique_ptr<sk::World> world_;
    std::shared_ptr<sk::CaptureSink> logs_ = std::make_shared<sk::CaptureSink>();
    sk::app::Autopilot pilot_;
};

std::string label(const sk::Ref<sk::Text>& t) { return t ? t->text : "<no label>"; }

void press(sk::World& world, const char* method, const char* arg) {
    EXPECT_EQ(sk::pressButton(world, method, arg), sk::PressResult::Clicked) << method << " " << arg;
}

// A hostile "Level_No" with "IsNext" set (the menu would open on the level list of that
// level's mode): there is no such mode, so the menu must still offer a way on.
void somewhereToGo(HostileGame& g) {
    const game::Menu& m = *game::Menu::inst;
    EXPECT_TRUE(shown(m.Menu_Panel) || shown(m.Modes)) << "a menu with nothing to press";
    EXPECT_FALSE(sk::findButtons(g.world(), "Menu_Function", "Play").empty() &&
                 sk::findButtons(g.world(), "Menu_Function", "M1").empty());
}

// A mission with no level in it: nothing to win and nothing paid, and the pause panel's
// menu button leads back to a menu from which the player goes on.
void leftThroughThePausePanel(HostileGame& g) {
    g.frames(3 * 60);
    auto* gm = g.world().findObjectOfType<game::GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(shown(gm->Win_Panel)) << "a win with nothing fought";
    EXPECT_FALSE(shown(gm->Failed_Panel));
    EXPECT_FALSE(g.logs().contains("(mission reward)"));
    press(g.world(), "Game_Function", "Pause");
    g.frames(1);
    press(g.world(), "Game_Function", "Menu");
    g.frames(2);
    EXPECT_EQ(g.world().scenes().activeName(), "Splash");  // the menu button starts over at build index 0
}

// A shop position past the list opens the first one.
void shopOpensOnTheFirstPosition(HostileGame& g) {
    press(g.world(), "Menu_Function", "Shop");
    g.frames(1);
    const game::Menu& m = *game::Menu::inst;
    EXPECT_TRUE(shown(m.GunSelection));
    EXPECT_EQ(label(m.price1), "$" + std::to_string(m.price.at(0)));
    ASSERT_FALSE(m.GunSel.empty());
    EXPECT_TRUE(shown(m.GunSel[0]));
    press(g.world(), "Menu_Function", "GunSelBack");
    g.frames(1);
}

// In debt: the label shows the debt, and the shop sells nothing.
void debtBuysNothing(HostileGame& g) {
    const game::Menu& m = *game::Menu::inst;
    EXPECT_EQ(label(m.ctext), "-500$");
    press(g.world(), "Menu_Function", "Shop");
    g.frames(1);
    press(g.world(), "CarSelFun", "Left");
    g.frames(1);
    EXPECT_EQ(label(m.price1), "$2000");
    press(g.world(), "Selection1", "Buy");
    g.frames(1);
    EXPECT_EQ(g.world().prefs().getInt("Cash"), -500);
    EXPECT_FALSE(g.logs().contains("(purchase)"));
    press(g.world(), "Menu_Function", "GunSelBack");
    g.frames(1);
}

// A loadout count past the slots gives every slot there is.
void everySlot(HostileGame& g) {
    auto* inventory = g.world().findObjectOfType<game::GameWeaponInventory>();
    ASSERT_NE(inventory, nullptr);
    ASSERT_GT(inventory->slotCount(), 1);
    for (int i = 0; i < inventory->slotCount(); ++i) EXPECT_TRUE(inventory->owned(i)) << "slot " << i;
}

struct HostileCase {
    const char* name;
    std::vector<std::pair<std::string, std::int32_t>> stored;
    const char* scene;  // empty: build index 0, through the splashes and the menu
    // Every warning and error line contains one of these, and each is in some line.
    std::vector<std::string> problems;
    std::function<void(HostileGame&)> atStart;  // before the autopilot takes the controls
    std::function<void(HostileGame&)> atMenu;
    std::function<void(HostileGame&)> afterPlay;
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

std::string levelNoError(int v) {
    return "\"Level_No\" is " + std::to_string(v) + ", not a level from 1 to 40; no level content is switched on";
}
const char* kNoStart = "no active entity tagged \"StartingPoint\"";
const char* kNoLevel = "no level is switched on, so the mission is never won";
// the mission clock's lists have no entry for such a level, so the clock never starts
const char* kNoMinutes = "min has no entry";
const char* kNoSeconds = "sec has no entry";

std::vector<HostileCase> cases() {
    return {
        {"CashNearTheTopSaturates", {{"Cash", kMax - 50}, {"Level_No", 1}}, kMission, {}, {}, {}, {}},
        {"NegativeCash", {{"Cash", -500}}, "", {}, {}, debtBuysNothing, {}},
        {"LevelNoZeroInTheMission", {{"Level_No", 0}}, kMission, {levelNoError(0), kNoStart, kNoLevel, kNoMinutes, kNoSeconds},
         leftThroughThePausePanel, {}, {}},
        {"LevelNo41InTheMission", {{"Level_No", 41}}, kMission, {levelNoError(41), kNoStart, kNoLevel, kNoMinutes, kNoSeconds},
         leftThroughThePausePanel, {}, {}},
        {"LevelNoMinus7InTheMission", {{"Level_No", -7}}, kMission, {levelNoError(-7), kNoStart, kNoLevel, kNoMinutes, kNoSeconds},
         leftThroughThePausePanel, {}, {}},
        {"LevelNoZeroAtTheMenu", {{"Level_No", 0}, {"IsNext", 1}}, "", {"\"Level_No\" is 0"}, {}, somewhereToGo, {}},
        {"LevelNo41AtTheMenu", {{"Level_No", 41}, {"IsNext", 1}}, "", {"\"Level_No\" is 41"}, {}, somewhereToGo, {}},
        {"LevelNoMinus7AtTheMenu", {{"Level_No", -7}, {"IsNext", 1}}, "", {"\"Level_No\" is -7"}, {}, somewhereToGo, {}},
        {"TwoBillionWeapons", {{"TotalWeaponsInInventry", 2'000'000'000}, {"Level_No", 1}}, kMission,
         {"\"TotalWeaponsInInventry\" is 2000000000 but there are 6 weapon slots; giving those"}, {}, {}, everySlot},
        {"WeaponNo9", {{"Weapon_No", 9}}, "", {"\"Weapon_No\" is 9, not a shop position from 0 to 5; the shop opens on position 0"},
         {}, shopOpensOnTheFirstPosition, {}},
        {"CO2", {{"CO", 2}}, "", {}, {}, {}, {}},
    };
}

class HostileValueTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileValueTest, KeepsPlayingToTheEndPanelAndKeepsTheMoneyRules) {
    const HostileCase& c = GetParam();
    HostileGame g(c.stored, c.scene);
    ASSERT_TRUE(g.ready());
    std::int64_t cashBefore = g.world().prefs().getInt("Cash");

    if (c.atStart) c.atStart(g);
    g.play(120.0f, c.atMenu);

    ASSERT_TRUE(g.pilot().finished()) << "still playing on scene '" << g.world().scenes().activeName() << "'";
    EXPECT_EQ(g.pilot().problem(), "");
    EXPECT_EQ(g.world().scenes().activeName(), kMission);
    ASSERT_EQ(g.pilot().missions().size(), 1u);
    const sk::app::MissionResult& m = g.pilot().missions()[0];
    EXPECT_TRUE(m.won);
    auto* gm = g.world().findObjectOfType<game::GameManager>();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(shown(gm->Win_Panel));
    EXPECT_GT(m.missionCash, 0);

    std::int64_t reward = std::int64_t{m.missionCash} + 100 * std::int64_t{m.headshots};
    std::int32_t expected = static_cast<std::int32_t>(std::min<std::int64_t>(cashBefore + reward, kMax));
    EXPECT_EQ(g.world().prefs().getInt("Cash"), expected);
    EXPECT_TRUE(g.logs().contains("(mission reward) = " + std::to_string(expected)));

    if (c.afterPlay) c.afterPlay(g);

    std::string problems = g.warningsAndErrors();
    for (const std::string& p : c.problems) EXPECT_TRUE(problems.find(p) != std::string::npos) << "no line says: " << p;
    for (const sk::LogLine& l : g.logs().lines()) {
        if (l.level == sk::LogLevel::Info) continue;
        bool known = std::any_of(c.problems.begin(), c.problems.end(),
                                 [&](const std::string& p) { return l.text.find(p) != std::string::npos; });
        EXPECT_TRUE(known) << "unexpected " << sk::logLevelName(l.level) << ": " << l.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Stored, HostileValueTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

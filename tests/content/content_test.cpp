// The game's content as the real loader builds it: the build order, the menu's level
// buttons and shop, every button's key, the wiring of the screens, and the forty levels
// on their environments' nav meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/ads/share_and_rate.h"
#include "game/flow/daily_reward_hook.h"
#include "game/flow/game_manager.h"
#include "game/flow/hud_readout.h"
#include "game/flow/quality_options.h"
#include "game/flow/menu.h"
#include "game/flow/mission_extras.h"
#include "game/flow/splash.h"
#include "game/flow/kit_hooks.h"
#include "game/npc/ai.h"
#include "game/npc/laser_pointer.h"
#include "platform/core/reflect.h"
#include "platform/core/scene.h"
#include "platform/media/animator.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"
#include "platform/kit/npc_spawner.h"
#include "platform/kit/waypoint_group.h"
#include "platform/ui/button.h"
#include "app/desktop/ui_layout.h"
#include "platform/ui/text.h"
#include "tests/content/content_world.h"

namespace sk::testing {
namespace {

// The build order test pins this name to index 3 of the build list, so a load by name here and a
// load by that index reach the same scene.
constexpr const char* kGameplay = "Obstacle Course Test";

// The keys each string dispatcher acts on; any other key does nothing, so a button bound
// to one is dead.
const std::map<std::string, std::set<std::string>>& dispatcherKeys() {
    // The table is keyed by method name alone, not by component type. It is checked both ways: a
    // bound key missing here fails, and so does a key listed here that no scene's button uses, so
    // a new key needs both its entry and its button.
    static const std::map<std::string, std::set<std::string>> keys = {
        {"Menu_Function", {"Play", "Sett", "Coin", "Tal", "Free", "Shop", "M1", "M2", "M3", "M4", "GunSelBack",
                           "Mode_Back", "LevelBack", "Sett_Back", "Tal_Back", "Free_Back", "Off", "On", "Exit",
                           "privacy", "rate", "more", "Zombie", "Sniper"}},
        {"Game_Function", {"Menu", "Restart", "Pause", "Resume", "Next", "Bus", "Trolly"}},
        {"CarSelFun", {"Right", "Left"}},
        {"Selection1", {"Select", "Buy"}},
        {"LinkClicks", {"FaceBook", "Twitter", "Youtube", "WatchAds"}},
        {"Calendar_Function", {"Claim", "Close"}},
        {"Quality_Function", {"Shadows", "Resolution"}},
    };
    return keys;
}

// googletest builds a new fixture object for each test, so each test gets a world of its own and
// loads the scenes it needs itself.
class Content : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the bodies can use world()
    // without testing the pointer again.
    void SetUp() override {
        cw = makeContentWorld();
        ASSERT_TRUE(cw.world);
    }

    World& world() { return *cw.world; }

    // A fatal assertion leaves only the function it stands in, which must return void. After a
    // failed load the caller therefore carries on, and its next checks report too.
    void load(std::string_view scene) {
        Status s = world().scenes().loadNow(scene);
        ASSERT_TRUE(s) << s.message();
    }

    // The one component of the type in the scene, or null after a failure.
    template <class T>
    T* only() {
        // This check is non-fatal because the function returns a value. Callers must test the
        // result for null: both no component and two components give null.
        auto all = world().findObjectsOfType<T>(true);
        EXPECT_EQ(all.size(), 1u) << typeid(T).name();
        return all.size() == 1 ? all.front() : nullptr;
    }

    // Field values as the inspector writes them.
    nlohmann::json field(const Component& c, const std::string& name) {
        const TypeInfo* type = world().types().of(c);
        const FieldInfo* f = type ? type->field(name) : nullptr;
        EXPECT_NE(f, nullptr) << name;
        return f ? f->write(c) : nlohmann::json();
    }

    // Every reference field of the component names something (lists: every entry), but
    // the listed ones, which the component sets itself.
    void expectWired(const Component& c, std::set<std::string> ownState = {}) {
        // The fields come from the type's registration, so a reference field added to a component
        // later is checked with no change here.
        const TypeInfo* type = world().types().of(c);
        ASSERT_NE(type, nullptr);
        for (const FieldInfo& f : type->fields) {
            // The registered type name tells a single reference from a list. "list<ref:" begins
            // with "list<", so a list never passes the single-reference test and the two flags
            // exclude each other.
            const bool ref = f.type == "entity" || f.type == "transform" || f.type.starts_with("ref:");
            const bool refList = f.type == "list<entity>" || f.type == "list<transform>" ||
                                 f.type.starts_with("list<ref:");
            if ((!ref && !refList) || ownState.contains(f.name)) continue;
            nlohmann::json v = f.write(c);
            if (ref) {
                EXPECT_FALSE(v.is_null()) << type->name << "." << f.name << " on " << c.entity().path();
            } else {
                // An empty list fails by itself, since the loop below would have nothing to
                // complain about. A list of one entity and one null fails once, for the null.
                EXPECT_FALSE(v.empty()) << type->name << "." << f.name;
                for (const auto& e : v) {
                    EXPECT_FALSE(e.is_null()) << type->name << "." << f.name;
                }
            }
        }
    }

    ContentWorld cw;
};

TEST_F(Content, EverySceneOfTheBuildListLoadsInTheOrderTheLoadsRelyOn) {
    // There is one inner list for each build index, holding component types that must be present
    // once that scene has loaded.
    const std::vector<std::vector<std::string>> carried = {
        {"Loadings1", "ADManager", "GDPRScript"},  // the consent flow rides on the kept ad manager
        {"LoadingAdsScript", "LetStart"},
        {"Menu", "DailyCoinsCalendar", "ShareAndRate", "MenuAds", "OnLoading"},
        {"GameManager", "NpcRegistry", "CameraControl", "GamePlayAds", "PauseAds", "CompleteAds", "uiManager"},
        {"GameManager1"}};
    const auto& list = world().scenes().buildList();
    // This must be fatal: the loop below uses the same index for both lists.
    ASSERT_EQ(list.size(), carried.size());
    EXPECT_EQ(list[3].name, kGameplay);
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Loading by index and not by name makes the position itself part of the test. All the
        // loads run in one world, one after another, as a play session would.
        Status s = world().scenes().loadNow(static_cast<int>(i));
        ASSERT_TRUE(s) << list[i].name << ": " << s.message();
        for (const std::string& type : carried[i]) {
            // The registered name is turned into a C++ type and compared with the exact dynamic
            // type of each component, so a component of a derived class does not count as its
            // base.
            const TypeInfo* info = world().types().find(type);
            ASSERT_NE(info, nullptr) << type;
            bool found = false;
            for (auto& e : world().entities())
                for (auto& c : e->components()) found = found || std::type_index(typeid(*c)) == info->type;
            EXPECT_TRUE(found) << list[i].name << " has no " << type;
        }
    }
}

TEST_F(Content, MenuHasFortyLevelButtonsInOrderAndSixDistinctWeaponsOnRisingPrices) {
    load("Menu");
    game::Menu* found = only<game::Menu>();
    ASSERT_NE(found, nullptr);
    game::Menu& menu = *found;
    ASSERT_EQ(menu.LevelsArray.size(), 40u);
    // Level numbers start at 1 and the array at 0: LevelsArray[0] must be the button named "1" and
    // LevelsArray[39] the one named "40".
    for (int n = 1; n <= 40; ++n) {
        Entity* b = menu.LevelsArray[n - 1].get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->name(), std::to_string(n));
        EXPECT_NE(b->getComponent<game::LevelUnlocked>(), nullptr) << b->path();
        auto* button = b->getComponent<Button>();
        ASSERT_NE(button, nullptr) << b->path();
        ASSERT_EQ(button->onClick.size(), 1u);
        // All forty bindings are alike, the same method with the button itself as argument, so
        // only the button pressed tells one level from another.
        EXPECT_EQ(button->onClick[0].method, "Level_Selection_Fun");
        EXPECT_EQ(button->onClick[0].arg, ButtonBinding::Arg::Self);
    }
    // the mode's panel holds the mode's ten levels
    const Ref<Entity>* panels[] = {&menu.Level_Selection, &menu.Level_Selection1, &menu.Level_Selection2,
                                   &menu.Level_Selection3};
    // Integer division picks the panel: buttons 1 to 10 give 0, button 11 gives 1 and button 40
    // gives 3. The panel must be the direct parent, so a button moved into a nested container
    // fails.
    for (int n = 1; n <= 40; ++n)
        EXPECT_EQ(&menu.LevelsArray[n - 1]->transform().parent()->entity(), panels[(n - 1) / 10]->get()) << n;

    ASSERT_EQ(menu.GunSel.size(), 6u);
    ASSERT_EQ(menu.GunFeatures.size(), 6u);
    ASSERT_EQ(menu.price.size(), 6u);
    std::set<std::string> names;
    // The set drops duplicates, so two weapons sharing a name would leave five entries and fail
    // the count.
    for (auto& g : menu.GunSel) names.insert(g->name());
    EXPECT_EQ(names.size(), 6u) << "weapon display names form the ownership keys and must differ";
    EXPECT_EQ(menu.price[0], 0);
    // The comparison is strict: two weapons at the same price fail as well as a falling one.
    for (std::size_t i = 1; i < menu.price.size(); ++i) EXPECT_GT(menu.price[i], menu.price[i - 1]) << i;
}

TEST_F(Content, EveryButtonKeyIsOneItsDispatcherKnowsAndEveryScreenKeyHasAButton) {
    // The keys are gathered over all scenes before they are compared, so a key is covered if a
    // button in any one scene uses it.
    std::map<std::string, std::set<std::string>> bound;
    for (const auto& def : world().scenes().buildList()) {
        load(def.name);
        for (Button* b : world().findObjectsOfType<Button>(true)) {
            for (const ButtonBinding& binding : b->onClick) {
                EXPECT_TRUE(binding.target) << b->entity().path();
                auto keys = dispatcherKeys().find(binding.method);
                // Methods outside the table, such as Level_Selection_Fun, have no key to check.
                // For them only the target above is required.
                if (keys == dispatcherKeys().end()) continue;
                EXPECT_TRUE(keys->second.contains(binding.text))
                    << def.name << ": " << b->entity().path() << " calls " << binding.method << " with \""
                    << binding.text << "\", which it does nothing for";
                // An unknown key is recorded too, so it is reported twice: here with the button's
                // path, and again below where the two sets differ.
                bound[binding.method].insert(binding.text);
            }
        }
    }
    // Indexing the map makes an empty set for a dispatcher no button calls, so that case fails as
    // a difference and lists the keys it lacks.
    for (const char* screen : {"Menu_Function", "Game_Function", "CarSelFun", "Selection1", "LinkClicks",
                               "Calendar_Function", "Quality_Function"})
        EXPECT_EQ(bound[screen], dispatcherKeys().at(screen)) << screen << " keys without a button";
}

TEST_F(Content, ScreensAreWiredToEveryEntityTheirComponentsUse) {
    // The null check leaves only this lambda, so a missing component is reported and the others on
    // the list are still examined.
    auto wired = [&](auto* c, std::set<std::string> ownState = {}) {
        ASSERT_NE(c, nullptr);
        expectWired(*c, std::move(ownState));
    };
    load("Menu");
    wired(only<game::Menu>());
    wired(only<game::DailyCoinsCalendar>());
    wired(only<game::ShareAndRate>());
    wired(only<game::QualityOptions>());
    load(kGameplay);
    // The two names are field names of GameManager and must match them exactly, otherwise the
    // exemption has no effect and the fields are checked like the rest.
    wired(only<game::GameManager>(), {"Player", "MainStartingPoint"});
    wired(only<game::HudReadout>());
    load("Loading Ads");
    wired(only<game::LetStart>());
    load("Cutscene");
    wired(only<game::GameManager1>());
}

// The banner slots each screen can show, from its ad moments and the scenes' own calls:
// the splash screen shows only the full-screen app-open ad; the second splash and the menu
// show both small top banners, the menu's loading panel adds the two large bottom ones;
// in the mission the HUD, the pause and both end panels show both small top banners and
// the large bottom-right one.
struct Slot {
    // The name serves only the failure messages. The position and size together give the rectangle
    // through desktop::bannerRect, which also needs the window.
    const char* name;
    ads::AdPosition position;
    ads::AdSize size;
};
constexpr Slot kTopLeftSmall{"top-left small", ads::AdPosition::TopLeft, ads::AdSize::banner()};
constexpr Slot kTopRightSmall{"top-right small", ads::AdPosition::TopRight, ads::AdSize::banner()};
constexpr Slot kBottomLeftLarge{"bottom-left large", ads::AdPosition::BottomLeft, ads::AdSize::mediumRectangle()};
constexpr Slot kBottomRightLarge{"bottom-right large", ads::AdPosition::BottomRight,
                                 ads::AdSize::mediumRectangle()};

// One part of a scene with the banners that can lie over it. The same scene may appear in several
// entries with different roots, because its panels do not all show the same banners.
struct Screen {
    std::string scene;
    std::string root;  // an entity path; its whole subtree, hidden parts too
    std::vector<Slot> slots;
    bool pictures = false;  // its pictures too (the HUD's plates and signs), not only labels and buttons
};

// The comparisons are strict, so rectangles that only share an edge do not meet: one from x 0 with
// width 100 and one starting at x 100 give 100 < 100, which is false.
bool meets(const PixelRect& a, const PixelRect& b) {
    return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x && a.min.y < b.min.y + b.size.y &&
           b.min.y < a.min.y + a.size.y;
}

TEST_F(Content, NoLabelOrButtonMeetsABannerItsScreenCanShowOrAnotherButtonAtSixteenByNineAndFourByThree) {
    const std::vector<Slot> tops = {kTopLeftSmall, kTopRightSmall};
    const std::vector<Slot> mission = {kTopLeftSmall, kTopRightSmall, kBottomRightLarge};
    // Entries of the same scene stand together because the loop below loads a scene only when the
    // name changes. Another order gives the same result with more loads.
    std::vector<Screen> screens = {
        {"Loading Ads", "Canvas", tops},
        {"Menu", "Canvas/Loading", {kTopLeftSmall, kTopRightSmall, kBottomLeftLarge, kBottomRightLarge}},
        {"Menu", "Canvas/Top Bar", {kTopLeftSmall, kTopRightSmall, kBottomLeftLarge, kBottomRightLarge}, true},
        {kGameplay, "Canvas/HUD", mission, true},    {kGameplay, "Canvas/Pause Panel", mission},
        {kGameplay, "Canvas/Win Panel", mission},    {kGameplay, "Canvas/Failed Panel", mission},
    };
    for (const char* panel : {"Menu_Panel", "Modes", "Level_Selection", "Level_Selection1", "Level_Selection2",
                              "Level_Selection3", "GunSelection", "SettingPanal", "DailyCoins", "Talent_Panal",
                              "Free_Panal", "CashAssigned", "ConnectionProb", "AdsPanal"})
        screens.push_back({"Menu", std::string("Canvas/") + panel, tops});

    // 1280 by 720 is sixteen by nine and 960 by 720 is four by three. The name of the loaded scene
    // starts empty for each window, which forces a fresh layout at the new size.
    for (vec2 window : {vec2(1280, 720), vec2(960, 720)}) {
        std::string loaded;
        std::vector<desktop::UiItem> items;
        for (const Screen& screen : screens) {
            if (loaded != screen.scene) {
                load(screen.scene);
                loaded = screen.scene;
                // The items point at entities of the loaded scene, so they have to be laid out
                // again after every load and must not be kept across one.
                items = desktop::layoutUi(world(), window, true);
            }
            // Counts the items compared. Without it a renamed root would match no path and the
            // screen would pass with nothing checked.
            int checked = 0;
            for (const desktop::UiItem& item : items) {
                const std::string path = item.entity->path();
                // The slash keeps similar names apart: "Canvas/Level_Selection" must not take in
                // "Canvas/Level_Selection1", which is a panel of its own.
                if (path != screen.root && !path.starts_with(screen.root + "/")) continue;
                // The root's own picture is left out, so a screen's background may run under a
                // banner while the pictures inside it may not.
                const bool picture = screen.pictures && item.image && item.entity->path() != screen.root;
                // A label with no text covers nothing, so it is passed over unless the same entity
                // is also a button or a picture that counts.
                if (!(item.text && !item.text->text.empty()) && !item.button && !picture) continue;
                ++checked;
                for (const Slot& slot : screen.slots)
                    EXPECT_FALSE(meets(item.rect, desktop::bannerRect(slot.position, slot.size, window)))
                        << screen.scene << ": " << path << " meets the " << slot.name << " banner at " << window.x
                        << " x " << window.y;
            }
            EXPECT_GT(checked, 0) << screen.scene << ": nothing shown under " << screen.root;

            // Nor does a button meet another button or a label of its screen that is not part of it.
            std::vector<const desktop::UiItem*> shown;
            // This pass takes labels and buttons only, even on screens whose pictures were checked
            // above, since a button normally lies on a picture.
            for (const desktop::UiItem& item : items)
                if (item.entity->path().starts_with(screen.root + "/") &&
                    ((item.text && !item.text->text.empty()) || item.button))
                    shown.push_back(&item);
            // A button's own caption lies inside it, so a pair in which one entity is under the
            // other may overlap.
            auto nested = [](const Entity& a, const Entity& b) {
                return a.transform().isChildOf(b.transform()) || b.transform().isChildOf(a.transform());
            };
            // Starting j after i takes each pair once and never compares an item with itself.
            for (std::size_t i = 0; i < shown.size(); ++i)
                for (std::size_t j = i + 1; j < shown.size(); ++j) {
                    const desktop::UiItem& a = *shown[i];
                    const desktop::UiItem& b = *shown[j];
                    // At least one of the two must be a button. Two labels may overlap as far as
                    // this test goes.
                    if ((!a.button && !b.button) || nested(*a.entity, *b.entity)) continue;
                    EXPECT_FALSE(meets(a.rect, b.rect)) << screen.scene << ": " << a.entity->path() << " meets "
                                                        << b.entity->path() << " at " << window.x << " x " << window.y;
                }
        }
    }
}

// A panel over the menu covers what is under it, so each has a button the back key (Esc
// in the window) presses; the video notice goes by itself.
TEST_F(Content, EveryPanelOverTheMainMenuHasAWayBack) {
    load("Menu");
    Entity* canvas = world().find("Canvas");
    ASSERT_NE(canvas, nullptr);
    // Only the canvas's direct children are taken as panels. A panel added there is checked at
    // once, with no list to extend, and one that needs no back button has to be named in the
    // exceptions below.
    for (Transform* child : canvas->transform().children()) {
        const std::string& name = child->entity().name();
        if (name == "Menu_Panel" || name == "Loading" || name == "Top Bar" || name == "AdsPanal") continue;
        bool back = false;
        // The button must be switched on within its panel. The panel itself may be hidden, as
        // activeUnder does not look at the root's own switch.
        for (Entity* e : subtree(child->entity()))
            if (Button* b = e->getComponent<Button>(); b && b->backKey && activeUnder(*e, child->entity())) back = true;
        EXPECT_TRUE(back) << name << " has no button for the back key";
    }
}

// Adds the gameplay scene to the content world, so the level tests can reach all levels and
// environments through its game manager.
class Levels : public Content {
protected:
    void SetUp() override {
        Content::SetUp();
        // The preference is written before the load, so whatever reads it while the scene starts
        // finds level 1.
        world().prefs().setInt("Level_No", 1);
        load(kGameplay);
        gm = only<game::GameManager>();
        ASSERT_NE(gm, nullptr);
    }

    // The index is 0-based, one less than the level number, and must be below Levels.size().
    Entity& level(int index) { return *gm->Levels[static_cast<std::size_t>(index)]; }

    game::GameManager* gm = nullptr;
};

TEST_F(Levels, EveryLevelHasOneStartingPointAndKillCountEqualsItsCountedEnemies) {
    // The sizes are fatal checks because the loop below indexes these lists with the same number.
    ASSERT_EQ(gm->Levels.size(), 40u);
    ASSERT_EQ(gm->KillCount.size(), 40u);
    ASSERT_EQ(gm->min.size(), 40u);
    ASSERT_EQ(gm->sec.size(), 40u);
    ASSERT_EQ(gm->env.size(), 4u);
    ASSERT_EQ(gm->SS.size(), 4u);
    ASSERT_GE(gm->paths.size(), 3u);
    for (int i = 0; i < 40; ++i) {
        int starts = 0, enemies = 0;
        for (Entity* e : subtree(level(i))) {
            // Entities switched off within the level are not counted, neither as starts nor as
            // enemies. The level's own switch does not matter, so levels that are not being played
            // can be counted too.
            if (!activeUnder(*e, level(i))) continue;
            starts += e->tag() == "StartingPoint";
            enemies += e->tag() == "Finish";
        }
        EXPECT_EQ(starts, 1) << level(i).name();
        EXPECT_EQ(enemies, gm->KillCount[i]) << level(i).name();
        EXPECT_GE(enemies, 1) << level(i).name();
        // a countdown a player can beat: time to cross the map for each of them
        EXPECT_GE(gm->min[i] * 60 + gm->sec[i], 60 + 15 * enemies) << level(i).name();
        EXPECT_LT(gm->sec[i], 60);
    }
    // and the fight grows from mode to mode
    for (int m = 1; m < 4; ++m) {
        // The totals of ten levels are compared, not single levels. For m = 1 these are indices 0
        // to 9 against 10 to 19, so one level may have fewer enemies than the level before it.
        int before = 0, now = 0;
        for (int k = 0; k < 10; ++k) before += gm->KillCount[10 * (m - 1) + k], now += gm->KillCount[10 * m + k];
        EXPECT_GT(now, before) << "mode " << m + 1;
    }
}

TEST_F(Levels, EveryEnvironmentLoadsTheNavMeshBakedForItAtContentBuildTime) {
    // `skirmish bake-nav` writes them; an environment changed since reads as missing here.
    auto& nav = world().service<NavSystem>();
    for (auto& env : gm->env) {
        // One environment is active at a time, so the mesh asked for belongs to the only
        // environment that is switched on.
        for (auto& other : gm->env) other->setActive(other.get() == env.get());
        auto* surface = env->getComponent<NavMeshSurface>();
        ASSERT_NE(surface, nullptr) << env->name();
        // The log is cleared before the mesh is requested, so a "baking it" line found afterwards
        // comes from this environment and not an earlier one.
        cw.logs->clear();
        ASSERT_NE(nav.meshOf(*surface), nullptr) << env->name();
        // A mesh that is not null does not show where it came from, so the log is checked as well.
        // The message may read the first log line because it is built only on failure, when the
        // log holds at least one.
        EXPECT_FALSE(cw.logs->contains("baking it"))
            << env->name() << ": run `skirmish bake-nav` and commit content/navmesh\n"
            << cw.logs->lines().front().text;
    }
}

TEST_F(Levels, EverySoldierStandsOnItsEnvironmentsNavMeshAndEveryWaypointAndPickupIsReachable) {
    auto& nav = world().service<NavSystem>();
    for (int m = 0; m < 4; ++m) {
        for (auto& env : gm->env) env->setActive(env.get() == gm->env[m].get());
        auto* surface = gm->env[m]->getComponent<NavMeshSurface>();
        ASSERT_NE(surface, nullptr) << gm->env[m]->name();
        const NavMesh* mesh = nav.meshOf(*surface);
        ASSERT_NE(mesh, nullptr) << gm->env[m]->name() << "\n" << cw.errors();

        // A complete path is not enough, since the end may have been moved to a nearby point of
        // the mesh. The last corner must also lie within half a metre of the target, measured on
        // the ground plane without height. The fatal check leaves only the lambda, so the
        // remaining targets are still tried.
        auto reachable = [&](vec3 from, vec3 to, const std::string& what) {
            auto path = mesh->findPath(from, to, NavAgent::kPlaceTolerance);
            ASSERT_TRUE(path.status.complete() && !path.corners.empty())
                << what << " has no path from the starting point: " << path.status.describe();
            vec3 end = path.corners.back();
            EXPECT_LT(glm::length(vec2(end.x - to.x, end.z - to.z)), 0.5f) << what << " is not reached";
        };
        // Each environment serves ten consecutive levels: m = 2 covers indices 20 to 29.
        for (int i = 10 * m; i < 10 * m + 10; ++i) {
            Entity* start = nullptr;
            for (Entity* e : subtree(level(i)))
                if (e->tag() == "StartingPoint") start = e;
            ASSERT_NE(start, nullptr);
            // The starting point sits one metre above the ground, so it is lowered before the mesh
            // is searched near it.
            const vec3 feet = start->transform().position() - vec3(0, 1, 0);
            ASSERT_TRUE(mesh->nearest(feet, NavAgent::kPlaceTolerance)) << level(i).name() << " starting point";
            // Unlike the enemy count, this loop also takes entities that are switched off, so one
            // enabled later in the mission already has a valid place.
            for (Entity* e : subtree(level(i))) {
                const std::string what = e->path();
                const vec3 p = e->transform().position();
                if (e->getComponent<NavAgent>() || e->getComponent<NpcSpawner>()) {
                    auto on = mesh->nearest(p, NavAgent::kPlaceTolerance);
                    ASSERT_TRUE(on) << what << " is off the nav mesh";
                    // The distance here includes height, so a soldier floating above the floor or
                    // sunk into it fails even where the mesh lies right below or above.
                    EXPECT_LT(glm::length(on->position - p), 0.5f)
                        << what << " stands " << glm::length(on->position - p) << " m from the nav mesh";
                    reachable(feet, p, what);
                }
                if (auto* route = e->getComponent<WaypointGroup>()) {
                    EXPECT_GE(route->transform().children().size(), 2u) << what;
                    for (Transform* wp : route->transform().children()) reachable(feet, wp->position(), wp->entity().path());
                }
                // Pickups hang above the floor, so the point tested is 0.6 lower than the pickup
                // itself.
                if (e->tag() == "Cash" || e->tag() == "Health" || e->tag() == "AmmoCheck")
                    reachable(feet, p - vec3(0, 0.6f, 0), what);
            }
        }
    }
}

TEST_F(Levels, TheFightGrowsWithTheLevelNumberAndEveryKindOfSoldierTurnsUp) {
    // Sums over the ten levels of one mode. The groups are not exclusive: one soldier can count as
    // a hunter and a patrol at once.
    struct Tally {
        int hunters = 0, patrols = 0, patrolOnce = 0, sentries = 0, militia = 0, allies = 0, spawners = 0, lasers = 0;
        float hitPoints = 0;
        int counted = 0;
        // Mutable because the checks read it through a const Tally, and operator[] inserts a zero
        // for a tag that was never counted.
        mutable std::map<std::string, int> pickups;
    };
    std::vector<Tally> modes(4);
    for (int i = 0; i < 40; ++i) {
        Tally& t = modes[static_cast<std::size_t>(i / 10)];
        for (Entity* e : subtree(level(i))) {
            if (auto* ai = e->getComponent<game::AI>()) {
                t.hunters += ai->huntPlayer;
                // Having a route is not enough to count as a patrol: a soldier with a waypoint
                // group who stands watch is left out here.
                t.patrols += ai->waypointGroup && !ai->standWatch;
                t.patrolOnce += ai->patrolOnce;
                t.sentries += ai->standWatch && ai->factionNum == 2;
                t.militia += ai->factionNum == 3;
                t.allies += ai->factionNum == 1 && ai->followOnUse;
                // Only soldiers tagged as counted enemies enter the hit point average, so allies
                // cannot raise or lower it.
                if (e->tag() == "Finish") {
                    ASSERT_NE(ai->factionNum, 1) << e->path() << ": an ally must not count as an enemy";
                    t.hitPoints += e->getComponent<game::CharacterDamage>()->hitPoints;
                    ++t.counted;
                }
            }
            t.spawners += e->getComponent<NpcSpawner>() != nullptr;
            t.lasers += e->getComponent<game::LaserPointer>() != nullptr;
            if (e->tag() == "Cash" || e->tag() == "Health" || e->tag() == "AmmoCheck") ++t.pickups[e->tag()];
        }
    }
    EXPECT_EQ(modes[0].hunters, 0) << "hunters belong to the later levels";
    for (int m = 0; m < 4; ++m) {
        const Tally& t = modes[static_cast<std::size_t>(m)];
        SCOPED_TRACE("mode " + std::to_string(m + 1));
        EXPECT_GT(t.sentries, 0);
        EXPECT_GT(t.patrols, 0);
        EXPECT_GT(t.patrolOnce, 0);
        EXPECT_GT(t.spawners, 0);
        EXPECT_GT(t.allies, 0);
        EXPECT_GT(t.lasers, 0);
        for (const char* tag : {"Cash", "Health", "AmmoCheck"}) EXPECT_GT(t.pickups[tag], 0) << tag;
        if (m > 0) {
            const Tally& before = modes[static_cast<std::size_t>(m - 1)];
            // Averages are compared, so more soldiers alone do not pass: 10 with 1000 points in
            // all and 20 with 2000 both give 100, which fails. A mode with no counted enemy
            // divides zero by zero, and that comparison fails too.
            EXPECT_GT(t.hitPoints / t.counted, before.hitPoints / before.counted) << "tougher soldiers";
        }
        // Hunters and militia are required from the third mode on. The first mode must have no
        // hunters, and the second may go either way.
        if (m > 1) {
            EXPECT_GT(t.hunters, 0);
            EXPECT_GT(t.militia, 0);
        }
    }
}

TEST_F(Levels, SomeLevelsCarrySpawnersAndEveryDoorHasAStateMachineThatOpens) {
    int spawners = 0, doors = 0;
    for (int i = 0; i < 40; ++i)
        for (Entity* e : subtree(level(i))) {
            spawners += e->getComponent<NpcSpawner>() != nullptr;
            if (auto* door = e->getComponent<game::DoorOpener>()) {
                ++doors;
                ASSERT_TRUE(door->door) << e->path();
                auto* animator = door->door->getComponent<Animator>();
                ASSERT_NE(animator, nullptr) << e->path();
                // The index is negative when the controller has no such parameter, so it is
                // checked before it is used on the list.
                int open = animator->controller().parameterIndex("Open");
                ASSERT_GE(open, 0) << e->path();
                EXPECT_EQ(animator->controller().parameters[static_cast<std::size_t>(open)].type, AnimParamType::Bool);
            }
        }
    // Without these counts the test would pass on levels that hold no doors at all.
    EXPECT_GT(spawners, 0);
    EXPECT_GT(doors, 0);
}

}  // namespace
}  // namespace sk::testing

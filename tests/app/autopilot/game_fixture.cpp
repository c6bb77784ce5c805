/*
 * Builds a small but complete game in code for the autopilot's tests. setUpGame registers types
 * and methods, then sets a build list whose entries are functions that run when their scene is
 * loaded. The last of them, buildGameplay, lays out the levels from the layout and wires
 * everything into the fields of one GameManager. Order matters within it: panels have to exist
 * before the buttons and labels that hang from them, and the lists indexed by level are filled
 * together.
 */
#include "tests/app/autopilot/game_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/game_setup.h"
#include "game/ads/ad_manager.h"
#include "game/ads/register.h"
#include "game/camera/camera_control.h"
#include "game/camera/register.h"
#include "game/flow/game_manager.h"
#include "game/flow/kit_hooks.h"
#include "game/flow/splash.h"
#include "game/flow/ui_manager.h"
#include "game/npc/ai.h"
#include "game/npc/npc_attack.h"
#include "game/npc/register.h"
#include "platform/core/camera.h"
#include "platform/core/scene.h"
#include "platform/core/scene_file.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/npc_registry.h"
#include "platform/kit/player_motor.h"
#include "platform/media/animator.h"
#include "platform/media/animator_controller.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/colliders.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "tests/game/flow/menu_scene.h"
#include "tests/support/player_rig.h"

namespace autotest {

using namespace sk;

namespace {

// A name already in the library is reused, so asking twice does not add the clip twice.
ClipRef clip(World& w, const std::string& name) {
    auto& lib = w.service<AudioLibrary>();
    if (auto c = lib.find(name)) return c;
    return lib.add(name, 0.5f).value();
}

// Floor and walls alike are marked navigation static, as both shape where the level's nav mesh
// lets anyone walk.
Entity& box(World& w, const std::string& name, Transform* parent, const Box& b) {
    Entity& e = w.createEntity(name, parent);
    e.transform().setPosition(b.centre);
    auto& c = e.addComponent<BoxCollider>();
    c.size = b.size;
    c.navigationStatic = true;
    return e;
}

// The shipped soldier, set as a level's data sets it. A hunter is out of the mission's count
// and runs at the player, as a reinforcement does.
Status soldier(World& w, Transform* level, vec3 feet, const LevelLayout& layout, int index, bool hunter = false) {
    // Yaw 180 turns the soldier against a start of yaw 0: in the default layout the one at z 15
    // looks back at the player at the origin.
    Result<Entity*> made = instantiatePrefab(w, "prefabs/soldier.json", level, feet, eulerToQuat({0, 180, 0}));
    if (!made) return made.status();
    Entity& e = **made;
    e.setName((hunter ? "Hunter" : "Soldier") + std::to_string(index));
    // This replaces the tag the prefab came with. KillCount in buildGameplay leaves hunters out
    // too, since it takes only the size of `enemies`.
    if (hunter) e.setTag("Untagged");
    // The prefab has to carry NPCAttack, CharacterDamage and AI, because these pointers are used
    // without a check.
    e.getComponent<game::NPCAttack>()->damage = layout.enemyDamage;
    auto* receiver = e.getComponent<game::CharacterDamage>();
    receiver->scorepoint = layout.scorepoint;
    receiver->hitPoints = layout.enemyHitPoints;
    e.getComponent<game::AI>()->huntPlayer = hunter;
    return {};
}

Entity& pickup(World& w, Transform* level, const Pickup& p) {
    Entity& e = w.createEntity(p.tag + "Pickup", level);
    e.setTag(p.tag);
    // Raised by half the height of the unit cube so that it stands on the ground: with `at` at y 0
    // it reaches from 0 to 1.
    e.transform().setPosition(p.at + vec3(0, 0.5f, 0));
    auto& c = e.addComponent<BoxCollider>();
    c.size = vec3(1);
    c.isTrigger = true;
    return e;
}

Entity& level(World& w, Transform* root, int number, const LevelLayout& layout) {
    Entity& lv = w.createEntity("Level" + std::to_string(number), root);
    // Switched off before anything is added: all 40 levels are built on the same spot, and their
    // floors, walls and soldiers must not be live together.
    lv.setActive(false);
    lv.addComponent<NavMeshSurface>();
    // One unit thick and centred at -0.5, so its top is at y 0, where feet are placed. A side of
    // 60 covers -30 to 30 in x and z.
    box(w, "Floor", &lv.transform(), {{0, -0.5f, 0}, {layout.floor, 1, layout.floor}});
    for (std::size_t i = 0; i < layout.walls.size(); ++i) box(w, "Wall" + std::to_string(i), &lv.transform(), layout.walls[i]);
    Entity& start = w.createEntity("Start", &lv.transform());
    start.setTag("StartingPoint");
    start.transform().setLocalPosition(layout.start);
    start.transform().setLocalEulerAngles({0, layout.startYaw, 0});
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A
    // soldier that fails to load fails the test, but the level is still finished.
    for (std::size_t i = 0; i < layout.enemies.size(); ++i)
        EXPECT_TRUE(soldier(w, &lv.transform(), layout.enemies[i], layout, int(i)));
    for (std::size_t i = 0; i < layout.hunters.size(); ++i)
        EXPECT_TRUE(soldier(w, &lv.transform(), layout.hunters[i], layout, int(i), true));
    for (const Pickup& p : layout.pickups) pickup(w, &lv.transform(), p);
    return lv;
}

// The key names the entity and is also the argument: "Next" makes "NextButton", whose binding
// passes "Next" to Game_Function, which is how pressButton can find it.
void gameButton(World& w, Entity& gm, Transform* parent, const std::string& key) {
    Entity& e = w.createEntity(key + "Button", parent);
    auto& b = e.addComponent<Button>();
    ButtonBinding binding;
    binding.target = &gm;
    binding.component = "GameManager";
    binding.method = "Game_Function";
    binding.arg = ButtonBinding::Arg::String;
    binding.text = key;
    b.onClick.push_back(binding);
}

Ref<Text> label(World& w, const std::string& name, Transform* parent) {
    return &w.createEntity(name, parent).addComponent<Text>();
}

Status buildGameplay(World& w, const GameLayout& layout) {
    Entity& root = w.createEntity("Gameplay");
    Entity& gmEntity = w.createEntity("GameManager", &root.transform());
    auto& gm = gmEntity.addComponent<game::GameManager>();
    w.createEntity(kNpcManagerName).addComponent<NpcRegistry>();

    // Level n lands at index n - 1 in all four lists, so level 10 is at 9. Push to each of them on
    // every pass, or the later levels get another level's count or time.
    for (int n = 1; n <= 40; ++n) {
        const LevelLayout& ls = layout.level(n);
        gm.Levels.push_back(&level(w, &root.transform(), n, ls));
        gm.KillCount.push_back(static_cast<int>(ls.enemies.size()));
        gm.min.push_back(ls.minutes);
        gm.sec.push_back(ls.seconds);
    }
    for (int i = 0; i < 3; ++i) {
        Entity& p = w.createEntity("Paths" + std::to_string(i), &root.transform());
        p.setActive(false);
        gm.paths.push_back(&p);
    }
    // Env and music are filled in pairs: env[2] is Env2 and SS[2] is Music2.
    for (int m = 0; m < 4; ++m) {
        Entity& e = w.createEntity("Env" + std::to_string(m), &root.transform());
        e.setActive(false);
        gm.env.push_back(&e);
        gm.SS.push_back(clip(w, "Music" + std::to_string(m)));
    }
    // Without a player the build stops here and hands the status back to whoever loads the scene.
    Result<sk::testing::PlayerRig> player = sk::testing::loadShippedPlayer(w);
    if (!player) return player.status();
    gm.Player_FPS = player->player;

    Entity& canvas = w.createEntity("Canvas");
    Transform* c = &canvas.transform();
    // Pairs each GameManager field with its entity name, so that the three panels are made alike
    // and start hidden.
    for (auto [field, name] : {std::pair{&gm.Pause_Panel, "Pause_Panel"}, {&gm.Win_Panel, "Win_Panel"},
                               {&gm.Failed_Panel, "Failed_Panel"}}) {
        Entity& panel = w.createEntity(name, c);
        panel.setActive(false);
        *field = &panel;
    }
    // Pause sits on the canvas itself, so no panel hides it. Menu and Restart each exist twice,
    // under the win and the failed panel; findButtons looks only at active entities, so the open
    // panel decides which one is clicked.
    gameButton(w, gmEntity, c, "Pause");
    gameButton(w, gmEntity, &gm.Pause_Panel->transform(), "Resume");
    for (const char* key : {"Next", "Menu", "Restart"}) gameButton(w, gmEntity, &gm.Win_Panel->transform(), key);
    for (const char* key : {"Menu", "Restart"}) gameButton(w, gmEntity, &gm.Failed_Panel->transform(), key);
    gm.text = label(w, "text", c);
    gm.Enemy = label(w, "Enemy", c);
    gm.tim = label(w, "tim", c);
    Transform* win = &gm.Win_Panel->transform();
    gm.HeadShot = label(w, "HeadShot", win);
    gm.kill = label(w, "kill", win);
    gm.Timer = label(w, "Timer", win);
    gm.Cash = label(w, "Cash", win);
    gm.Total = label(w, "Total", win);
    Transform* fail = &gm.Failed_Panel->transform();
    gm.kill1 = label(w, "kill1", fail);
    gm.HeadShot1 = label(w, "HeadShot1", fail);
    gm.Timer1 = label(w, "Timer1", fail);
    gm.Cash1 = label(w, "Cash1", fail);
    gm.Total1 = label(w, "Total1", fail);
    Entity& cashLabel = w.createEntity("CashLabel", c);
    cashLabel.addComponent<Text>();
    cashLabel.addComponent<game::uiManager>();

    Entity& sound = w.createEntity("Sound");
    gm.Sound = &sound.addComponent<AudioSource>();
    // Neither source may start by itself when the scene loads; they wait for a call to play.
    gm.Sound->setPlayOnAwake(false);
    gm.LetsGo = &w.createEntity("LetsGo").addComponent<AudioSource>();
    gm.LetsGo->setPlayOnAwake(false);
    gm.LetsGo->setClip(clip(w, "LetsGoClip"));
    return {};
}

}  // namespace

void setUpGame(World& world, const GameLayout& layout) {
    // every type the shipped prefabs name, and the game's button operations
    sk::app::registerGameTypes(world.types());
    sk::app::registerGameMethods(world);
    // A failed ASSERT leaves only this function, so the caller carries on with no build list set.
    ASSERT_TRUE(sk::testing::useShippedContent(world));
    world.scenes().setBuildList({{"Splash",
                                  [](World& w) {
                                      w.createEntity("ADManager").addComponent<game::ADManager>();
                                      w.createEntity("Splash").addComponent<game::Loadings1>();
                                      return Status();
                                  }},
                                 {"SplashAds", [](World& w) {
                                      w.createEntity("SplashAds").addComponent<game::LoadingAdsScript>();
                                      return Status();
                                  }}});
    // The splashes have to be in the list already: the menu goes in after them at index 2, and
    // gameplay is then appended to the list read back, at index 3.
    flowtest::addMenuScene(world);
    auto list = world.scenes().buildList();
    // The layout is captured by value because the scene is built later, when the caller's object
    // may be gone: boot({}) passes a temporary.
    list.push_back({game::kGameplayScene, [layout](World& w) { return buildGameplay(w, layout); }});
    world.scenes().setBuildList(std::move(list));
}

} // namespace autotest

#include "tests/game/flow/gameplay_scene.h"

#include <gtest/gtest.h>

#include "app/game_setup.h"
#include "game/flow/ui_manager.h"
#include "platform/core/scene.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/ui/text.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"

namespace flowtest {

namespace {

template <class M>
int valueOr(const M& m, int key, int fallback) {
    // The lookup uses find because the map is const and operator[] would insert missing keys. With
    // no entry for a level, the fallback applies: one enemy, two minutes, zero seconds.
    auto it = m.find(key);
    return it == m.end() ? fallback : it->second;
}

sk::Ref<sk::Text> makeLabel(sk::World& w, const std::string& name, sk::Transform* parent) {
    sk::Entity& e = w.createEntity(name, parent);
    return &e.addComponent<sk::Text>();
}

sk::ClipRef clip(sk::World& w, const std::string& name) {
    auto& lib = w.service<sk::AudioLibrary>();
    // A clip already in the library is reused, so a scene that is loaded again does not add the
    // same name twice.
    if (auto c = lib.find(name)) return c;
    return lib.add(name, 30.0f).value();
}

// The shipped player and soldiers name the game's types and clips; a world that has them
// (registerFlow's, or a test's own) keeps what it has.
sk::Status useGameContent(sk::World& w) {
    if (!w.types().find("AI")) sk::app::registerGameTypes(w.types());
    // One clip stands for the whole shipped set: if player_die is there, the content is taken as
    // loaded.
    if (w.service<sk::AudioLibrary>().find("player_die")) return {};
    return sk::testing::useShippedContent(w);
}

sk::Status build(sk::World& w, const GameplaySetup& setup) {
    if (sk::Status s = useGameContent(w); !s) return s;
    sk::Entity& root = w.createEntity("Gameplay");
    // With the root moved and turned, a start point's local and world placement differ, so code
    // that confuses the two gives a visibly wrong position.
    root.transform().setPosition({100, 0, -50});
    root.transform().setEulerAngles({0, 30, 0});
    sk::Entity& managerEntity = w.createEntity("GameManager", &root.transform());
    auto& gm = managerEntity.addComponent<game::GameManager>();

    // Indices count from 0 but names from 1, so index 0 is the entity Level1. The maps in the
    // setup are keyed by the index.
    for (int i = 0; i < setup.levels; ++i) {
        sk::Entity& level = w.createEntity("Level" + std::to_string(i + 1), &root.transform());
        level.setActive(false);
        sk::Entity& startPoint = w.createEntity("Start", &level.transform());
        startPoint.setTag("StartingPoint");
        // Every level gets its own start: index 2, for example, lies at local (3, 0, 2) and faces
        // 10 degrees, so a player placed for the wrong level is noticed.
        startPoint.transform().setLocalPosition({float(i + 1), 0, 2});
        startPoint.transform().setLocalEulerAngles({0, float(i * 5), 0});
        // An explicit 0 in the map gives a level without enemies, whereas a missing key gives one.
        // The soldiers stand 2 units apart in a row.
        for (int k = 0; k < valueOr(setup.enemies, i, 1); ++k) {
            sk::Result<sk::Entity*> enemy = sk::testing::loadShippedSoldier(
                w, &level.transform(), {float(2 * k), 0, 8}, 180,
                [k](sk::Entity& e) { e.setName("Enemy" + std::to_string(k)); });
            if (!enemy) return enemy.status();
        }
        // These four lists run in parallel: the same index must mean the same level in each, so
        // every pass adds exactly one entry to all of them.
        gm.Levels.push_back(&level);
        gm.KillCount.push_back(setup.killCount);
        gm.min.push_back(valueOr(setup.minutes, i, 2));
        gm.sec.push_back(valueOr(setup.secs, i, 0));
    }
    for (int i = 0; i < 3; ++i) {
        sk::Entity& p = w.createEntity("Paths" + std::to_string(i), &root.transform());
        p.setActive(false);
        gm.paths.push_back(&p);
    }
    // Surroundings and music are paired by index as well, so Env2 goes with Music2.
    for (int m = 0; m < 4; ++m) {
        sk::Entity& e = w.createEntity("Env" + std::to_string(m), &root.transform());
        e.setActive(false);
        gm.env.push_back(&e);
        gm.SS.push_back(clip(w, "Music" + std::to_string(m)));
    }

    sk::Entity& playerRig = w.createEntity("PlayerRig");
    // The rig starts away from the start points and turned another way, so that being placed by
    // the manager shows as a real move.
    playerRig.transform().setPosition({-7, 3, 11});
    playerRig.transform().setEulerAngles({0, -45, 0});
    sk::Result<sk::testing::PlayerRig> player = sk::testing::loadShippedPlayer(w, &playerRig.transform());
    if (!player) return player.status();
    // Off until the controller has placed it, so that its switching it on shows.
    player->player->setActive(false);
    gm.Player_FPS = player->player;

    sk::Entity& canvas = w.createEntity("Canvas");
    sk::Transform* c = &canvas.transform();
    // The panel entity is created in any case, but the manager's reference is filled only when
    // wanted. A test can thus leave the manager without a win or fail panel while the labels below
    // still have a parent.
    auto panel = [&](const char* name, sk::Ref<sk::Entity>& field, bool wanted) -> sk::Entity& {
        sk::Entity& e = w.createEntity(name, c);
        e.setActive(false);
        if (wanted) field = &e;
        return e;
    };
    panel("Pause_Panel", gm.Pause_Panel, true);
    sk::Entity& winPanel = panel("Win_Panel", gm.Win_Panel, setup.winPanel);
    sk::Entity& failedPanel = panel("Failed_Panel", gm.Failed_Panel, setup.failedPanel);
    gm.text = makeLabel(w, "text", c);
    gm.Enemy = makeLabel(w, "Enemy", c);
    gm.tim = makeLabel(w, "tim", c);
    sk::Transform* win = &winPanel.transform();
    gm.HeadShot = makeLabel(w, "HeadShot", win);
    gm.kill = makeLabel(w, "kill", win);
    gm.Timer = makeLabel(w, "Timer", win);
    gm.Cash = makeLabel(w, "Cash", win);
    gm.Total = makeLabel(w, "Total", win);
    sk::Transform* fail = &failedPanel.transform();
    gm.kill1 = makeLabel(w, "kill1", fail);
    gm.HeadShot1 = makeLabel(w, "HeadShot1", fail);
    gm.Timer1 = makeLabel(w, "Timer1", fail);
    gm.Cash1 = makeLabel(w, "Cash1", fail);
    gm.Total1 = makeLabel(w, "Total1", fail);

    sk::Entity& cashLabel = w.createEntity("CashLabel", c);
    cashLabel.addComponent<sk::Text>();
    cashLabel.addComponent<game::uiManager>();

    sk::Entity& sound = w.createEntity("Sound");
    gm.Sound = &sound.addComponent<sk::AudioSource>();
    // With play on awake off, a source that is heard was started by the game's code and not by the
    // scene loading.
    gm.Sound->setPlayOnAwake(false);
    sk::Entity& letsGo = w.createEntity("LetsGo");
    gm.LetsGo = &letsGo.addComponent<sk::AudioSource>();
    gm.LetsGo->setPlayOnAwake(false);
    gm.LetsGo->setClip(clip(w, "LetsGoClip"));
    return {};
}

}  // namespace

// The setup is captured by value because the builder runs later, when the caller's copy may be
// gone, and again on each reload. Scenes already listed keep their indices, and the new one's
// index is returned for loading.
int addGameplayScene(sk::World& world, GameplaySetup setup) {
    auto list = world.scenes().buildList();
    list.push_back({game::kGameplayScene, [setup](sk::World& w) { return build(w, setup); }});
    world.scenes().setBuildList(std::move(list));
    return static_cast<int>(world.scenes().buildList().size()) - 1;
}

int addEmptyScene(sk::World& world, const std::string& name) {
    auto list = world.scenes().buildList();
    list.push_back({name, [name](sk::World& w) {
                        w.createEntity(name + "Root");
                        return sk::Status();
                    }});
    world.scenes().setBuildList(std::move(list));
    return static_cast<int>(world.scenes().buildList().size()) - 1;
}

game::GameManager& gameManager(sk::World& world) {
    auto* gm = world.findObjectOfType<game::GameManager>();
    EXPECT_NE(gm, nullptr) << "no live GameManager";
    return *gm;
}

// The first live entity with this name that carries a Text wins; one without a Text does not end
// the search. If none is found the test is marked failed and an empty string comes back, so the
// caller carries on.
std::string label(sk::World& world, const std::string& name) {
    for (auto& e : world.entities())
        if (e->name() == name && !e->destroyed())
            if (auto* t = e->getComponent<sk::Text>()) return t->text;
    ADD_FAILURE() << "no label " << name;
    return {};
}

// The index counts from 0, and at() throws for one past the last level instead of reading outside
// the list.
sk::Entity& levelEntity(sk::World& world, int levelIndex) {
    return *gameManager(world).Levels.at(static_cast<std::size_t>(levelIndex));
}

std::vector<sk::Entity*> enemiesOf(sk::World& world, int levelIndex) {
    std::vector<sk::Entity*> out;
    // Only direct children are looked at. The start point is one of them too, and the Finish tag
    // is what separates the soldiers from it.
    for (sk::Transform* t : levelEntity(world, levelIndex).transform().children())
        if (t->entity().compareTag("Finish")) out.push_back(&t->entity());
    return out;
}

}  // namespace flowtest

/*
 * Builds the menu scene that the menu tests load and gives them access to it. A test first
 * registers the types and button methods, then adds the scene to the build list; each load runs
 * the builder, which makes the entities and fills the fields of the menu component with them.
 * Buttons hold no code, only a binding with the menu entity, a method name and an argument, so a
 * press depends on that registration. The click sound is recognised by its clip name, which ties
 * the builder to the click counter.
 */
#include "tests/game/flow/menu_scene.h"

#include <gtest/gtest.h>

#include "app/game_setup.h"
#include "game/flow/mission_extras.h"
#include "game/flow/register.h"
#include "platform/core/scene.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/media/audio_system.h"
#include "platform/ui/button.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"

namespace flowtest {

namespace {

// Looks before adding, because the builder runs again on each load while the library stays with
// the world.
sk::ClipRef menuClip(sk::World& w, const std::string& name) {
    auto& lib = w.service<sk::AudioLibrary>();
    if (auto c = lib.find(name)) return c;
    return lib.add(name, 0.2f).value();
}

// `method` is looked up by name at the press, not here, so a misspelt name shows only when the
// button is used. `text` matters for String arguments; Self passes the button's own entity.
sk::Button& button(sk::World& w, const std::string& name, sk::Transform* parent, sk::Entity& menu,
                   const std::string& method, sk::ButtonBinding::Arg arg, const std::string& text = {}) {
    sk::Entity& e = w.createEntity(name, parent);
    auto& b = e.addComponent<sk::Button>();
    sk::ButtonBinding binding;
    binding.target = &menu;
    binding.component = "Menu";
    binding.method = method;
    binding.arg = arg;
    binding.text = text;
    b.onClick.push_back(binding);
    return b;
}

sk::Entity& panel(sk::World& w, const std::string& name, sk::Transform* parent, bool shown = false) {
    sk::Entity& e = w.createEntity(name, parent);
    e.setActive(shown);
    return e;
}

// The menu entity is made before the panels because every button needs it as a target.
sk::Status buildMenu(sk::World& w) {
    using Arg = sk::ButtonBinding::Arg;
    sk::Entity& canvas = w.createEntity("Canvas");
    sk::Transform* c = &canvas.transform();
    sk::Entity& menuEntity = w.createEntity("MenuManager");
    auto& m = menuEntity.addComponent<game::Menu>();

    m.Menu_Panel = &panel(w, "Menu_Panel", c, true);
    for (const char* key : {"Play", "Shop", "Exit", "Sett", "Coin"})
        button(w, std::string(key) + "Button", &m.Menu_Panel->transform(), menuEntity, "Menu_Function", Arg::String, key);
    m.Modes = &panel(w, "Modes", c);
    for (const char* key : {"M1", "M2", "M3", "M4", "Mode_Back"})
        button(w, key, &m.Modes->transform(), menuEntity, "Menu_Function", Arg::String, key);
    m.Loading = &panel(w, "Loading", c);
    m.SettingPanal = &panel(w, "SettingPanal", c);
    // Starts shown, like the main panel, so a test can tell that the menu itself hides it on
    // start.
    m.DailyCoins = &panel(w, "DailyCoins", c, true);
    m.Talent_Panal = &panel(w, "Talent_Panal", c);
    m.Free_Panal = &panel(w, "Free_Panal", c);

    // Pointers to the menu's own fields, so the loop below can fill four differently named members
    // by index.
    sk::Ref<sk::Entity>* selections[] = {&m.Level_Selection, &m.Level_Selection1, &m.Level_Selection2, &m.Level_Selection3};
    for (int mode = 0; mode < 4; ++mode) {
        sk::Entity& p = panel(w, mode == 0 ? "Level_Selection" : "Level_Selection" + std::to_string(mode), c);
        *selections[mode] = &p;
        button(w, "LevelBack", &p.transform(), menuEntity, "Menu_Function", Arg::String, "LevelBack");
        for (int i = 1; i <= 10; ++i) {
            // The name is the level number, and the menu reads it from the entity it is passed:
            // mode 2, button 3 is "23". As the buttons are added in order, level n sits at index n
            // - 1 of LevelsArray.
            auto& b = button(w, std::to_string(mode * 10 + i), &p.transform(), menuEntity, "Level_Selection_Fun", Arg::Self);
            b.entity().addComponent<game::LevelUnlocked>();
            m.LevelsArray.push_back(&b.entity());
        }
    }

    m.GunSelection = &panel(w, "GunSelection", c);
    sk::Transform* shop = &m.GunSelection->transform();
    // Weapon, feature sheet and price share one index, so the three lists must keep the same order
    // and length. All start hidden; the menu shows the chosen pair.
    for (std::size_t i = 0; i < kShopWeapons.size(); ++i) {
        m.GunSel.push_back(&panel(w, kShopWeapons[i], shop));
        m.GunFeatures.push_back(&panel(w, kShopWeapons[i] + "Features", shop));
    }
    m.price = kShopPrices;
    m.GunSelButton = &button(w, "Select", shop, menuEntity, "Selection1", Arg::String, "Select");
    m.GunBuyButton = &button(w, "Buy", shop, menuEntity, "Selection1", Arg::String, "Buy");
    m.LeftBt = &button(w, "Left", shop, menuEntity, "CarSelFun", Arg::String, "Left");
    m.RightBt = &button(w, "Right", shop, menuEntity, "CarSelFun", Arg::String, "Right");
    button(w, "GunSelBack", shop, menuEntity, "Menu_Function", Arg::String, "GunSelBack");
    m.price1 = &w.createEntity("price1", shop).addComponent<sk::Text>();
    m.ctext = &w.createEntity("ctext", c).addComponent<sk::Text>();

    sk::Entity& sounds = w.createEntity("Sounds");
    m.SD = &sounds.addComponent<sk::AudioSource>();
    m.SD->setClip(menuClip(w, "MenuMusic"));
    m.BTS = &w.createEntity("Click", &sounds.transform()).addComponent<sk::AudioSource>();
    // A click source that played by itself on load would be counted as a press.
    m.BTS->setPlayOnAwake(false);
    m.BTS->setClip(menuClip(w, "ClickSound"));
    return {};
}

}  // namespace

// Has to run once for each world before the menu scene is loaded into it.
void registerFlow(sk::World& world) {
    sk::app::registerGameTypes(world.types());
    game::registerFlowMethods(world.service<sk::MethodRegistry>());
}

// The list is copied, extended and set again, so scenes added earlier keep their indices and the
// new one gets the last.
int addMenuScene(sk::World& world) {
    auto list = world.scenes().buildList();
    list.push_back({"Menu", buildMenu});
    world.scenes().setBuildList(std::move(list));
    return static_cast<int>(world.scenes().buildList().size()) - 1;
}

// Searched for on each call, since loading the scene again replaces the menu.
game::Menu& menu(sk::World& world) {
    auto* m = world.findObjectOfType<game::Menu>();
    EXPECT_NE(m, nullptr) << "no live menu";
    return *m;
}

// A running total over the life of the world; tests compare it with a count taken beforehand.
std::size_t clicks(sk::World& world) { return world.service<sk::AudioSystem>().countPlayed("ClickSound"); }

}  // namespace flowtest

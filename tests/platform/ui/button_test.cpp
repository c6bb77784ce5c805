/*
 * Checks that buttons described in JSON call the bound component methods when clicked, pressed by
 * method and argument, or pressed by the back key. A binding goes through two stages: the field
 * codec reads the JSON into ButtonBinding values, then the target and argument paths queued on the
 * Context are resolved against the world. The fixture registers the component types and their
 * callable methods first, because bindings name both by string. The bound methods append to a list
 * of calls, and the tests compare that list to see what ran and in which order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/core/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/button_press.h"
#include "platform/ui/register_ui.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

// Stands in for a game's menu component and records each call as text. The parameter types matter:
// a method may take a string, an entity or nothing, and a binding has to supply the matching kind
// of argument.
struct Menu : Component {
    std::vector<std::string> calls;
    void Menu_Function(std::string btn) { calls.push_back(btn); }
    void Level_Selection_Fun(Entity& lvl) { calls.push_back("level " + lvl.name()); }
    void Share() { calls.push_back("share"); }
    // Runs up to the co_await as part of the call itself, so "asked" is recorded at once and
    // "paid" only if the routine is resumed after the one-second wait.
    Routine Reward(std::string what) {
        calls.push_back("reward " + what + " asked");
        co_await wait(1);
        calls.push_back("reward " + what + " paid");
    }
};
// Adds nothing of its own. The fixture registers it as a type but registers no methods for it, so
// a call on it has to go through what was registered for Menu.
struct GameMenu : Menu {};

// Resolves paths from the scene root once "the file" is built, as the scene loader does.
class Context final : public FieldReadContext {
public:
    explicit Context(World& w) : w_(w) {}
    World& world() override { return w_; }
    // Only queues the path with its callback. Nothing is looked up until finish(), so a binding
    // may name an entity that is created after it was read.
    void resolveLater(std::string path, std::function<Status(Entity&)> apply) override {
        later_.emplace_back(std::move(path), std::move(apply));
    }
    // Resolves the queued paths in order and stops at the first one that fails, returning that
    // error. Later callbacks are then not run.
    Status finish() {
        for (auto& [path, apply] : later_) {
            Entity* e = nullptr;
            for (Entity* root : w_.rootEntities()) {
                // The trailing slash keeps the match to whole names: "Canvas/Panel" matches root
                // "Canvas" and looks up "Panel" below it, while a root named "Can" does not match.
                // The loop has no break, so if two roots share a name the last one that resolves
                // wins.
                const std::string prefix = root->name() + "/";
                if (path == root->name()) e = root;
                else if (path.starts_with(prefix))
                    if (Transform* t = root->transform().find(path.substr(prefix.size()))) e = &t->entity();
            }
            if (!e) return Status::error("no entity '" + path + "'");
            // The callback can refuse the entity it is given, for example when that entity lacks
            // the component the binding names.
            if (Status s = apply(*e); !s) return s;
        }
        return {};
    }

private:
    World& w_;
    std::vector<std::pair<std::string, std::function<Status(Entity&)>>> later_;
};

class ButtonTest : public testing::WorldTest {
protected:
    // Builds Canvas, which carries the Menu, with a child Panel, which has none. The test for
    // refused bindings relies on Panel lacking a Menu.
    ButtonTest() {
        world->types().add<Menu>("Menu");
        world->types().add<GameMenu>("GameMenu");
        auto& methods = world->service<MethodRegistry>();
        methods.add<Menu>("Menu_Function", &Menu::Menu_Function);
        methods.add<Menu>("Level_Selection_Fun", &Menu::Level_Selection_Fun);
        methods.add<Menu>("Share", &Menu::Share);
        methods.add<Menu>("Reward", &Menu::Reward);
        Entity& canvas = world->createEntity("Canvas");
        menu = &canvas.addComponent<Menu>();
        world->createEntity("Panel", &canvas.transform());
    }

    // A button under Canvas/Panel read from scene data, its paths resolved.
    Button& button(const std::string& name, const char* onClick) {
        // Falls back to a root entity when there is no Panel.
        Entity& e = world->createEntity(name, world->find("Panel") ? &world->find("Panel")->transform() : nullptr);
        Button& b = e.addComponent<Button>();
        Context ctx(*world);
        // Reading must come before finish(), since it is the read that queues the paths. A failure
        // is reported through EXPECT, so the helper still returns the button and the test goes on.
        Status s = FieldCodec<std::vector<ButtonBinding>>::read(Json::parse(onClick), b.onClick, ctx);
        EXPECT_TRUE(s.ok()) << s.message();
        s = ctx.finish();
        EXPECT_TRUE(s.ok()) << s.message();
        return b;
    }

    Menu* menu = nullptr;
};

TEST_F(ButtonTest, ClickCallsTheBoundMethodWithItsArgument) {
    struct Case { const char* onClick; const char* buttonName; std::vector<std::string> calls; };
    // Covers each form of argument: a string, the button's own entity, a named entity, none, and a
    // list of bindings run in order. With argSelf the button named "14" passes its own entity, so
    // the menu records "level 14".
    const Case cases[] = {
        {R"({"target": "Canvas", "component": "Menu", "method": "Menu_Function", "arg": "Play"})", "Play", {"Play"}},
        {R"({"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun", "argSelf": true})", "14",
         {"level 14"}},
        {R"({"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun", "argEntity": "Canvas/Panel"})",
         "Pick", {"level Panel"}},
        {R"({"target": "Canvas", "component": "Menu", "method": "Share"})", "Share", {"share"}},
        {R"([{"target": "Canvas", "component": "Menu", "method": "Menu_Function", "arg": "Off"},
             {"target": "Canvas", "component": "Menu", "method": "Share"}])", "Both", {"Off", "share"}},
    };
    for (const Case& c : cases) {
        // All cases share one Menu, so what the previous case recorded has to go first.
        menu->calls.clear();
        Button& b = button(c.buttonName, c.onClick);
        EXPECT_TRUE(b.click()) << c.onClick;
        EXPECT_EQ(menu->calls, c.calls) << c.onClick;
    }
}

// Each switch is restored before the next is tried, so every refused click has a single cause. The
// empty list at the end shows that none of them reached the menu.
TEST_F(ButtonTest, NonInteractableOrSwitchedOffButtonDoesNothing) {
    Button& b = button("Play", R"({"target": "Canvas", "component": "Menu", "method": "Menu_Function", "arg": "Play"})");
    b.interactable = false;
    EXPECT_FALSE(b.click());
    b.interactable = true;
    b.entity().setActive(false);
    EXPECT_FALSE(b.click());
    b.entity().setActive(true);
    b.setEnabled(false);
    EXPECT_FALSE(b.click());
    EXPECT_TRUE(menu->calls.empty());
}

TEST_F(ButtonTest, MethodRegisteredOnATypeReachesItsSubclass) {
    Entity& e = world->createEntity("Shop");
    GameMenu& shop = e.addComponent<GameMenu>();
    // The binding names the base type Menu although Shop holds a GameMenu, so the component lookup
    // has to accept a subclass too.
    Button& b = button("Buy", R"({"target": "Shop", "component": "Menu", "method": "Menu_Function", "arg": "Buy"})");
    b.click();
    EXPECT_EQ(shop.calls, std::vector<std::string>{"Buy"});
}

TEST_F(ButtonTest, GoneTargetIsLoggedNotCalled) {
    Entity& e = world->createEntity("Shop");
    e.addComponent<Menu>();
    Button& b = button("Buy", R"({"target": "Shop", "component": "Menu", "method": "Menu_Function", "arg": "Buy"})");
    world->destroy(e);
    frames(1);
    // A click returns true here even though no method could run: the result tells that the button
    // took the click, not that its target was reached. The log line names the button by its full
    // path.
    EXPECT_TRUE(b.click());
    EXPECT_TRUE(logs->contains("button 'Canvas/Panel/Buy' (Menu.Menu_Function): the target entity is gone"));
}

TEST_F(ButtonTest, BadBindingsAreRefusedWithTheReason) {
    struct Case { const char* onClick; const char* message; };
    const Case cases[] = {
        {R"({"target": "Canvas", "component": "Manu", "method": "Menu_Function", "arg": "x"})",
         "unknown component type 'Manu'"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Menu_Fun", "arg": "x"})",
         "'Menu' has no button method 'Menu_Fun'"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Menu_Function"})",
         "'Menu.Menu_Function' takes a string"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Share", "arg": "x"})", "takes no argument"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun", "arg": "14"})",
         "takes an entity"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun", "argSelf": true,
             "argEntity": "Canvas"})", "give one of"},
        {R"({"target": "Canvas", "component": "Menu", "method": "Share", "args": "x"})", "unknown key \"args\""},
        {R"({"component": "Menu", "method": "Share"})", "needs a string \"target\""},
        {R"([{"target": "Canvas", "component": "Menu", "method": "Share"}, 3])", "binding 1: a binding is an object"},
        {R"({"target": "Canvas/Panel", "component": "Menu", "method": "Share"})",
         "'Canvas/Panel' has no Menu component"},
    };
    // An error may come from either stage. An unknown key is visible in the JSON alone, while a
    // missing component on Canvas/Panel shows only once the path is resolved. Each case gets its
    // own Context, so no queued path carries over.
    for (const Case& c : cases) {
        std::vector<ButtonBinding> v;
        Context ctx(*world);
        Status s = FieldCodec<std::vector<ButtonBinding>>::read(Json::parse(c.onClick), v, ctx);
        if (s.ok()) s = ctx.finish();
        ASSERT_FALSE(s.ok()) << c.onClick;
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

// The form of the argument has to survive: argSelf is written back as argSelf, not as a path to
// the button, and argEntity comes back as the path it was read from.
TEST_F(ButtonTest, BindingsWriteBackAsTheyWereRead) {
    const char* text = R"([{"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun", "argSelf": true},
                           {"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun",
                            "argEntity": "Canvas/Panel"},
                           {"target": "Canvas", "component": "Menu", "method": "Menu_Function", "arg": "Play"}])";
    Button& b = button("1", text);
    EXPECT_EQ(FieldCodec<std::vector<ButtonBinding>>::write(b.onClick), Json::parse(text));
}

TEST_F(ButtonTest, PressFindsTheActiveButtonByMethodAndArgument) {
    const char* play = R"({"target": "Canvas", "component": "Menu", "method": "Menu_Function", "arg": "Play"})";
    // The two buttons fail in different ways. The inactive one is not found at all, while the
    // locked one is found but refuses. An argSelf binding is looked up by the button's name, here
    // "14".
    Button& hidden = button("Play", play);
    hidden.entity().setActive(false);
    Button& locked = button("14", R"({"target": "Canvas", "component": "Menu", "method": "Level_Selection_Fun",
                                      "argSelf": true})");
    locked.interactable = false;

    EXPECT_EQ(pressButton(*world, "Menu_Function", "Play"), PressResult::NotFound) << "only active buttons count";
    EXPECT_EQ(pressButton(*world, "Level_Selection_Fun", "14"), PressResult::NotInteractable);
    EXPECT_EQ(pressButton(*world, "Menu_Function", "play"), PressResult::NotFound) << "keys compare exactly";

    hidden.entity().setActive(true);
    EXPECT_EQ(pressButton(*world, "Menu_Function", "Play"), PressResult::Clicked);
    locked.interactable = true;
    EXPECT_EQ(pressButton(*world, "Level_Selection_Fun", "14"), PressResult::Clicked);
    // Exactly two entries, so the earlier refused presses called nothing.
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"Play", "level 14"}));
}

// A bound routine runs on the component it was called on, so it ends with that component.
TEST_F(ButtonTest, ABoundRoutineRunsOnItsComponent) {
    Button& b = button("Watch", R"({"target": "Canvas", "component": "Menu", "method": "Reward", "arg": "video"})");
    EXPECT_TRUE(b.click());
    EXPECT_EQ(menu->calls, std::vector<std::string>{"reward video asked"});
    // Slightly longer than the one-second wait, so the routine has resumed by the time the list is
    // checked.
    seconds(1.1f);
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"reward video asked", "reward video paid"}));

    b.click();
    // Disabled while the second routine is still waiting. Had it gone on, the last entry would be
    // "paid" rather than "asked".
    menu->setEnabled(false);
    seconds(1.1f);
    EXPECT_EQ(menu->calls.back(), "reward video asked") << "stopped with its component";
}

// The phone's back key presses the back button drawn on top: a later sibling over an
// earlier one, a child over its parent; hidden ones and unmarked ones are passed over.
TEST_F(ButtonTest, TheBackKeyPressesTheTopmostShownBackButton) {
    EXPECT_EQ(pressBackKey(*world), PressResult::NotFound);
    auto back = [&](const char* name, const char* key) {
        Button& b = button(name, (std::string(R"({"target": "Canvas", "component": "Menu", "method": "Menu_Function",
                                              "arg": ")") + key + "\"}").c_str());
        b.backKey = true;
        return &b;
    };
    Button* settings = back("Settings Back", "Sett_Back");
    Button* notice = back("Notice OK", "Ok");
    // Being a child of the notice it is drawn above it, but backKey is not set, so the press has
    // to pass over it.
    world->createEntity("Over", &notice->entity().transform()).addComponent<Button>();  // on top, not a back button

    EXPECT_EQ(pressBackKey(*world), PressResult::Clicked);
    notice->entity().setActive(false);
    EXPECT_EQ(pressBackKey(*world), PressResult::Clicked);
    // A locked back button on top answers NotInteractable, and the list below gains no third
    // entry.
    settings->interactable = false;
    EXPECT_EQ(pressBackKey(*world), PressResult::NotInteractable);
    EXPECT_EQ(menu->calls, (std::vector<std::string>{"Ok", "Sett_Back"}));
}

TEST_F(ButtonTest, SceneFileBindsLevelButtonsToTheMenu) {
    // The fixture registers only the menu types, so Button has to be known before a scene that
    // uses it is loaded.
    registerUiTypes(world->types());
    const char* scene = R"({ "entities": [
        { "name": "Menu", "components": [ { "type": "Menu" } ] },
        { "name": "Levels", "children": [
            { "name": "14", "components": [ { "type": "Button", "fields": { "onClick":
                { "target": "Menu", "component": "Menu", "method": "Level_Selection_Fun", "argSelf": true } } } ] },
            { "name": "Back", "components": [ { "type": "Button", "fields": { "onClick":
                { "target": "Menu", "component": "Menu", "method": "Menu_Function", "arg": "LevelBack" } } } ] } ] } ] })";
    Status s = loadSceneText(*world, scene, "menu.json");
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(pressButton(*world, "Level_Selection_Fun", "14"), PressResult::Clicked);
    EXPECT_EQ(pressButton(*world, "Menu_Function", "LevelBack"), PressResult::Clicked);
    // The scene brings its own Menu entity, separate from the fixture's Canvas, so the calls are
    // read from that one and not from the menu field.
    EXPECT_EQ(world->find("Menu")->getComponent<Menu>()->calls, (std::vector<std::string>{"level 14", "LevelBack"}));

    // Target B exists but is only a button, so the load fails on the binding. The message must
    // carry both the file name and the reason.
    Status bad = loadSceneText(*world, R"({ "entities": [ { "name": "B", "components": [ { "type": "Button",
        "fields": { "onClick": { "target": "B", "component": "Menu", "method": "Share" } } } ] } ] })", "bad.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.message().find("bad.json"), std::string::npos) << bad.message();
    EXPECT_NE(bad.message().find("'B' has no Menu component"), std::string::npos) << bad.message();
}

}  // namespace
}  // namespace sk

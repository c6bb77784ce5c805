// The small mission scripts and the daily-reward hook, through real frames.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/flow/daily_reward_hook.h"
#include "game/flow/game_manager.h"
#include "game/flow/menu.h"
#include "game/flow/mission_extras.h"
#include "game/progress/statics.h"
#include "platform/core/scene.h"
#include "platform/media/animator.h"
#include "platform/physics/colliders.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/game/flow/gameplay_scene.h"
#include "tests/support/world_fixture.h"

namespace {

// The game's static values outlive a world, so they are reset on both sides of each test: before,
// against what earlier tests left behind, and after, for those that follow.
class ExtrasTest : public sk::testing::WorldTest {
protected:
    ExtrasTest() { game::resetStatics(); }
    ~ExtrasTest() override { game::resetStatics(); }
};

TEST_F(ExtrasTest, CutSceneShowsItsThreeShotsThenLoadsTheGameplayScene) {
    sk::Entity* heli1 = nullptr;
    sk::Entity* heli2 = nullptr;
    sk::Entity* drone = nullptr;
    // The builder runs inside loadNow and stores the entities in the test's local pointers, which
    // is why it captures by reference. The pointers are null until then.
    world->scenes().setBuildList({{"CutScene", [&](sk::World& w) {
                                       heli1 = &w.createEntity("Heli1");
                                       heli2 = &w.createEntity("Heli2");
                                       drone = &w.createEntity("Drone");
                                       // All three start hidden, so the one that is showing later
                                       // was switched on by the script.
                                       for (sk::Entity* e : {heli1, heli2, drone}) e->setActive(false);
                                       auto& cut = w.createEntity("Cut").addComponent<game::GameManager1>();
                                       cut.Heli1 = heli1;
                                       cut.Heli2 = heli2;
                                       cut.Drone = drone;
                                       return sk::Status();
                                   }}});
    // This must follow setBuildList, which replaces the whole list, whereas addEmptyScene appends
    // to it. The cut scene therefore keeps index 0.
    flowtest::addEmptyScene(*world, game::kGameplayScene);
    world->clock().setTimeScale(0);  // left paused by a finished mission
    ASSERT_TRUE(world->scenes().loadNow(0));
    // No frame has run yet, so loading the scene is itself enough to lift the pause.
    EXPECT_EQ(world->clock().timeScale(), 1.0f);

    auto shown = [&] { return std::vector<bool>{heli1->activeSelf(), heli2->activeSelf(), drone->activeSelf()}; };
    frames(1);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    // Counted from the start, the checks fall at about 2.9, 5.8, 9.6 and 9.8 s. The last two hold
    // the moment of the load to a window of 0.2 s.
    seconds(2.9f);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    seconds(2.9f);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    seconds(3.8f);
    EXPECT_EQ(world->scenes().activeName(), "CutScene");
    seconds(0.2f);
    EXPECT_EQ(world->scenes().activeName(), game::kGameplayScene);
}

// The lock mark shows whenever the button ends up locked, whatever decided it.
TEST_F(ExtrasTest, LevelButtonIsInteractableOnlyWhenItsKeyReadsOneAndShowsItsLockOtherwise) {
    // A stored 0 locks the button and 1 unlocks it, whatever it was before. Any other value, here
    // 2, leaves it as it was, hence the two cases that differ only in the starting state.
    struct Case { int stored; bool before; bool after; };
    for (Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{2, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.before);
        world->prefs().setInt("LevelUnlocked7", c.stored);
        // The entity's name supplies the number in the preference key: "7" reads LevelUnlocked7.
        sk::Entity& e = world->createEntity("7");
        auto& button = e.addComponent<sk::Button>();
        button.interactable = c.before;
        sk::Entity& lock = world->createEntity("Lock", &e.transform());
        lock.setActive(c.after);  // the wrong way round to begin with
        e.addComponent<game::LevelUnlocked>().lockMark = &lock;
        frames(1);
        EXPECT_EQ(button.interactable, c.after);
        EXPECT_EQ(lock.activeSelf(), !c.after);
        // The next case makes another entity called 7, so this one is destroyed and given a frame
        // to go.
        world->destroy(e);
        frames(1);
    }
}

TEST_F(ExtrasTest, DoorClosesWhenTheFirstOfThePlayersCollidersLeaves) {
    sk::Entity& door = world->createEntity("Door");
    auto& animator = door.addComponent<sk::Animator>();
    // A minimal controller is enough: the opener only sets the Open parameter, and the single
    // state never has to change.
    animator.setController(sk::AnimatorController::fromJson(nlohmann::json::parse(
                                                                R"({"parameters": {"Open": "bool"}, "states": [{"name": "shut", "length": 1}]})"))
                               .value());
    sk::Entity& zone = world->createEntity("DoorZone");
    zone.addComponent<sk::BoxCollider>().isTrigger = true;
    zone.addComponent<game::DoorOpener>().door = &door;

    auto body = [&](const char* name, const char* tag) {
        sk::Entity& e = world->createEntity(name);
        e.setTag(tag);
        // All bodies start outside the zone at the origin, and the first frame runs with them
        // there, so each later move counts as an entry.
        e.transform().setPosition({10, 0, 0});
        e.addComponent<sk::SphereCollider>();
        return &e;
    };
    sk::Entity* feet = body("Feet", "Player");
    sk::Entity* head = body("Head", "Player");
    sk::Entity* crate = body("Crate", "Untagged");
    frames(1);

    crate->transform().setPosition({0, 0, 0});
    frames(1);
    // The crate is inside the trigger by now, but without the Player tag it does not open the
    // door.
    EXPECT_FALSE(animator.getBool("Open"));
    feet->transform().setPosition({0, 0, 0});
    head->transform().setPosition({0, 0.2f, 0});
    frames(1);
    EXPECT_TRUE(animator.getBool("Open"));
    feet->transform().setPosition({10, 0, 0});
    frames(1);
    // The colliders inside are not counted, so one Player collider leaving shuts the door whatever
    // remains.
    EXPECT_FALSE(animator.getBool("Open"));  // the head is still inside
    crate->transform().setPosition({10, 0, 0});
    // The head never left, so it causes no new entry. The feet coming back are what opens the door
    // again.
    feet->transform().setPosition({0, 0, 0});
    frames(1);
    EXPECT_TRUE(animator.getBool("Open"));
}

TEST_F(ExtrasTest, ClaimedDailyRewardPaysAndSaysWhatWasWon) {
    // The first case pays 100 + 50 = 150 and names the amount. The second has amount 0, so the
    // text leaves the number out and the cash stays at 100.
    struct Case { int amount; const char* unit; const char* says; int cash; };
    for (Case c : {Case{50, "Coins", "You got 50 Coins!", 150}, Case{0, "Golden Gun", "You got Golden Gun!", 100}}) {
        SCOPED_TRACE(c.says);
        game::resetStatics();
        // Each case gets a fresh world, so neither the stored cash nor the claimed day carries
        // over from the one before.
        world = std::make_unique<sk::World>();
        world->prefs().setInt("Cash", 100);
        sk::Entity& menuEntity = world->createEntity("Menu");
        auto& menu = menuEntity.addComponent<game::Menu>();
        menu.ctext = &world->createEntity("ctext").addComponent<sk::Text>();
        // The pointer is static and would otherwise not refer to this world's menu, whose label
        // the claim has to refresh.
        game::Menu::inst = &menu;

        sk::Entity& panel = world->createEntity("RewardPanel");
        panel.setActive(false);
        auto& calendar = world->createEntity("DailyCoins").addComponent<game::DailyCoinsCalendar>();
        calendar.rewards = {{c.unit, c.amount, "prize"}};
        calendar.rewardPanel = &panel;
        calendar.rewardImage = &world->createEntity("RewardImage").addComponent<sk::Image>();
        calendar.rewardText = &world->createEntity("RewardText").addComponent<sk::Text>();
        // Starting from 0 proves that the callback ran, since the first day is reported as 1.
        int reported = 0;
        calendar.claimed = [&](int day) { reported = day; };
        frames(1);

        ASSERT_EQ(calendar.claim(), 1);
        EXPECT_TRUE(panel.activeSelf());
        EXPECT_EQ(calendar.rewardImage->sprite, "prize");
        EXPECT_EQ(calendar.rewardText->text, c.says);
        // The balance lives in three places, the stored preference, the static copy and the menu's
        // label, and a claim has to bring all of them into step.
        EXPECT_EQ(world->prefs().getInt("Cash"), c.cash);
        EXPECT_EQ(game::Menu::cashavail, c.cash);
        EXPECT_EQ(menu.ctext->text, std::to_string(c.cash) + "$");
        EXPECT_EQ(reported, 1);
    }
}

}  // namespace

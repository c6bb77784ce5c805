// The game's steps inside the shooter kit: kill score, headshots, the player's death,
// pickups, health bars, the loadout and the published weapon, through real frames.

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/kit_hooks.h"
#include "game/flow/menu.h"
#include "game/progress/statics.h"
#include "game/flow/ui_manager.h"
#include "game/npc/ai.h"
#include "platform/core/scene.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/physics/colliders.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/method_registry.h"
#include "tests/game/flow/gameplay_scene.h"
#include "tests/support/player_rig.h"
#include "tests/support/shipped_soldier.h"
#include "tests/support/world_fixture.h"

namespace {

using namespace flowtest;
using game::GameManager;

// An onDie listener that scene data can bind, with the entity it is handed.
class Mourner : public sk::Component {
public:
    // Keeps the name and not the entity, so the record can still be compared once the entity
    // itself is gone.
    void Mourn(sk::Entity& who) { mourned.push_back(who.name()); }
    std::vector<std::string> mourned;
};

// Base for the tests that need soldiers but no mission. Hits go in through a body part or straight
// into the soldier's CharacterDamage, and the results are read from the static score and headshot
// count, from the soldier's own parts and from the log.
class HooksTest : public sk::testing::WorldTest {
protected:
    // The score and the headshot count are static members and outlive each test's world, so they
    // are cleared before the test as well as after it.
    HooksTest() {
        game::resetStatics();
        useGameContent();
    }
    ~HooksTest() override { game::resetStatics(); }

    // The shipped soldier prefab names the game's types and clips.
    void useGameContent() {
        // Types belong to one world's registry. A test that replaces `world` and then wants a
        // soldier has to call this again, or the prefab's component names mean nothing there.
        sk::app::registerGameTypes(world->types());
        EXPECT_TRUE(sk::testing::useShippedContent(*world));
    }

    // Raw pointers into one soldier's entity tree, good only as long as that entity and its world
    // exist. `died` counts calls of the code listener on onDie, so 1 means the event was raised
    // exactly once.
    struct Soldier {
        sk::Entity* body;
        game::CharacterDamage* damage;
        game::BodyPartDamage* head;
        game::BodyPartDamage* torso;
        sk::Entity* headshotMark;
        sk::AudioSource* voice;
        int died = 0;
    };

    // The shipped soldier at the origin, worth `scorepoint`, its voice holding a clip. The
    // tests count on its 100 hit points, its head tripling a hit and its torso taking it as
    // it comes. With no nav mesh here its AI says so after a tenth of a second; the tests
    // are done before.
    Soldier& soldier(int scorepoint) {
        // The record is made first because the onDie listener below captures it by reference; a
        // local copied into the deque at the end would leave that reference dangling.
        Soldier& s = soldiers_.emplace_back();
        sk::Result<sk::Entity*> made = sk::testing::loadShippedSoldier(*world, nullptr, {0, 0, 0}, 0, [&](sk::Entity& e) {
            e.getComponent<game::CharacterDamage>()->scorepoint = scorepoint;
        });
        // Thrown and not asserted: the ASSERT macros return without a value, which a function that
        // returns a reference cannot do.
        if (!made) throw std::runtime_error(made.status().message());
        s.body = *made;
        auto part = [&](const char* path) -> sk::Entity& {
            sk::Transform* t = s.body->transform().find(path);
            if (!t) throw std::runtime_error(std::string("the shipped soldier has no ") + path);
            return t->entity();
        };
        s.damage = s.body->getComponent<game::CharacterDamage>();
        EXPECT_EQ(s.damage->hitPoints, 100);
        s.damage->onDie.listeners.push_back([&s] { ++s.died; });
        s.head = part("Head").getComponent<game::BodyPartDamage>();
        EXPECT_EQ(s.head->damageMultiplier, 3);
        EXPECT_TRUE(s.head->headshotSound);
        s.headshotMark = s.head->HeadShot.get();
        EXPECT_EQ(s.headshotMark, &part("Head/HeadShotMark"));
        EXPECT_FALSE(s.headshotMark->activeSelf());
        s.torso = part("Torso").getComponent<game::BodyPartDamage>();
        EXPECT_EQ(s.torso->damageMultiplier, 1);
        s.voice = s.body->getComponent<game::AI>()->vocalFx.get();
        if (!s.voice) throw std::runtime_error("the shipped soldier's AI has no voice");
        // The size already counts this soldier, so the clips are named Shout1, Shout2 and so on,
        // and two soldiers in one world do not ask the library for the same name.
        s.voice->setClip(world->service<sk::AudioLibrary>().add("Shout" + std::to_string(soldiers_.size()), 5).value());
        return s;
    }
    // `fromDistance` becomes the attacker's z coordinate. It equals the distance to the target
    // only because the soldiers here stand at the origin.
    static sk::Damage hit(float amount, bool fromPlayer, float fromDistance = 5, bool explosion = false) {
        sk::Damage d;
        d.amount = amount;
        d.fromPlayer = fromPlayer;
        d.attackerPosition = {0, 0, fromDistance};
        d.explosion = explosion;
        return d;
    }

    // A deque because soldier() hands out references that tests and listeners keep: adding at the
    // end leaves earlier elements where they are, while a growing vector would move them.
    std::deque<Soldier> soldiers_;
};

// The torso takes damage unscaled, so 40 leaves 60 hit points and the next 60 lands exactly on
// zero, which has to count as a kill. Neither hit comes from the player, yet the 50 points are
// paid.
TEST_F(HooksTest, DeathPaysTheKillPointsOnceWhoeverKills) {
    Soldier& s = soldier(50);
    s.voice->play();
    frames(1);

    s.torso->applyDamage(hit(40, false));
    EXPECT_EQ(game::uiManager::score, 0);
    EXPECT_TRUE(s.voice->isPlaying());
    s.torso->applyDamage(hit(60, false));  // another soldier's shot finishes it
    EXPECT_EQ(game::uiManager::score, 50);
    EXPECT_EQ(s.died, 1);
    EXPECT_FALSE(s.voice->isPlaying());
    // Two more hits on the dead soldier, one through a body part and one straight into its
    // CharacterDamage. Both ways in must refuse it, or the score would reach 100 and onDie would
    // be raised again.
    s.torso->applyDamage(hit(60, true));
    s.damage->applyDamage(hit(60, true));
    EXPECT_EQ(game::uiManager::score, 50);
    EXPECT_EQ(s.died, 1);
    frames(1);
    // Enemies carry the tag "Finish", so a dead soldier has to be out of the active count after
    // the frame.
    EXPECT_EQ(world->countActiveWithTag("Finish"), 0u);
}

// A soldier that leaves a corpse keeps its body in the world until the frame ends; its
// taunt is cut at the kill all the same, whichever way the body goes.
TEST_F(HooksTest, AKilledSoldiersTauntIsCutAtTheKill) {
    for (bool corpse : {false, true}) {
        SCOPED_TRACE(corpse ? "corpse" : "switched off");
        Soldier& s = soldier(10);
        // Without a replacement the body is just switched off; with one, a new entity named Corpse
        // takes its place. The two ways end the soldier differently, hence both passes.
        if (corpse)
            s.damage->deadReplacement = [](sk::World& w, sk::vec3, sk::quat) { return &w.createEntity("Corpse"); };
        auto* ai = s.body->getComponent<game::AI>();
        ASSERT_FALSE(ai->tauntSnds.empty());
        // Replaces the clip soldier() put in, so that what gets cut is one of the AI's own taunts.
        // The assertion above guards the index.
        s.voice->setClip(ai->tauntSnds[0]);
        s.voice->play();
        frames(1);
        // Without this check a voice that had not started at all would pass the test below.
        ASSERT_TRUE(s.voice->isPlaying());

        s.head->applyDamage(hit(50, true));  // three times 50: past the 100 hit points
        ASSERT_EQ(s.died, 1);
        EXPECT_FALSE(s.voice->isPlaying());
        frames(1);
        EXPECT_EQ(world->find("Corpse") != nullptr, corpse);
        if (corpse) world->destroy(*world->find("Corpse"));
        frames(1);
    }
}

// A headshot needs all of these at once: the killing hit, from the player, from close by, not an
// explosion, through the head. The first case meets them at 14.9 units; each of the others breaks
// one. The damage of 150 kills in one hit by either part, 450 through the head and 150 through the
// torso.
TEST_F(HooksTest, HeadshotCountsOnlyAKillingCloseShotFromThePlayerThroughTheHead) {
    struct Case { const char* what; bool fromPlayer; float distance; bool explosion; bool throughHead; int headshots; };
    for (Case c : {Case{"close kill", true, 14.9f, false, true, 1}, Case{"from 20 units", true, 20, false, true, 0},
                   Case{"explosion", true, 5, true, true, 0}, Case{"by a soldier", false, 5, false, true, 0},
                   Case{"through the torso", true, 5, false, false, 0}}) {
        SCOPED_TRACE(c.what);
        // The world stays the same from case to case, so the static counters and the log are
        // cleared here; otherwise the 30 points and the "Head" lines of earlier soldiers would add
        // up.
        game::resetStatics();
        logs->clear();
        Soldier& s = soldier(30);
        frames(1);
        (c.throughHead ? s.head : s.torso)->applyDamage(hit(150, c.fromPlayer, c.distance, c.explosion));
        EXPECT_EQ(game::uiManager::score, 30);  // the kill pays either way
        EXPECT_EQ(GameManager::HeadSho, c.headshots);
        EXPECT_EQ(s.headshotMark->activeSelf(), c.headshots == 1);
        // A counted headshot writes "Head" to the log once, and a refused one writes nothing of
        // the kind.
        EXPECT_EQ(logs->count("Head"), std::size_t(c.headshots));
    }

    // A head shot that does not kill, then a killing body shot: no headshot.
    game::resetStatics();
    Soldier& s = soldier(30);
    frames(1);
    s.head->applyDamage(hit(20, true));  // 60 of the 100 hit points
    // The head hit left 40 hit points and this one takes them. Only the part struck by the killing
    // hit matters, so the earlier hit in the head earns nothing.
    s.torso->applyDamage(hit(60, true));
    EXPECT_EQ(s.died, 1);
    EXPECT_EQ(GameManager::HeadSho, 0);
}

// Mended fault: a listener whose argument entity was destroyed, or whose argument was
// of another kind than its method takes, used to be called with no entity at all.
TEST_F(HooksTest, OnDieSkipsListenersThatCannotBeCalledAndSaysWhereTheyAre) {
    using Arg = sk::ButtonBinding::Arg;
    // `logged` is the end of the expected log line, or null when both bindings should be called
    // without complaint.
    struct Case { const char* what; Arg arg; bool destroyArgument; bool destroyTarget; const char* logged; };
    for (Case c : {Case{"argument destroyed", Arg::Entity, true, false, "the argument entity is gone"},
                   Case{"string for an entity", Arg::String, false, false, "the method takes an entity"},
                   Case{"target destroyed", Arg::Entity, false, true, "the target entity is gone"},
                   Case{"fits", Arg::Entity, false, false, nullptr}}) {
        SCOPED_TRACE(c.what);
        game::resetStatics();
        // Each case destroys different entities, so each gets a world of its own. A new world has
        // a new log and empty registries, which is why the sink, the content and the listener's
        // method are all set up again.
        world = std::make_unique<sk::World>();
        logs->clear();
        world->log().addSink(logs);
        useGameContent();
        world->types().add<Mourner>("Mourner");
        world->service<sk::MethodRegistry>().add<Mourner>("Mourn", &Mourner::Mourn);
        // Cleared only after the old world is gone, because that world's onDie listeners held
        // references to these records.
        soldiers_.clear();
        Soldier& s = soldier(50);
        sk::Entity& graveyard = world->createEntity("Graveyard");
        auto& mourner = graveyard.addComponent<Mourner>();
        sk::Entity& witness = world->createEntity("Witness");
        // Carries both a text and an entity; `arg` decides which one is passed. In the string case
        // the entity is still alive, so the mismatch of kinds is the only reason to skip the call.
        sk::ButtonBinding broken{.target = &graveyard, .component = "Mourner", .method = "Mourn", .arg = c.arg,
                                 .text = "Witness", .argEntity = &witness};
        // The same call with Self as its argument, which hands over the dying soldier. It comes
        // second in the list, so it shows whether a skipped binding holds up those after it.
        sk::ButtonBinding sound = broken;
        sound.arg = Arg::Self;
        s.damage->onDie.bindings = {broken, sound};
        if (c.destroyArgument) world->destroy(witness);
        if (c.destroyTarget) world->destroy(graveyard);
        // The frame lets the destruction finish before the shot, so the bindings meet entities
        // that are really gone.
        frames(1);

        s.torso->applyDamage(hit(150, false));
        EXPECT_EQ(game::uiManager::score, 50);
        EXPECT_EQ(s.died, 1);  // the code listener still runs
        if (c.logged) {
            // a gone target fails both bindings, which aim at it
            EXPECT_EQ(logs->count(std::string("event listener of 'Soldier' (Mourner.Mourn): ") + c.logged),
                      c.destroyTarget ? 2u : 1u);
            // `mourner` lives on the graveyard entity, so it may be read only in the cases that
            // left the graveyard standing.
            if (!c.destroyTarget) {
                EXPECT_EQ(mourner.mourned, std::vector<std::string>{"Soldier"});  // the next binding still runs
            }
        } else {
            // Nothing at all is logged, and the names come in the order of the bindings: first the
            // witness, then the soldier itself.
            EXPECT_TRUE(logs->lines().empty());
            EXPECT_EQ(mourner.mourned, (std::vector<std::string>{"Witness", "Soldier"}));
        }
    }
}

// Adds a loaded mission to the soldier tools above. `player` and `weapon` point into that scene
// and are valid only until another one is loaded.
class MissionHooksTest : public HooksTest {
protected:
    // The gameplay scene, level 1 with one enemy, the shipped player with the health bar the
    // scene's HUD gives it, and the weapon its loadout takes in hand.
    void SetUp() override {
        // The stored and the static level number are set as choosing level 1 in the menu leaves
        // them, both to 1, before the scene loads.
        world->prefs().setInt("Level_No", 1);
        game::Menu::levelnum = 1;
        ASSERT_TRUE(world->scenes().loadNow(addGameplayScene(*world, {})));
        player = gameManager(*world).Player_FPS->getComponent<game::GamePlayerController>();
        ASSERT_NE(player, nullptr);
        // Keeps the scene in place after the player's death, so the pointers held here survive the
        // test that kills the player.
        player->reloadSceneAfterFade = false;
        sk::Entity& bar = world->createEntity("HealthBar");
        player->Healthimage = &bar.addComponent<sk::Image>();
        // The weapon in hand is known only after the loadout has been dealt out, so a frame runs
        // before the inventory is asked for it.
        frames(1);
        auto* inventory = world->findObjectOfType<game::GameWeaponInventory>();
        ASSERT_NE(inventory, nullptr);
        weapon = dynamic_cast<game::GameActiveWeapon*>(inventory->slot(inventory->currentWeapon));
        ASSERT_NE(weapon, nullptr);
    }
    // The tag decides what the pickup does. It is placed on the player with a trigger collider, so
    // the following frames find the two overlapping without anybody moving.
    sk::Entity& pickup(const char* tag) {
        sk::Entity& e = world->createEntity(std::string(tag) + "Pickup");
        e.setTag(tag);
        e.transform().setPosition(player->transform().position());
        e.addComponent<sk::BoxCollider>().isTrigger = true;
        return e;
    }

    game::GamePlayerController* player = nullptr;
    game::GameActiveWeapon* weapon = nullptr;
};

TEST_F(MissionHooksTest, CashPickupsAreCreditedAtOnceAndAgainInTheMissionReward) {
    player->cash_bonus = 25;
    sk::Entity& first = pickup("Cash");
    frames(1);
    sk::Entity& second = pickup("Cash");
    frames(1);
    EXPECT_FALSE(first.activeSelf());
    EXPECT_FALSE(second.activeSelf());
    EXPECT_EQ(game::uiManager::score, 50);
    EXPECT_EQ(world->prefs().getInt("Cash"), 50);

    // Switched off and not shot, so no kill points join the score. The mission is won with a score
    // of 50 from the two pickups, and paying it out on top of the 50 already stored gives 100.
    for (sk::Entity* e : enemiesOf(*world, 0)) e->setActive(false);
    frames(1);
    EXPECT_TRUE(gameManager(*world).Win_Panel->activeSelf());
    EXPECT_EQ(world->prefs().getInt("Cash"), 100);
}

TEST_F(MissionHooksTest, HealthPickupAddsTenPastTheMaximumOnlyWithAHealthBar) {
    // The pass with the bar has to come first, because the second one removes the bar for good.
    for (bool withBar : {true, false}) {
        SCOPED_TRACE(withBar);
        player->hitPoints = 95;
        if (!withBar) player->Healthimage.reset();
        sk::Entity& p = pickup("Health");
        frames(2);
        EXPECT_FALSE(p.activeSelf());
        EXPECT_EQ(player->hitPoints, withBar ? 105 : 95);
        // The touch raises Health_Check, and applying the ten points lowers it. Without a bar
        // nothing is applied, so the flag stays up although the pickup is used.
        EXPECT_EQ(player->Health_Check, !withBar);
        world->destroy(p);
        frames(1);
    }
}

TEST_F(MissionHooksTest, PlayerBarShowsHitPointsOverAHundredExceptInTheFrameAPickupIsApplied) {
    player->hitPoints = 60;
    frames(1);
    EXPECT_FLOAT_EQ(player->Healthimage->fillAmount(), 0.6f);
    player->Health_Check = true;
    player->hitPoints = 50;
    frames(1);  // this frame heals instead of drawing
    EXPECT_EQ(player->hitPoints, 60);
    // The bar keeps the fill of the earlier frame; 0.5 would mean it had been drawn from the 50
    // before the healing.
    EXPECT_FLOAT_EQ(player->Healthimage->fillAmount(), 0.6f);
    player->hitPoints = 30;
    frames(1);
    EXPECT_FLOAT_EQ(player->Healthimage->fillAmount(), 0.3f);
}

TEST_F(MissionHooksTest, AmmunitionPickupRefillsThePublishedWeaponAndStays) {
    ASSERT_EQ(game::GameActiveWeapon::current.get(), weapon);
    int before = weapon->ammo;
    sk::Entity& p = pickup("AmmoCheck");
    frames(2);
    // The pickup stays active on top of the player for both frames, yet ten rounds are added once,
    // not twenty.
    EXPECT_EQ(weapon->ammo, before + 10);
    EXPECT_FALSE(weapon->ammo_add);
    EXPECT_TRUE(p.activeSelf());
}

TEST_F(MissionHooksTest, PlayersDeathFailsTheMissionOnTheNextFrameAndPanelsSwitchTheCrosshair) {
    // Switched on first, so the false further down can only come from the failed panel opening.
    weapon->showAimingCrosshair = true;
    player->applyDamage(hit(150, false));
    // The failure is recorded during the hit itself; the panel waits for the controller's next
    // frame.
    EXPECT_TRUE(GameManager::isFail);
    frames(1);
    auto& gm = gameManager(*world);
    EXPECT_TRUE(gm.Failed_Panel->activeSelf());
    EXPECT_FALSE(weapon->showAimingCrosshair);
    gm.Game_Function("Resume");
    EXPECT_TRUE(weapon->showAimingCrosshair);
    gm.Game_Function("Pause");
    EXPECT_FALSE(weapon->showAimingCrosshair);
}

TEST_F(HooksTest, HealthBarsFollowHitPoints) {
    Soldier& s = soldier(0);
    sk::Entity& bar = world->createEntity("EnemyBar");
    s.damage->Healthimage_enemy = &bar.addComponent<sk::Image>();
    frames(1);
    s.torso->applyDamage(hit(50, false));
    frames(1);
    // A soldier's bar is filled by hit points over 200, unlike the player's: 50 left gives 0.25,
    // and even an unhurt soldier with 100 shows half a bar.
    EXPECT_FLOAT_EQ(s.damage->Healthimage_enemy->fillAmount(), 0.25f);
}

TEST_F(HooksTest, LoadoutGivesTheShopsSlotsAndHoldsThePickedOneIfGiven) {
    // A total of n gives slots 0 to n, capped at the six there are: 3 gives four slots, and a
    // missing total counts as 1. In these rows gun 0 puts slot 1 in hand if it is owned, and a gun
    // outside the owned slots falls back to slot 0.
    struct Case { std::optional<int> total; int gunIndex; int owned; int inHand; };
    // Mended fault: two billion slots from a damaged store used to loop past the slots.
    for (Case c : {Case{std::nullopt, 0, 2, 1}, Case{3, 5, 4, 0}, Case{0, 0, 1, 0}, Case{4, 3, 5, 3},
                   Case{2000000000, 0, 6, 1}, Case{5, 99, 6, 0}}) {
        SCOPED_TRACE(testing::Message() << "total " << c.total.value_or(-1) << " gun " << c.gunIndex);
        game::resetStatics();
        world = std::make_unique<sk::World>();
        if (c.total) world->prefs().setInt("TotalWeaponsInInventry", *c.total);
        game::Menu::Playergunindex = c.gunIndex;
        sk::Entity& weapons = world->createEntity("Weapons");
        auto& inventory = weapons.addComponent<game::GameWeaponInventory>();
        // The slots follow the order of the children, so Weapon0 is slot 0. The children come
        // after the inventory component, which therefore has to pick them up in the frame below.
        for (int i = 0; i < 6; ++i)
            world->createEntity("Weapon" + std::to_string(i), &weapons.transform()).addComponent<game::GameActiveWeapon>();
        frames(1);

        for (int i = 0; i < 6; ++i) EXPECT_EQ(inventory.owned(i), i < c.owned) << "slot " << i;
        EXPECT_EQ(inventory.currentWeapon, c.inHand);
    }
}

TEST_F(HooksTest, FirstWeaponToStartIsPublishedUntilItIsDestroyed) {
    auto weapon = [&](const char* name) { return &world->createEntity(name).addComponent<game::GameActiveWeapon>(); };
    game::GameActiveWeapon* a = weapon("A");
    frames(1);
    weapon("B");
    frames(1);
    EXPECT_EQ(game::GameActiveWeapon::current.get(), a);
    world->destroy(a->entity());
    frames(1);
    // B is still alive but is not promoted when A goes. The place stays empty until another weapon
    // starts, which is how C gets it.
    EXPECT_EQ(game::GameActiveWeapon::current.get(), nullptr);
    game::GameActiveWeapon* c = weapon("C");
    frames(1);
    EXPECT_EQ(game::GameActiveWeapon::current.get(), c);
}

}  // namespace

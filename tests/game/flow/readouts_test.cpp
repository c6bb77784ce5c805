// The HUD's weapon, ammunition and hit-point readouts, and the Settings panel's picture
// options, through real frames.

#include <gtest/gtest.h>

#include "game/flow/hud_readout.h"
#include "game/flow/quality_options.h"
#include "platform/core/prefs.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_source.h"
#include "platform/ui/text.h"
#include "tests/support/world_fixture.h"

namespace {

using game::HudReadout;

// Checks two small pieces of interface built from bare entities, without a scene file. The HUD
// tests change a weapon or the player, run a frame and compare the labels' text and colour, since
// HudReadout picks up its sources frame by frame. The settings tests press buttons by key and
// compare the captions with the stored preferences, which readQuality turns into usable values.
// The panel brings its captions and the store into line when it is switched on, so the stored
// values must be set before that.
class ReadoutTest : public sk::testing::WorldTest {
protected:
    // The colour given here is the label's normal one, to which the HUD returns when a warning
    // ends.
    sk::Text& label(const char* name, sk::vec4 colour = {1, 1, 1, 1}) {
        auto& t = world->createEntity(name).addComponent<sk::Text>();
        t.color = colour;
        return t;
    }
};

TEST_F(ReadoutTest, TheHudReadsTheWeaponInHandAndThePlayersHitPoints) {
    auto& player = world->createEntity("Player").addComponent<sk::PlayerController>();
    sk::Entity& weapons = world->createEntity("Weapons");
    auto& inventory = weapons.addComponent<sk::WeaponInventory>();
    // The order of the children gives the weapon index: the rifle is 0 and in hand at the start,
    // the pistol is 1.
    auto& rifle = world->createEntity("Jackal", &weapons.transform()).addComponent<sk::ActiveWeapon>();
    auto& pistol = world->createEntity("Hornet", &weapons.transform()).addComponent<sk::ActiveWeapon>();
    rifle.owned = pistol.owned = true;
    rifle.bulletsPerClip = rifle.bulletsLeft = 30;
    rifle.ammo = 90;
    pistol.bulletsPerClip = pistol.bulletsLeft = 12;
    pistol.ammo = -4;  // whatever the kit left, the HUD shows no negative reserve
    // Different from the default white, so a HUD that went back to white instead of the label's
    // own colour would be noticed.
    const sk::vec4 grey{0.8f, 0.8f, 0.8f, 1};
    auto& hud = world->createEntity("HUD").addComponent<HudReadout>();
    hud.inventory = &inventory;
    hud.player = &player;
    hud.weaponName = &label("Weapon");
    hud.magazine = &label("Magazine", grey);
    hud.reserve = &label("Reserve");
    hud.health = &label("Health", grey);
    frames(2);
    EXPECT_EQ(hud.weaponName->text, "JACKAL");
    EXPECT_EQ(hud.magazine->text, "30");
    EXPECT_EQ(hud.reserve->text, "/ 90");
    EXPECT_EQ(hud.health->text, "100");
    EXPECT_EQ(hud.magazine->color, grey);

    struct Case {
        int left;
        sk::vec4 colour;
    };
    // With a clip of 30 the low warning begins between 8 and 7 rounds, and an empty clip has a
    // colour of its own. The last case goes back to a full clip to show that the normal colour
    // returns.
    for (Case c : {Case{8, grey}, Case{7, HudReadout::kLow}, Case{0, HudReadout::kOut}, Case{30, grey}}) {
        rifle.bulletsLeft = c.left;
        frames(1);
        EXPECT_EQ(hud.magazine->text, std::to_string(c.left));
        EXPECT_EQ(hud.magazine->color, c.colour) << c.left << " of 30";
    }

    struct Points {
        float hitPoints;
        const char* shown;
        bool warned;
    };
    // Fractions round up, so 29.2 shows as 30. Below zero the label stays at 0, but there is no
    // upper cap: 105 is shown as it is. Neither 30 nor 29.2 warns, while 12 does.
    for (Points p : {Points{30, "30", false}, Points{29.2f, "30", false}, Points{12, "12", true},
                     Points{-5, "0", true}, Points{105, "105", false}}) {
        player.hitPoints = p.hitPoints;
        frames(1);
        EXPECT_EQ(hud.health->text, p.shown) << p.hitPoints;
        EXPECT_EQ(hud.health->color, p.warned ? HudReadout::kOut : grey) << p.hitPoints;
    }

    // Changing weapon moves the name and the ammunition labels to the pistol, whose reserve of -4
    // appears as 0.
    ASSERT_TRUE(inventory.selectWeapon(1));
    frames(1);
    EXPECT_EQ(hud.weaponName->text, "HORNET");
    EXPECT_EQ(hud.reserve->text, "/ 0");
}

class QualityTest : public sk::testing::WorldTest {
protected:
    game::QualityOptions& panel() {
        sk::Entity& e = world->createEntity("Settings");
        // Switched off while it is put together, so that the panel doesn't become active before
        // its text fields are set. The tests switch it on themselves once the store is as they
        // want it.
        e.setActive(false);
        auto& q = e.addComponent<game::QualityOptions>();
        q.shadowsText = &world->createEntity("Shadows").addComponent<sk::Text>();
        q.resolutionText = &world->createEntity("Resolution").addComponent<sk::Text>();
        return q;
    }
    std::string captions(const game::QualityOptions& q) { return q.shadowsText->text + " | " + q.resolutionText->text; }
};

// Shadows switch; the resolution goes round its steps; each press is stored at once and
// the captions say what is set.
TEST_F(QualityTest, TheButtonsSwitchShadowsAndStepTheResolutionUnderTheirOwnKeys) {
    auto& q = panel();
    q.entity().setActive(true);
    EXPECT_EQ(captions(q), "SHADOWS: ON | RESOLUTION: 100%");
    EXPECT_FALSE(world->prefs().hasKey(game::keys::Quality_Shadows)) << "showing the panel stores nothing";

    q.Quality_Function("Shadows");
    // The fallback of -1 tells a stored 0 from a key that isn't there.
    EXPECT_EQ(world->prefs().getInt(game::keys::Quality_Shadows, -1), 0);
    EXPECT_EQ(captions(q), "SHADOWS: OFF | RESOLUTION: 100%");
    // Starts from 100, so the presses give 75 and 50 and the third goes round to 100 again.
    for (int expected : {75, 50, 100}) {
        q.Quality_Function("Resolution");
        EXPECT_EQ(world->prefs().getInt(game::keys::Quality_Resolution, -1), expected);
        EXPECT_EQ(game::readQuality(world->prefs()).resolutionPercent, expected);
    }
    q.Quality_Function("Shadows");
    q.Quality_Function("Quality");  // no such key
    EXPECT_EQ(captions(q), "SHADOWS: ON | RESOLUTION: 100%");
    EXPECT_TRUE(game::readQuality(world->prefs()).shadows);
}

TEST_F(QualityTest, AStoredResolutionOffTheStepsReadsAsTheNearestAndIsPutRightWithAWarning) {
    struct Case {
        int stored;
        int step;
    };
    // Values beyond either end go to the end step: -3 gives 50 and 400 gives 100. In between the
    // nearest step wins, so 80 is 5 away from 75 and 20 away from 100. The exact step 75 must pass
    // without a warning.
    for (Case c : {Case{37, 50}, Case{80, 75}, Case{-3, 50}, Case{400, 100}, Case{75, 75}}) {
        world->prefs().setInt(game::keys::Quality_Resolution, c.stored);
        // Reading corrects the returned value but leaves the store alone. The panel, switched on
        // below, still finds the odd number, warns and writes the step back.
        EXPECT_EQ(game::readQuality(world->prefs()).resolutionPercent, c.step) << c.stored;
        logs->clear();
        // Each round adds another panel to the same world. The labels are reached through the
        // panel's own pointers, so the repeated entity names do no harm.
        auto& q = panel();
        q.entity().setActive(true);
        EXPECT_EQ(world->prefs().getInt(game::keys::Quality_Resolution, -1), c.step) << c.stored;
        EXPECT_EQ(q.resolutionText->text, "RESOLUTION: " + std::to_string(c.step) + "%");
        EXPECT_EQ(logs->contains("is no resolution step"), c.stored != c.step) << c.stored;
    }
    // A stored number other than 0 or 1 still counts as on.
    world->prefs().setInt(game::keys::Quality_Shadows, 5);
    EXPECT_TRUE(game::readQuality(world->prefs()).shadows);
}

}  // namespace

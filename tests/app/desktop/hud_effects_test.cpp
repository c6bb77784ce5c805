/*
 * Checks how snapshots of the player become timed screen effects: hit markers, hurt edges, the
 * death fade and the low-health rim. update() notices what changed since the previous sample and
 * notes the time, and look() works out what to show at a given moment. The first update only sets
 * the baseline, so each test makes one before raising a counter. Times are passed in as plain
 * seconds, so no test waits on a clock.
 */
#include "app/desktop/hud_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace sk::desktop {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The player at the origin looking along +z, alive and well.
HudSample standing() {
    HudSample s;
    s.playerPresent = true;
    s.eye = vec3(0, 1.6f, 0);
    return s;
}

TEST(HudEffects, EachNewHitShowsAMarkerForAMomentAndTheHeadOneIsItsOwn) {
    HudEffects fx;
    HudSample s = standing();
    s.hits = 4;  // from before the window first looked: not news
    fx.update(s, 0);
    EXPECT_FALSE(fx.look(s, 0).marker);

    s.hits = 5;
    fx.update(s, 1);
    auto m = fx.look(s, 1.1f).marker;
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->head);
    EXPECT_NEAR(m->age, 0.1f, 1e-5f);
    // The marker's time excludes its end: at exactly kHitMarkerSeconds after the hit it is already
    // gone.
    EXPECT_FALSE(fx.look(s, 1 + kHitMarkerSeconds).marker);

    s.hits = 6;
    s.headHits = 1;
    s.kills = 1;
    // All three counters rise in one update, so a single marker carries both the head and the kill
    // flag.
    fx.update(s, 2);
    m = fx.look(s, 2).marker;
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->head);
    EXPECT_TRUE(m->kill);
}

// The red edge points at the attacker as the view stands now, so it follows a turn.
TEST(HudEffects, TheHurtEdgePointsTowardTheAttackerFromWhereThePlayerLooks) {
    struct Case {
        const char* where;
        vec3 attacker;
        float angle;
    };
    // Zero is straight ahead and positive is to the right. The last attacker stands slightly left
    // because dead astern could come out as either +pi or -pi; the offset gives about -3.13,
    // within 0.02 of -pi.
    for (Case c : {Case{"ahead", {0, 1.6f, 10}, 0}, Case{"right", {10, 1.6f, 0}, kPi / 2},
                   Case{"left", {-10, 1.6f, 0}, -kPi / 2}, Case{"behind, a little left", {-0.1f, 1.6f, -10}, -kPi}}) {
        HudEffects fx;
        HudSample s = standing();
        fx.update(s, 0);
        s.hurts = 1;
        s.attacker = c.attacker;
        fx.update(s, 0.5f);
        HudFx look = fx.look(s, 0.5f);
        ASSERT_EQ(look.hurts.size(), 1u) << c.where;
        EXPECT_NEAR(look.hurts[0].angle, c.angle, 0.02f) << c.where;
    }

    HudEffects fx;
    HudSample s = standing();
    fx.update(s, 0);
    s.hurts = 1;
    s.attacker = {10, 1.6f, 0};
    fx.update(s, 0);
    // Forward and right turn together to keep the view's axes square. No update follows, so the
    // angle must drop from pi/2 to 0 inside look().
    s.forward = {1, 0, 0};  // turned to face the attacker
    s.right = {0, 0, -1};
    EXPECT_NEAR(fx.look(s, 0.1f).hurts[0].angle, 0, 0.02f);
    fx.update(s, kHurtSeconds + 0.1f);
    EXPECT_TRUE(fx.look(s, kHurtSeconds + 0.1f).hurts.empty());
}

TEST(HudEffects, DeathDarkensTheScreenQuicklyThenClearsForWhatComesNext) {
    HudEffects fx;
    HudSample s = standing();
    fx.update(s, 0);
    EXPECT_EQ(fx.look(s, 0).deathFade, 0);
    s.playerDead = true;
    fx.update(s, 1);
    // Death was noticed at 1, so these looks fall 0.1, 0.35, 0.8 and 2 seconds into the fade.
    const float rising = fx.look(s, 1.1f).deathFade, full = fx.look(s, 1.35f).deathFade,
                clearing = fx.look(s, 1.8f).deathFade, clear = fx.look(s, 3).deathFade;
    EXPECT_GT(rising, 0.2f);
    EXPECT_LT(rising, 1);
    EXPECT_EQ(full, 1);
    EXPECT_GT(clearing, 0);
    EXPECT_LT(clearing, full);
    EXPECT_EQ(clear, 0);
    s.kitFade = 0.6f;  // the kit's own fade, where the game lets it run, stays
    EXPECT_FLOAT_EQ(fx.look(s, 3).deathFade, 0.6f);
}

TEST(HudEffects, LowHealthRimsTheScreenInRedOnlyWhileAlive) {
    HudEffects fx;
    HudSample s = standing();
    fx.update(s, 0);
    EXPECT_EQ(fx.look(s, 0).lowHealth, 0);
    s.hitPoints = 10;
    EXPECT_GT(fx.look(s, 0).lowHealth, 0.6f);
    s.playerDead = true;
    EXPECT_EQ(fx.look(s, 0).lowHealth, 0);
}

}  // namespace
}  // namespace sk::desktop

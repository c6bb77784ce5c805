/*
 * Feeds SoldierAnimator hand-made facts at 60 updates a second and checks what comes out: the
 * legs' clip, the aim's weight, the pace of the strides and the fall. The model is loaded once and
 * shared, while each check starts with a fresh animator so no blend carries over.
 */
#include "app/desktop/animation.h"

#include <gtest/gtest.h>

#include "app/desktop/materials.h"

namespace sk::desktop {
namespace {

const Model& soldierModel() {
    static Model m = [] {
        auto r = loadModel(std::string(SKIRMISH_MODELS_DIR) + "/soldier.glb", "soldier", &materialLayer);
        EXPECT_TRUE(r) << r.error();
        // A failed load is reported once, by the first test that asks; later tests get the empty
        // Model.
        return r ? std::move(*r) : Model{};
    }();
    return m;
}

void run(SoldierAnimator& a, const SoldierFacts& f, float seconds) {
    for (float t = 0; t < seconds; t += 1.0f / 60) a.update(f, 1.0f / 60);
}

// The game's states pick the legs' clip; the measured speed decides standing still.
TEST(SoldierAnimator, TheGamesStatesPickTheLegsClip) {
    struct Case {
        float speed;
        int animState;
        bool crouched;
        const char* clip;
    };
    // Speed can overrule the state: 0.1 in state 2 stands idle, and 4 in state 0 runs.
    for (Case c : {Case{0, 0, false, "idle"}, Case{1.0f, 1, false, "walk"}, Case{5.5f, 2, false, "run"},
                   Case{0.1f, 2, false, "idle"}, Case{4, 0, false, "run"}, Case{1, 1, true, "crouch"}}) {
        SCOPED_TRACE(c.clip);
        SoldierAnimator a(soldierModel());
        SoldierFacts f;
        f.speed = c.speed;
        f.animState = c.animState;
        f.crouched = c.crouched;
        run(a, f, 0.1f);
        EXPECT_STREQ(a.locomotion(), c.clip);
    }
}

// Layers come and go over about 0.2 s rather than at once.
TEST(SoldierAnimator, TheAimBlendsInOverAFifthOfASecond) {
    SoldierAnimator a(soldierModel());
    SoldierFacts f;
    run(a, f, 0.5f);
    f.aiming = true;
    run(a, f, 0.1f);
    // Half of the 0.2 s blend has passed, give or take a frame, which is worth about 0.08. The
    // next 0.15 s carry it past the end, where it must stop at 1.
    EXPECT_NEAR(a.upperWeight(), 0.5f, 0.1f);
    run(a, f, 0.15f);
    EXPECT_FLOAT_EQ(a.upperWeight(), 1);
}

// The legs keep pace with the ground covered: twice the speed, twice the strides.
TEST(SoldierAnimator, TheLegsFollowTheActualSpeed) {
    const Model& m = soldierModel();
    const int thigh = m.node("Thigh.L");
    auto swings = [&](float speed) {
        SoldierAnimator a(m);
        SoldierFacts f;
        f.speed = speed;
        f.animState = 1;
        // Lets the opening blend finish before any swing is counted.
        run(a, f, 0.3f);
        int crossings = 0;
        float last = 0;
        for (int i = 0; i < 600; ++i) {
            a.update(f, 1.0f / 60);
            // Turns the thigh's downward direction by its rotation; the sign of z tells which side
            // the leg is on, and each change of sign is one swing. The 600 updates cover ten
            // seconds.
            float forward = (glm::mat4_cast(a.pose()[thigh].rotation) * vec4(0, -1, 0, 0)).z;
            if ((forward > 0) != (last > 0)) ++crossings;
            last = forward;
        }
        return crossings;
    };
    int slow = swings(0.7f), fast = swings(1.4f);
    EXPECT_GT(slow, 4);
    EXPECT_NEAR(static_cast<float>(fast) / static_cast<float>(slow), 2.0f, 0.25f);
}

TEST(SoldierAnimator, TheDeadFallAndStayDown) {
    const Model& m = soldierModel();
    SoldierAnimator a(m);
    SoldierFacts f;
    f.speed = 5;
    f.animState = 2;
    run(a, f, 0.5f);
    f.dead = true;
    run(a, f, 0.1f);
    EXPECT_FALSE(a.lyingDown());
    run(a, f, 1.5f);
    EXPECT_TRUE(a.lyingDown());
    // Column 3 of the head's matrix is its position, so y is its height in model space.
    auto headHeight = [&] { return modelSpace(m, a.pose())[m.node("Head")][3].y; };
    float down = headHeight();
    EXPECT_LT(down, 0.5f);
    f.dead = false;  // nothing brings a body back up
    run(a, f, 3);
    EXPECT_NEAR(headHeight(), down, 1e-4f);
}

}  // namespace
}  // namespace sk::desktop

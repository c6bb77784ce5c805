// The touch controls against the desktop's own controls: what a finger does to the move and
// look axes, the keys and the pointer, on a phone's screen held in landscape.

#include "app/web/touch_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/kit/input_mapper.h"

namespace sk::web {
namespace {

// A session that keeps the real controls (the axes the kit reads) and writes down every
// other call the touch controls make.
class FakeSession final : public desktop::PlaySession {
public:
    bool inMission = true;
    std::vector<std::string> calls;

    Status start() override { return {}; }
    bool frame(float, float) override { return true; }
    int progressSaved() override { return 0; }
    Status outcome() const override { return {}; }
    void key(const std::string& name, bool down) override {
        calls.push_back("key " + name + (down ? " down" : " up"));
        controls_.key(name, down);
    }
    void escape() override { calls.push_back("escape"); }
    void pointerAt(vec2 at) override {
        calls.push_back("pointer " + std::to_string(std::lround(at.x)) + "," + std::to_string(std::lround(at.y)));
    }
    void pointerMoved(vec2, vec2) override { calls.push_back("pointer moved"); }
    void pointerButton(const std::string& name, bool primary, bool down) override {
        calls.push_back("button " + name + (primary ? " primary" : "") + (down ? " down" : " up"));
    }
    void wheel(float) override { calls.push_back("wheel"); }
    void focus(bool) override {}
    desktop::DesktopControls& controls() override { return controls_; }
    bool pointerHeld() const override { return inMission; }
    bool adShown() const override { return false; }
    World& world() override { return world_; }
    const std::vector<desktop::UiItem>& screen() const override { return items_; }
    const std::optional<desktop::AdOverlay>& adOverlay() const override { return ad_; }

    vec2 move() const { return {axis(Axis::MoveX), axis(Axis::MoveY)}; }
    vec2 look() const { return {axis(Axis::LookX), axis(Axis::LookY)}; }

private:
    float axis(Axis a) const { return controls_.backend()->axis(a); }
    desktop::DesktopControls controls_;
    World world_;
    std::vector<desktop::UiItem> items_;
    std::optional<desktop::AdOverlay> ad_;
};

// A phone in landscape: 780x360 CSS pixels at a pixel ratio of 3.
constexpr float kRatio = 3;
const vec2 kPhone{780 * kRatio, 360 * kRatio};

struct Touch : ::testing::Test {
    FakeSession session;
    TouchControls touch;
    void SetUp() override { touch.layout(kPhone); }
    const TouchButton& button(const std::string& label) const {
        for (const TouchButton& b : touch.buttons())
            if (b.label == label) return b;
        throw std::runtime_error("no button " + label);
    }
};

using TouchStick = Touch;

TEST_F(TouchStick, ADragMovesByItsReachPastTheDeadZoneAndNoFurtherThanTheRing) {
    // the drag from where the thumb lands on the stick, in stick radii (screen y down);
    // forward on the move axis is up the screen, and the first fifth of the ring is dead
    struct Case {
        vec2 drag, move;
    } const cases[] = {
        {{0.15f, 0}, {0, 0}},           {{0, -0.6f}, {0, 0.5f}},       {{0.6f, 0}, {0.5f, 0}},
        {{0, 1}, {0, -1}},              {{0, -3}, {0, 1}},             {{-3, 3}, {-0.7071f, -0.7071f}},
    };
    const vec2 rest = touch.stickRest();
    const float r = touch.stickRadius();
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drag " << c.drag.x << "," << c.drag.y);
        touch.touchStarted(1, rest, session);
        EXPECT_EQ(session.move(), vec2(0)) << "a thumb landing on the stick does not move yet";
        touch.touchMoved(1, rest + c.drag * r * 0.5f, session);
        touch.touchMoved(1, rest + c.drag * r, session);
        EXPECT_NEAR(session.move().x, c.move.x, 1e-3f);
        EXPECT_NEAR(session.move().y, c.move.y, 1e-3f);
        touch.touchEnded(1, session);
        EXPECT_EQ(session.move(), vec2(0)) << "lifting the thumb stops";
    }
    EXPECT_TRUE(session.calls.empty()) << "the stick only moves, it presses nothing";
}

TEST_F(TouchStick, AThumbLandingOffTheRingCentresTheStickThere) {
    const vec2 at{touch.stickRest().x + 2.5f * touch.stickRadius(), touch.stickRest().y - 2 * touch.stickRadius()};
    ASSERT_LT(at.x, kPhone.x * 0.4f);
    touch.touchStarted(1, at, session);
    EXPECT_EQ(session.move(), vec2(0));
    touch.touchMoved(1, at + vec2(0, -0.6f * touch.stickRadius()), session);
    EXPECT_NEAR(session.move().y, 0.5f, 1e-3f);
}

TEST_F(Touch, TheRightSideLooksByTheDragWhileTheStickHoldsItsCourse) {
    touch.touchStarted(1, touch.stickRest(), session);
    touch.touchMoved(1, touch.stickRest() + vec2(0, -touch.stickRadius()), session);
    const vec2 at{kPhone.x * 0.6f, kPhone.y * 0.4f};
    touch.touchStarted(2, at, session);
    EXPECT_EQ(session.look(), vec2(0)) << "a finger landing does not turn the view";
    touch.touchMoved(2, at + vec2(30, -10), session);
    touch.touchMoved(2, at + vec2(50, -20), session);
    // the mouse's look per pixel, by the touch's share; the look axis runs up
    const float perPixel = touch.lookPerPixel * session.controls().lookScale;
    EXPECT_NEAR(session.look().x, 50 * perPixel, 1e-4f);
    EXPECT_NEAR(session.look().y, 20 * perPixel, 1e-4f);
    EXPECT_NEAR(session.move().y, 1, 1e-3f);
    touch.touchEnded(2, session);
    EXPECT_NEAR(session.move().y, 1, 1e-3f) << "the look finger's lifting leaves the stick alone";
    EXPECT_TRUE(session.calls.empty());
}

TEST_F(Touch, ButtonsAreHitWithinTheirRadiusAndHoldTheirKeyWhileTheFingerStays) {
    struct Case {
        const char* label;
        vec2 offset;  // from the centre, in the button's radii
        std::vector<std::string> calls;
    } const cases[] = {
        {"FIRE", {0, 0}, {"key Mouse0 down", "key Mouse0 up"}},
        {"FIRE", {1.1f, 0}, {"key Mouse0 down", "key Mouse0 up"}},
        {"FIRE", {1.25f, 0}, {}},  // past its edge: the look area
        {"AIM", {0, -1}, {"key Mouse1 down", "key Mouse1 up"}},
        {"RELOAD", {0, 0}, {"key R down", "key R up"}},
        {"CROUCH", {0.7f, 0.7f}, {"key C down", "key C up"}},
        {"JUMP", {0, 0}, {"key Space down", "key Space up"}},
        {"USE", {0, 0}, {"key F down", "key F up"}},
        {"II", {0, 0}, {"escape"}},  // pause is the back key, nothing to let go
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + " at " + std::to_string(c.offset.x) + "," + std::to_string(c.offset.y));
        session.calls.clear();
        const TouchButton& b = button(c.label);
        touch.touchStarted(3, b.centre + c.offset * b.radius, session);
        touch.touchMoved(3, b.centre + c.offset * b.radius + vec2(4, 4), session);  // a finger is never still
        touch.touchEnded(3, session);
        EXPECT_EQ(session.calls, c.calls);
    }
}

TEST_F(Touch, TheCameraButtonIsTheCameraKeyTappedOrHeld) {
    const TouchButton& camera = button("CAMERA");
    touch.touchStarted(1, camera.centre, session);
    touch.touchEnded(1, session);  // a tap: down and up at once switches the view
    EXPECT_EQ(session.calls, (std::vector<std::string>{"key T down", "key T up"}));

    session.calls.clear();
    touch.touchStarted(1, camera.centre, session);
    EXPECT_TRUE(session.controls().backend()->held(Action::CameraToggle));
    // a hold orbits: the key stays down while the finger wanders off the button and the
    // stick is worked, and only the finger's lifting lets it go
    touch.touchMoved(1, camera.centre + vec2(3 * camera.radius, 0), session);
    touch.touchStarted(2, touch.stickRest(), session);
    touch.touchMoved(2, touch.stickRest() + vec2(touch.stickRadius(), 0), session);
    touch.touchEnded(2, session);
    EXPECT_EQ(session.calls, (std::vector<std::string>{"key T down"}));
    touch.touchEnded(1, session);
    EXPECT_EQ(session.calls, (std::vector<std::string>{"key T down", "key T up"}));
}

TEST_F(Touch, OutsideAMissionOneFingerIsThePointerEvenOverTheButtons) {
    session.inMission = false;
    const vec2 fire = button("FIRE").centre;
    touch.touchStarted(1, fire, session);
    touch.touchStarted(2, {100, 100}, session);  // a second finger: one pointer, as with a mouse
    touch.touchMoved(2, {150, 100}, session);
    touch.touchMoved(1, fire + vec2(-20, -10), session);
    touch.touchEnded(2, session);
    touch.touchEnded(1, session);
    const std::string at = "pointer " + std::to_string(std::lround(fire.x)) + "," + std::to_string(std::lround(fire.y));
    const std::string moved =
        "pointer " + std::to_string(std::lround(fire.x - 20)) + "," + std::to_string(std::lround(fire.y - 10));
    EXPECT_EQ(session.calls,
              (std::vector<std::string>{at, "button Mouse0 primary down", moved, moved, "button Mouse0 primary up"}));
    EXPECT_EQ(session.move(), vec2(0));
}

TEST_F(Touch, ReleasingAllLetsGoOfEveryFinger) {
    touch.touchStarted(1, touch.stickRest(), session);
    touch.touchMoved(1, touch.stickRest() + vec2(0, -touch.stickRadius()), session);
    touch.touchStarted(2, button("FIRE").centre, session);
    touch.releaseAll(session);  // the page was hidden
    EXPECT_EQ(session.move(), vec2(0));
    EXPECT_EQ(session.calls, (std::vector<std::string>{"key Mouse0 down", "key Mouse0 up"}));
    touch.touchMoved(1, touch.stickRest(), session);  // a finger the page no longer knows
    EXPECT_EQ(session.move(), vec2(0));
}

TEST(TouchLayout, LandscapeScreensHoldEveryControlApartAndWithinReach) {
    struct Case {
        const char* name;
        vec2 css;
        float ratio;
    } const cases[] = {
        {"phone at 3x", {780, 360}, 3}, {"phone at 2x", {667, 375}, 2}, {"tablet at 2x", {1024, 768}, 2},
        {"desktop window", {1280, 720}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const vec2 screen = c.css * c.ratio;
        TouchControls touch;
        touch.layout(screen);
        const vec2 stick = touch.stickRest();
        const float ring = touch.stickRadius();
        EXPECT_GE(stick.x - ring, 0);
        EXPECT_LE(stick.y + ring, screen.y);
        EXPECT_LT(stick.x + ring, screen.x * 0.4f) << "the ring lies in the stick's side";
        ASSERT_EQ(touch.buttons().size(), 8u);
        for (std::size_t i = 0; i < touch.buttons().size(); ++i) {
            const TouchButton& b = touch.buttons()[i];
            SCOPED_TRACE(b.label);
            EXPECT_GE(b.centre.x - b.radius, 0);
            EXPECT_GE(b.centre.y - b.radius, 0);
            EXPECT_LE(b.centre.x + b.radius, screen.x);
            EXPECT_LE(b.centre.y + b.radius, screen.y);
            // a fingertip's width at the least: 7 mm, about 26 CSS pixels
            EXPECT_GE(2 * b.radius / c.ratio, 26);
            EXPECT_GT(glm::length(b.centre - stick), ring + 1.15f * b.radius) << "clear of the stick's ring";
            for (std::size_t j = i + 1; j < touch.buttons().size(); ++j) {
                const TouchButton& o = touch.buttons()[j];
                EXPECT_GT(glm::length(b.centre - o.centre), 1.15f * (b.radius + o.radius))
                    << b.label << " and " << o.label << " share a spot: the first one listed takes it";
            }
        }
    }
}

}  // namespace
}  // namespace sk::web

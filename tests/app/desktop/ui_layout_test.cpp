/*
 * Lays out small entity trees and fixed ad descriptions for a given window size, then checks the
 * resulting pixel rectangles and what a point in them hits. The fixture's helpers build the UiRect
 * entities. layoutUi turns them into a list of items in drawing order, and buttonAt searches that
 * list for a click. The banner, ad overlay and stats tests need no world and call their layout
 * functions directly. Sizes are written for a window 720 high, so that height gives scale 1 and
 * 1440 gives 2.
 */
#include "app/desktop/ui_layout.h"

#include <gtest/gtest.h>

#include "app/desktop/ad_overlay.h"
#include "app/desktop/ui_draw.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

class UiLayoutTest : public testing::WorldTest {
protected:
    // Anchor is a fraction of the parent's rectangle, or of the window when there is no parent,
    // and pivot is a fraction of the element's own size. The pivot point lands on the anchor point
    // plus the offset, with y growing downward, so an anchor of {1, 0} is the top right.
    Entity& ui(const char* name, vec2 anchor, vec2 pivot, vec2 size, vec2 offset, Entity* parent = nullptr) {
        Entity& e = world->createEntity(name, parent ? &parent->transform() : nullptr);
        UiRect& r = e.addComponent<UiRect>();
        r.anchor = anchor;
        r.pivot = pivot;
        r.size = size;
        r.offset = offset;
        return e;
    }
    // The result points into the caller's vector, so it lasts only as long as that list does. With
    // duplicate names the first one wins.
    const UiItem* item(const std::vector<UiItem>& items, const char* name) {
        for (const UiItem& i : items)
            if (i.entity->name() == name) return &i;
        return nullptr;
    }
};

// A panel anchored top-right of a 2560 x 1440 window (twice the reference height), with a
// bar inside it at its bottom-left corner: sizes and offsets double, anchors stay fractions.
TEST_F(UiLayoutTest, RectsNestInTheirParentsAndScaleWithTheWindowHeight) {
    Entity& panel = ui("panel", {1, 0}, {1, 0}, {300, 200}, {-10, 10});
    panel.addComponent<Image>();
    Entity& bar = ui("bar", {0, 1}, {0, 1}, {100, 20}, {5, -5}, &panel);
    // The fill amount must not shrink the layout: the bar is still expected at its full width of
    // 200 below.
    bar.addComponent<Image>().setFillAmount(0.25f);
    auto items = layoutUi(*world, {2560, 1440});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].entity, &panel);  // parents first: children draw on top
    EXPECT_EQ(items[0].rect.min, vec2(2560 - 20 - 600, 20));
    EXPECT_EQ(items[0].rect.size, vec2(600, 400));
    // The panel's left edge is 2560 - 20 - 600 = 1940 and its bottom 20 + 400 = 420. The bar's
    // doubled offset and its height of 40 then put its corner at (1950, 370).
    EXPECT_EQ(items[1].rect.min, vec2(1940 + 10, 20 + 400 - 10 - 40));
    EXPECT_EQ(items[1].rect.size, vec2(200, 40));
}

// The canvas fills the window whatever its shape, so what is anchored to its right edge
// stays on screen at 4:3; hidden parts are laid out too when asked for everything.
TEST_F(UiLayoutTest, AStretchedCanvasFollowsTheWindowsShape) {
    Entity& canvas = world->createEntity("canvas");
    canvas.addComponent<UiRect>().stretch = true;
    Entity& cash = ui("cash", {1, 0}, {1, 0}, {200, 40}, {-20, 60}, &canvas);
    cash.addComponent<Text>().text = "0$";
    cash.setActive(false);
    // The canvas has a rectangle but nothing to draw, so with its only label hidden the list is
    // empty.
    EXPECT_TRUE(layoutUi(*world, {960, 720}).empty());
    for (vec2 window : {vec2(1280, 720), vec2(960, 720), vec2(1920, 1080)}) {
        auto items = layoutUi(*world, window, true);
        const UiItem* label = item(items, "cash");
        ASSERT_NE(label, nullptr);
        const float scale = window.y / 720;
        // 220 is the label's width of 200 plus its margin of 20. At 960 x 720 the corner is (740,
        // 60); at 1920 x 1080 the scale is 1.5, which gives (1590, 90).
        EXPECT_EQ(label->rect.min, vec2(window.x - 220 * scale, 60 * scale)) << window.x;
    }
}

TEST_F(UiLayoutTest, HiddenPanelsAndDisabledPartsAreLeftOut) {
    Entity& hidden = ui("hidden", {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0});
    hidden.addComponent<Image>();
    // This child stays active itself; it must drop out because its parent is hidden.
    ui("inside hidden", {0, 0}, {0, 0}, {10, 10}, {0, 0}, &hidden).addComponent<Text>().text = "x";
    hidden.setActive(false);
    Entity& label = ui("label", {0, 0}, {0, 0}, {10, 10}, {0, 0});
    Text& text = label.addComponent<Text>();
    ui("bare rect", {0, 0}, {0, 0}, {10, 10}, {0, 0});  // nothing to show
    auto items = layoutUi(*world, {1280, 720});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, &text);
    text.setEnabled(false);
    EXPECT_TRUE(layoutUi(*world, {1280, 720}).empty());
}

// A full-screen panel over the menu's buttons shields them; a label on a button does not
// take its clicks; an icon inside a button passes the click to the button.
TEST_F(UiLayoutTest, AClickGoesToTheTopmostPressableThing) {
    Entity& play = ui("play", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 60}, {0, 0});
    Button& playButton = play.addComponent<Button>();
    play.addComponent<Image>();
    ui("play label", {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 60}, {0, 0}, &play).addComponent<Text>().text = "Play";
    Entity& icon = ui("icon", {0, 0.5f}, {0, 0.5f}, {40, 40}, {0, 0}, &play);
    icon.addComponent<Image>();
    Entity& loading = ui("loading", {0, 0}, {0, 0}, {1280, 720}, {0, 0});
    loading.addComponent<Image>();
    loading.setActive(false);

    // The button spans x from 540 to 740, and the icon takes its leftmost 40 pixels, so x = 560 is
    // the icon's middle.
    vec2 centre{640, 360}, onIcon{640 - 100 + 20, 360};
    auto items = layoutUi(*world, {1280, 720});
    EXPECT_EQ(buttonAt(items, centre), &playButton);
    EXPECT_EQ(buttonAt(items, onIcon), &playButton);
    EXPECT_EQ(buttonAt(items, {10, 10}), nullptr);

    loading.setActive(true);
    // The list is a snapshot, so it has to be laid out again before the newly shown panel can
    // count.
    items = layoutUi(*world, {1280, 720});
    // The panel has an image but no button, so it stops the click and yields null instead of
    // letting it through to the button beneath.
    EXPECT_EQ(buttonAt(items, centre), nullptr);
}

TEST(BannerRect, BannersSitAtTheirAnchorsAndScaleLikeTheUi) {
    using ads::AdPosition;
    const vec2 window{1280, 720};
    struct Case {
        AdPosition position;
        vec2 min;
    };
    const ads::AdSize size = ads::AdSize::banner();  // 320 x 50
    // At scale 1 the centred x is (1280 - 320) / 2 = 480, the bottom y is 720 - 50 = 670 and the
    // middle y is (720 - 50) / 2 = 335.
    for (Case c : {Case{AdPosition::Top, {480, 0}}, Case{AdPosition::Bottom, {480, 670}},
                   Case{AdPosition::TopLeft, {0, 0}}, Case{AdPosition::TopRight, {960, 0}},
                   Case{AdPosition::BottomLeft, {0, 670}}, Case{AdPosition::BottomRight, {960, 670}},
                   Case{AdPosition::Center, {480, 335}}}) {
        PixelRect r = bannerRect(c.position, size, window);
        EXPECT_EQ(r.min, c.min) << toString(c.position);
        EXPECT_EQ(r.size, vec2(320, 50));
    }
    EXPECT_EQ(bannerRect(AdPosition::Top, size, {2560, 1440}).size, vec2(640, 100));
}

TEST(AdOverlay, ARewardedAdCanBeWatchedSkippedOrClosedAnInterstitialOnlyClosed) {
    ads::ShownFullScreenAd rewarded{ads::AdNetworkId::Secondary, ads::AdKind::Rewarded, "rewardedVideo", "secondary rewarded ad 1"};
    AdOverlay o = adOverlayLayout(rewarded, {1280, 720});
    ASSERT_EQ(o.buttons.size(), 3u);
    EXPECT_EQ(o.title, "secondary rewarded ad 1");
    for (const AdOverlayButton& b : o.buttons) {
        // Probing each button's centre also shows that no button with another action covers it.
        const AdOverlayButton* hit = adButtonAt(o, b.rect.min + b.rect.size * 0.5f);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->action, b.action);
    }
    EXPECT_EQ(adButtonAt(o, {1, 1}), nullptr);

    ads::ShownFullScreenAd interstitial{ads::AdNetworkId::Primary, ads::AdKind::Interstitial, "", ""};
    AdOverlay i = adOverlayLayout(interstitial, {1280, 720});
    ASSERT_EQ(i.buttons.size(), 1u);
    EXPECT_EQ(i.buttons[0].action, ads::UserAction::Closed);
}

// The --stats readout keeps clear of every banner slot there is, at 16:9 and 4:3.
TEST(StatsRect, TheReadoutMeetsNoBannerSlot) {
    using ads::AdPosition;
    // The comparisons are strict, so rectangles that merely share an edge do not meet.
    auto meets = [](const PixelRect& a, const PixelRect& b) {
        return a.min.x < b.min.x + b.size.x && b.min.x < a.min.x + a.size.x && a.min.y < b.min.y + b.size.y &&
               b.min.y < a.min.y + a.size.y;
    };
    for (vec2 window : {vec2(1280, 720), vec2(960, 720), vec2(1920, 1080)}) {
        const PixelRect stats = statsRect(window, 3);
        // Keeps the readout from clearing the banners by sliding off the left edge of the window.
        EXPECT_GE(stats.min.x, 0);
        for (AdPosition p : {AdPosition::Top, AdPosition::Bottom, AdPosition::TopLeft, AdPosition::TopRight,
                             AdPosition::BottomLeft, AdPosition::BottomRight})
            for (ads::AdSize size : {ads::AdSize::banner(), ads::AdSize::mediumRectangle()})
                EXPECT_FALSE(meets(stats, bannerRect(p, size, window))) << toString(p) << " at " << window.x;
    }
}

}  // namespace
}  // namespace sk::desktop

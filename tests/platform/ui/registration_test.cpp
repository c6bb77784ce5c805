/*
 * Checks that the fields of the text, image, rect and button widgets can be set from scene data
 * and written back. The fixture registers the UI types first, since the round trips refer to them
 * by name. One entity collects all four components, and after the round trips the test reads
 * members or computes a placement to see that the values took effect.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/field_reading.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

using testing::expectFieldsRoundTrip;

class UiRegistrationTest : public testing::WorldTest {
protected:
    UiRegistrationTest() { registerUiTypes(world->types()); }
};

TEST_F(UiRegistrationTest, SceneDataReachesEveryWidgetField) {
    Entity& e = world->createEntity("HUD");
    auto& text = e.addComponent<Text>();
    expectFieldsRoundTrip(*world, text, "Text",
                          Json::parse(R"({"text": "Cash: 0", "fontSize": 24, "color": [1.0, 0.5, 0.0, 1.0]})"));
    EXPECT_EQ(text.text, "Cash: 0");

    auto& image = e.addComponent<Image>();
    expectFieldsRoundTrip(*world, image, "Image",
                          Json::parse(R"({"sprite": "health", "color": [1.0, 0.0, 0.0, 1.0], "fillAmount": 0.25})"));
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.25f);
    image.setFillAmount(1.05f);  // 105 hit points over 100
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);

    auto& rect = e.addComponent<UiRect>();
    expectFieldsRoundTrip(*world, rect, "UiRect",
                          Json::parse(R"({"anchor": [1.0, 0.0], "pivot": [1.0, 0.0], "size": [200.0, 50.0],
                                             "offset": [-10.0, 10.0]})"));
    // The right edge sits at 1280 - 10 = 1270, and the pivot puts the 200-wide rect to its left,
    // so x starts at 1070. Vertically, anchor and pivot are 0, which leaves the offset of 10.
    const PixelRect placed = rect.placeIn({vec2(0), vec2(1280, 720)});
    EXPECT_EQ(placed.min, vec2(1070, 10)) << "top-right corner, 10 px in";
    // Read into the same rect that was given a 200 by 50 size above. Once stretched, it takes the
    // parent's 960 by 720 instead.
    expectFieldsRoundTrip(*world, rect, "UiRect", Json::parse(R"({"stretch": true})"));
    const PixelRect screen{vec2(0), vec2(960, 720)};
    EXPECT_EQ(rect.placeIn(screen).size, screen.size) << "a stretched rect fills its parent at any shape";

    auto& button = e.addComponent<Button>();
    // A fresh button is interactable and not a back button, so both values checked below must have
    // come from the data.
    expectFieldsRoundTrip(*world, button, "Button",
                          Json::parse(R"({"interactable": false, "onClick": [], "backKey": true})"));
    EXPECT_FALSE(button.interactable);
    EXPECT_TRUE(button.backKey);
}

}  // namespace
}  // namespace sk

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "platform/core/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/register_ui.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_rect.h"
#include "tests/support/world_fixture.h"

namespace sk {
namespace {

class Context final : public FieldReadContext {
public:
    explicit Context(World& w) : w_(w) {}
    World& world() override { return w_; }
    void resolveLater(std::string, std::function<Status(Entity&)>) override {}

private:
    World& w_;
};

class UiRegistrationTest : public testing::WorldTest {
protected:
    UiRegistrationTest() { registerUiTypes(world->types()); }

    void readAll(Component& c, const char* typeName, const Json& fields) {
        const TypeInfo* type = world->types().find(typeName);
        ASSERT_NE(type, nullptr) << typeName;
        Context ctx(*world);
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const FieldInfo* f = type->field(it.key());
            ASSERT_NE(f, nullptr) << typeName << "." << it.key();
            Status s = f->read(c, *it, ctx);
            ASSERT_TRUE(s.ok()) << it.key() << ": " << s.message();
            EXPECT_EQ(f->write(c), *it) << it.key();
        }
    }
};

TEST_F(UiRegistrationTest, SceneDataReachesEveryWidgetField) {
    Entity& e = world->createEntity("HUD");
    auto& text = e.addComponent<Text>();
    readAll(text, "Text", Json::parse(R"({"text": "Cash: 0", "fontSize": 24, "color": [1.0, 0.5, 0.0, 1.0]})"));
    EXPECT_EQ(text.text, "Cash: 0");

    auto& image = e.addComponent<Image>();
    readAll(image, "Image", Json::parse(R"({"sprite": "health", "color": [1.0, 0.0, 0.0, 1.0], "fillAmount": 0.25})"));
    EXPECT_FLOAT_EQ(image.fillAmount(), 0.25f);
    image.setFillAmount(1.05f);  // 105 hit points over 100
    EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);

    auto& rect = e.addComponent<UiRect>();
    readAll(rect, "UiRect", Json::parse(R"({"anchor": [1.0, 0.0], "pivot": [1.0, 0.0], "size": [200.0, 50.0],
                                             "offset": [-10.0, 10.0]})"));
    const PixelRect placed = rect.placeIn({vec2(0), vec2(1280, 720)});
    EXPECT_EQ(placed.min, vec2(1070, 10)) << "top-right corner, 10 px in";

    auto& button = e.addComponent<Button>();
    readAll(button, "Button", Json::parse(R"({"interactable": false, "onClick": []})"));
    EXPECT_FALSE(button.interactable);
}

}  // namespace
}  // namespace sk

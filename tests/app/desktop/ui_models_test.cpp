#include "app/desktop/ui_models.h"

#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace sk::desktop {
namespace {

// The shop's weapon picture is the weapon's model; its flat placeholder is not drawn
// under it, and a popup panel over it hides it until the popup goes.
TEST(UiModels, AWeaponPictureIsItsModelUnlessAPanelCoversIt) {
    ModelLibrary models;
    ASSERT_TRUE(models.load(SKIRMISH_MODELS_DIR));
    World world;
    Image& gun = world.createEntity("Viper").addComponent<Image>();
    gun.sprite = "weapon_viper";
    Image& other = world.createEntity("Banner").addComponent<Image>();
    other.sprite = "panel";
    Text& name = world.createEntity("Name").addComponent<Text>();
    Image& popup = world.createEntity("BuyPanel").addComponent<Image>();
    popup.sprite = "panel";

    std::vector<UiItem> items{{&gun.entity(), {{100, 100}, {300, 150}}, &gun},
                              {&other.entity(), {{500, 100}, {100, 100}}, &other},  // beside it
                              {&name.entity(), {{150, 200}, {200, 40}}, nullptr, &name}};
    auto shown = uiModels(items, models, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].model, models.find("weapons/viper"));
    EXPECT_EQ(shown[0].min, vec2(100, 100));
    EXPECT_EQ(withoutModelImages(items, models)[0].image, nullptr);
    EXPECT_EQ(withoutModelImages(items, models)[1].image, &other);

    items.push_back({&popup.entity(), {{200, 150}, {400, 200}}, &popup});
    EXPECT_TRUE(uiModels(items, models, 0).empty());
}

}  // namespace
}  // namespace sk::desktop

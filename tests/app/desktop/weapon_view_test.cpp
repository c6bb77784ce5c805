#include "app/desktop/weapon_view.h"

#include <gtest/gtest.h>

#include "platform/kit/active_weapon.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/weapon_inventory.h"
#include "tests/support/player_rig.h"
#include "tests/support/world_fixture.h"

namespace sk::desktop {
namespace {

class Link : public CameraRigLink {};

class WeaponViewTest : public testing::WorldTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(models.load(SKIRMISH_MODELS_DIR));
        testing::PlayerRigParts parts;
        parts.cameraLink = [](Entity& camera) -> CameraRigLink& { return camera.addComponent<Link>(); };
        parts.pistol = true;
        rig = testing::buildPlayerRig(*world, {0, 0, 0}, parts);
        rig.rifle->entity().setName("Jackal");
        rig.pistol->entity().setName("Hornet");
        step(1);
    }
    void step(float s) {
        for (float t = 0; t < s; t += 1.0f / 60) {
            frames(1);
            view.update(*world, 1.0f / 60);
        }
    }
    vec3 muzzle() const { return *view.muzzleInCamera(); }

    ModelLibrary models;
    testing::PlayerRig rig;
    WeaponView view{models};
};

TEST_F(WeaponViewTest, TheWeaponInHandIsItsOwnModelAtTheHip) {
    const HeldWeapon* held = view.held();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->model->name, weaponModelName(*rig.inventory->current()));
    vec3 m = muzzle();
    EXPECT_GT(m.x, 0.05f);  // low on the right, pointing ahead
    EXPECT_LT(m.y, -0.05f);
    EXPECT_GT(m.z, 0.4f);

    rig.link->thirdPersonActive = true;
    step(0.05f);
    EXPECT_FALSE(view.held());
}

// Every shot kicks the weapon back; it settles again within a fraction of a second.
TEST_F(WeaponViewTest, EveryShotKicksTheWeaponBack) {
    vec3 before = muzzle();
    rig.inventory->current()->shotsFired += 1;
    step(0.05f);
    EXPECT_LT(muzzle().z, before.z - 0.01f);
    step(0.6f);
    EXPECT_NEAR(muzzle().z, before.z, 0.003f);
}

// The reload lasts as long as the weapon's: the magazine leaves and comes back.
TEST_F(WeaponViewTest, TheReloadLastsTheWeaponsReloadTime) {
    ActiveWeapon& w = *rig.inventory->current();
    const int mag = view.held()->model->node("Magazine");
    const glm::mat4 seated = view.held()->parts[mag];
    w.reloadTime = 2;
    w.reloading = true;
    step(0.6f);
    EXPECT_NEAR(view.reloadProgress(), 0.3f, 0.03f);
    EXPECT_LT(view.held()->parts[mag][3].y, seated[3].y - 0.1f);  // the magazine is out
    step(1.35f);
    EXPECT_GT(view.reloadProgress(), 0.95f);
    EXPECT_NEAR(view.held()->parts[mag][3].y, seated[3].y, 1e-3f);
    w.reloading = false;
    step(0.05f);
    EXPECT_FLOAT_EQ(view.reloadProgress(), -1);
}

// A switch lowers the old weapon, then raises the new one over the switch time.
TEST_F(WeaponViewTest, ASwitchLowersTheOldWeaponAndRaisesTheNew) {
    const std::string first = view.held()->model->name;
    const float settled = muzzle().y;
    const int other = rig.inventory->currentWeapon == 0 ? 1 : 0;
    rig.inventory->setOwned(other);
    ASSERT_TRUE(rig.inventory->selectWeapon(other));
    step(rig.inventory->switchTime * 0.3f);
    EXPECT_EQ(view.held()->model->name, first);  // still the old one, on its way down
    EXPECT_LT(muzzle().y, settled - 0.05f);
    step(rig.inventory->switchTime * 0.3f);
    EXPECT_NE(view.held()->model->name, first);
    step(rig.inventory->switchTime * 0.6f);
    EXPECT_FLOAT_EQ(view.switchProgress(), 1);
}

// Aiming raises the sights to the middle of the view; with a scoped weapon the view goes
// through the scope instead, and the weapon leaves the picture.
TEST_F(WeaponViewTest, AimingLinesUpTheSightsAndAScopeTakesOverTheView) {
    const HeldWeapon* held = view.held();
    const vec3 sight = vec3(held->cameraSpace * held->parts[held->model->node("Sight")] * vec4(0, 0, 0, 1));
    EXPECT_GT(std::abs(sight.x) + std::abs(sight.y), 0.1f);  // at the hip, off to the side
    rig.keys->set(Action::Zoom, true);
    step(0.5f);
    held = view.held();
    ASSERT_TRUE(held);
    const vec3 aimed = vec3(held->cameraSpace * held->parts[held->model->node("Sight")] * vec4(0, 0, 0, 1));
    EXPECT_NEAR(aimed.x, 0, 0.01f);
    EXPECT_NEAR(aimed.y, 0, 0.01f);
    EXPECT_FLOAT_EQ(view.scope(), 0);

    rig.inventory->current()->scopedAim = true;
    step(0.1f);
    EXPECT_FLOAT_EQ(view.scope(), 1);
    EXPECT_FALSE(view.held());
}

}  // namespace
}  // namespace sk::desktop

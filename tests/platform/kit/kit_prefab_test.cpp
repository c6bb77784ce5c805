/*
 * Places the kit's two prefab files on a plain floor and checks that the references written in the
 * data lead to the right objects. It then checks that the parts work together: scripted input
 * walks the player, and damage given to a soldier's head reaches the receiver and kills it.
 */
#include <gtest/gtest.h>

#include "platform/core/camera.h"
#include "platform/core/scene_file.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/location_damage.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/physics/colliders.h"
#include "tests/platform/kit/kit_fixture.h"

namespace sk::testing {
namespace {

// The prefabs placed by hand, without the fixture's builders.
class KitPrefabs : public KitTest {
protected:
    void SetUp() override { makeFloor(vec3(0, -0.5f, 0), vec3(100, 1, 100)); }
};

TEST_F(KitPrefabs, ThePlayerRigAssemblesFromDataAndWalks) {
    Result<Entity*> rig = instantiatePrefab(*world, "prefabs/kit/player_rig.json");
    ASSERT_TRUE(rig) << rig.error();
    Entity* player = world->find("Player");
    ASSERT_NE(player, nullptr);
    auto* motor = player->getComponent<PlayerMotor>();
    auto* controller = player->getComponent<PlayerController>();
    ASSERT_TRUE(motor && controller);
    EXPECT_EQ(motor->rootObj.get(), *rig);
    EXPECT_EQ(motor->leanObj->entity().name(), "Lean Point");
    EXPECT_EQ(controller->weaponObj->name(), "Weapons");

    // The test keeps its own share of the input, so it can still move the axis after the mapper
    // has taken it as its backend.
    auto keys = std::make_shared<ScriptedInput>();
    player->getComponent<InputMapper>()->setBackend(keys);
    frames(5);
    auto* inventory = controller->weaponObj->getComponent<WeaponInventory>();
    ASSERT_EQ(inventory->slotCount(), 2);
    EXPECT_EQ(inventory->current()->entity().name(), "Pistol");

    keys->setAxis(Axis::MoveY, 1);
    seconds(1);
    // One second at full forward input covers walkSpeed metres, so z can be compared with the
    // speed directly; this relies on the player starting at z = 0.
    EXPECT_NEAR(player->transform().position().z, motor->walkSpeed, 0.2f);
    EXPECT_EQ(player->transform().parent(), &(*rig)->transform());
}

TEST_F(KitPrefabs, TheSoldiersKitPartsLinkUpFromData) {
    Result<Entity*> soldier = instantiatePrefab(*world, "prefabs/kit/soldier_parts.json", nullptr, vec3(0, 0, 5));
    ASSERT_TRUE(soldier) << soldier.error();
    frames(1);
    auto* receiver = (*soldier)->getComponent<DamageReceiver>();
    auto* head = (*soldier)->transform().find("Head")->entity().getComponent<LocationDamage>();
    ASSERT_TRUE(receiver && head);
    Damage d;
    d.amount = 10;
    head->applyDamage(d);
    // The same sum as for the fixture's soldier, 100 - 10 * 3, though here makeSoldier has set
    // nothing.
    EXPECT_FLOAT_EQ(receiver->hitPoints, 70);
    d.amount = 100;
    head->applyDamage(d);
    frames(1);
    // Counting active entities by tag holds whether death switches the soldier off or destroys it.
    EXPECT_EQ(world->countActiveWithTag("Finish"), 0u);
}

}  // namespace
}  // namespace sk::testing

#include "tests/support/shipped_player.h"

#include "game/camera/camera_control.h"
#include "platform/core/scene_file.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_clip.h"

namespace sk::testing {

namespace {

template <class T>
T* need(Entity& e, const char* what, std::string& missing) {
    T* c = e.getComponent<T>();
    if (!c) missing += std::string(missing.empty() ? "" : ", ") + what;
    return c;
}

}  // namespace

Status useShippedContent(World& world) {
    Content& content = world.service<Content>();
    content.setRoot(SKIRMISH_SHIPPED_CONTENT);
    return world.service<AudioLibrary>().loadFile(content.locate("clips.json"));
}

Result<ShippedPlayer> loadShippedPlayer(World& world, Transform* parent) {
    Result<Entity*> player = instantiatePrefab(world, "prefabs/player.json", parent);
    if (!player) return player.status();
    Result<Entity*> rig = instantiatePrefab(world, "prefabs/camera_rig.json", parent);
    if (!rig) return rig.status();

    ShippedPlayer p;
    p.player = *player;
    p.cameraRig = *rig;
    Transform* camera = (*rig)->transform().find("Main Camera");
    Transform* weapons = camera ? camera->find("Weapons") : nullptr;
    if (!weapons) return Status::error("prefabs/camera_rig.json has no Main Camera/Weapons");
    p.camera = &camera->entity();
    p.weapons = &weapons->entity();
    std::string missing;
    p.motor = need<PlayerMotor>(*p.player, "PlayerMotor", missing);
    p.controller = need<PlayerController>(*p.player, "PlayerController", missing);
    p.input = need<InputMapper>(*p.player, "InputMapper", missing);
    p.link = need<CameraRigLink>(*p.camera, "camera link", missing);
    p.inventory = need<WeaponInventory>(*p.weapons, "WeaponInventory", missing);
    if (!missing.empty()) return Status::error("the shipped player has no " + missing);

    // the links the gameplay scene gives the two (its HUD is the scene's, not the player's)
    p.controller->weaponObj = p.weapons;
    auto* rigControl = dynamic_cast<game::CameraControl*>(p.link);
    if (!rigControl) return Status::error("the shipped main camera's link is not the game's CameraControl");
    rigControl->playerObj = p.player;
    return p;
}

}  // namespace sk::testing

/*
 * Switches a world to the shipped content and builds the shipped player from two prefabs, body
 * first and camera rig second. The parts are found by entity path and component type, then the
 * controller is pointed at the weapons, the camera control at the player, and the input at a
 * scripted backend. useShippedContent has to run first, since the prefabs are read through the
 * content root it sets.
 */
#include "game/camera/camera_control.h"
#include "platform/core/scene_file.h"
#include "platform/kit/active_weapon.h"
#include "platform/kit/cam_weap_anims.h"
#include "platform/kit/camera_rig_link.h"
#include "platform/kit/gun_sway.h"
#include "platform/kit/input_mapper.h"
#include "platform/kit/iron_sights.h"
#include "platform/kit/mouse_look.h"
#include "platform/kit/player_controller.h"
#include "platform/kit/player_motor.h"
#include "platform/kit/weapon_inventory.h"
#include "platform/media/audio_clip.h"
#include "tests/support/player_rig.h"

namespace sk::testing {

namespace {

// A missing component returns null and adds its name to the list, so the pointers may be used only
// once missing is found empty.
template <class T>
T* need(Entity& e, const char* what, std::string& missing) {
    T* c = e.getComponent<T>();
    if (!c) missing += std::string(missing.empty() ? "" : ", ") + what;
    return c;
}

}  // namespace

Status useShippedContent(World& world) {
    Content& content = world.service<Content>();
    // Set before the clip list is located, so clips.json comes from the shipped folder too.
    content.setRoot(SKIRMISH_SHIPPED_CONTENT);
    return world.service<AudioLibrary>().loadFile(content.locate("clips.json"));
}

Result<PlayerRig> loadShippedPlayer(World& world, Transform* parent) {
    Result<Entity*> player = instantiatePrefab(world, "prefabs/player.json", parent);
    if (!player) return player.status();
    Result<Entity*> rig = instantiatePrefab(world, "prefabs/camera_rig.json", parent);
    if (!rig) return rig.status();

    PlayerRig r;
    r.player = *player;
    r.pivot = *rig;
    Transform* camera = (*rig)->transform().find("Main Camera");
    // A missing camera leaves weapons null too, so the one check below covers both.
    Transform* weapons = camera ? camera->find("Weapons") : nullptr;
    if (!weapons) return Status::error("prefabs/camera_rig.json has no Main Camera/Weapons");
    r.camera = &camera->entity();
    r.weapons = &weapons->entity();
    std::string missing;
    r.motor = need<PlayerMotor>(*r.player, "PlayerMotor", missing);
    r.controller = need<PlayerController>(*r.player, "PlayerController", missing);
    r.sights = need<IronSights>(*r.player, "IronSights", missing);
    r.input = need<InputMapper>(*r.player, "InputMapper", missing);
    r.look = need<MouseLook>(*r.pivot, "MouseLook", missing);
    r.anims = need<CameraWeaponAnimator>(*r.pivot, "CameraWeaponAnimator", missing);
    r.link = need<CameraRigLink>(*r.camera, "camera link", missing);
    r.inventory = need<WeaponInventory>(*r.weapons, "WeaponInventory", missing);
    r.sway = need<GunSway>(*r.weapons, "GunSway", missing);
    // One weapon is enough here, whatever its name; pistol stays null.
    r.rifle = r.weapons->getComponentInChildren<ActiveWeapon>(true);
    if (!r.rifle) missing += std::string(missing.empty() ? "" : ", ") + "weapon";
    if (!missing.empty()) return Status::error("the shipped player has no " + missing);
    // r.link is typed as the base link, but playerObj is set through CameraControl, so another
    // kind of link is an error.
    auto* rigControl = dynamic_cast<game::CameraControl*>(r.link);
    if (!rigControl) return Status::error("the shipped main camera's link is not the game's CameraControl");

    // the links the gameplay scene gives the two (its HUD is the scene's, not the player's)
    r.controller->weaponObj = r.weapons;
    rigControl->playerObj = r.player;
    r.keys = std::make_shared<ScriptedInput>();
    r.input->setBackend(r.keys);
    return r;
}

} // namespace sk::testing

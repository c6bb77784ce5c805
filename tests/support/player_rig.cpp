/*
 * Instantiates the kit's player rig prefab inside a build, looks up its entities and components,
 * adds the caller's camera link and a scripted input, and commits only when everything was found.
 * When component types are to be swapped, a rewritten copy of the prefab goes into a temporary
 * folder and the content root points there until the load returns. Failures after the build opens
 * abandon it, so no half-made rig comes to life.
 */
#include "tests/support/player_rig.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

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

namespace sk::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* kKitRig = "prefabs/kit/player_rig.json";

// Walks the entity and its children depth first and swaps each component type that is a key in the
// map. A type without an entry stays, and a component's other fields are untouched.
void retype(Json& entity, const std::map<std::string, std::string>& types) {
    if (entity.contains("components"))
        for (Json& c : entity["components"])
            if (auto it = types.find(c.value("type", std::string())); it != types.end()) c["type"] = it->second;
    if (entity.contains("children"))
        for (Json& child : entity["children"]) retype(child, types);
}

// The shipped rig with other types named, in a content folder of its own beside the
// shipped one: the prefab stays the shipped data, references and all.
class RetypedRig {
public:
    RetypedRig(Content& content, const std::map<std::string, std::string>& types) : content_(content) {
        static std::atomic<int> made{0};
        const fs::path shipped = content.root();
        // The process id separates test processes running at once and the counter separates rigs
        // within one, giving endings such as -4711-0 and -4711-1.
        dir_ = fs::temp_directory_path() /
               ("skirmish-kit-rig-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
        Result<const ContentCache::File*> rig = content.prefab(kKitRig);
        if (!rig) {
            status_ = rig.status();
            return;
        }
        // A copy, because the cached document holds the shipped data and must not be edited in
        // place.
        Json copy = (*rig)->doc;
        retype(copy["prefab"], types);
        fs::create_directories((dir_ / kKitRig).parent_path());
        // The stream is a temporary, so the file is flushed and closed before the root moves to
        // its folder.
        std::ofstream(dir_ / kKitRig) << copy.dump();
        content.setRoot(dir_);
        content.clearCache();
        // Set last: a non-empty shipped_ tells the destructor that the root was moved and has to
        // go back.
        shipped_ = shipped;
    }
    ~RetypedRig() {
        if (!shipped_.empty()) {
            content_.setRoot(shipped_);
            content_.clearCache();
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const Status& status() const { return status_; }

private:
    Content& content_;
    fs::path dir_, shipped_;
    Status status_;
};

template <class T>
T* need(Entity& e, const char* what, std::string& missing) {
    T* c = e.getComponent<T>();
    // Names gather instead of stopping at the first, as in "PlayerMotor, GunSway", so one error
    // reports them all.
    if (!c) missing += std::string(missing.empty() ? "" : ", ") + what;
    return c;
}

}  // namespace

// Needs player, pivot and weapons already set; camera, link, rifle, pistol and keys are left to
// the caller.
std::string findRigParts(PlayerRig& r) {
    std::string missing;
    r.motor = need<PlayerMotor>(*r.player, "PlayerMotor", missing);
    r.controller = need<PlayerController>(*r.player, "PlayerController", missing);
    r.sights = need<IronSights>(*r.player, "IronSights", missing);
    r.input = need<InputMapper>(*r.player, "InputMapper", missing);
    r.look = need<MouseLook>(*r.pivot, "MouseLook", missing);
    r.anims = need<CameraWeaponAnimator>(*r.pivot, "CameraWeaponAnimator", missing);
    r.inventory = need<WeaponInventory>(*r.weapons, "WeaponInventory", missing);
    r.sway = need<GunSway>(*r.weapons, "GunSway", missing);
    return missing;
}

Result<PlayerRig> loadKitPlayerRig(World& world, vec3 feet, const KitRigParts& parts) {
    Content& content = world.service<Content>();
    // Lives to the end of the function, so the prefab is read from the temporary folder and the
    // shipped root is back on every return.
    std::optional<RetypedRig> retyped;
    if (!parts.types.empty()) {
        retyped.emplace(content, parts.types);
        if (!retyped->status()) return retyped->status();
    }
    // In a build of its own, so the camera link comes to life with the rest of the rig.
    world.beginBuild(world.activeSceneId());
    Result<Entity*> made = instantiatePrefab(world, kKitRig, nullptr, feet);
    if (!made) {
        world.abandon(world.endBuild());
        return made.status();
    }
    Transform& root = (*made)->transform();
    Transform* player = root.find("Player");
    Transform* pivot = root.find("Camera Rig");
    Transform* camera = pivot ? pivot->find("Main Camera") : nullptr;
    Transform* weapons = camera ? camera->find("Weapons") : nullptr;
    Transform* rifle = weapons ? weapons->find("Rifle") : nullptr;
    Transform* pistol = weapons ? weapons->find("Pistol") : nullptr;
    // weapons is non-null only when pivot and camera are, so these four checks cover the
    // dereferences below.
    if (!player || !weapons || !rifle || !pistol) {
        world.abandon(world.endBuild());
        return Status::error(std::string(kKitRig) + " has no Player, Camera Rig/Main Camera/Weapons/Rifle and Pistol");
    }
    PlayerRig r;
    r.player = &player->entity();
    r.pivot = &pivot->entity();
    r.camera = &camera->entity();
    r.weapons = &weapons->entity();
    std::string missing = findRigParts(r);
    r.rifle = need<ActiveWeapon>(rifle->entity(), "rifle", missing);
    r.pistol = need<ActiveWeapon>(pistol->entity(), "pistol", missing);
    if (!missing.empty()) {
        world.abandon(world.endBuild());
        return Status::error(std::string(kKitRig) + " has no " + missing);
    }
    r.link = &parts.cameraLink(*r.camera);
    r.keys = std::make_shared<ScriptedInput>();
    r.input->setBackend(r.keys);
    world.commit(world.endBuild());
    return r;
}

} // namespace sk::testing

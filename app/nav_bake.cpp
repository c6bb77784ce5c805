/*
 * Boots the gameplay scene, saves the baked nav meshes of one environment at a time, and then
 * clears the folder of mesh files this run did not write. The result is 2 when the scene cannot be
 * set up, 1 when a surface could not be saved and 0 otherwise; one failed surface does not stop
 * the rest.
 */
#include "app/nav_bake.h"

#include <filesystem>
#include <set>
#include <string>

#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/progress.h"
#include "platform/core/scene_file.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/nav/nav_system.h"

namespace sk::app {

int runBakeNav(std::FILE* out, std::FILE* err) {
    resetGameStatics();
    auto made = makeGameWorld({});
    if (!made) {
        std::fprintf(err, "skirmish bake-nav: %s\n", made.error().c_str());
        return 2;
    }
    World& world = **made;
    // Chosen before the boot, as the play command does for a given level.
    world.prefs().setInt(game::keys::Level_No, 1);
    if (Status st = bootGame(world, game::kGameplayScene); !st) {
        std::fprintf(err, "skirmish bake-nav: %s\n", st.message().c_str());
        return 2;
    }
    auto* gm = world.findObjectOfType<game::GameManager>();
    if (!gm) {
        std::fprintf(err, "skirmish bake-nav: no GameManager in \"%s\"\n", game::kGameplayScene);
        return 2;
    }
    NavSystem& nav = world.service<NavSystem>();
    // Names of the files to keep. They follow the hash of the inputs, so surfaces with equal
    // inputs share one entry.
    std::set<std::string> written;
    int failed = 0;
    for (auto& env : gm->env) {
        if (!env) continue;
        // Leaves just this environment active while its surfaces are saved; the same loop switches
        // off the one before.
        for (auto& other : gm->env)
            if (other) other->setActive(other.get() == env.get());
        for (NavMeshSurface* surface : env->getComponentsInChildren<NavMeshSurface>()) {
            Status saved = nav.saveBaked(*surface);
            if (!saved) {
                std::fprintf(err, "skirmish bake-nav: %s\n", saved.message().c_str());
                ++failed;
                continue;
            }
            written.insert(nav.bakedFileOf(*surface));
            std::fprintf(out, "%s: %s\n", surface->entity().path().c_str(), nav.bakedFileOf(*surface).c_str());
        }
    }
    // files of inputs that are no more
    const std::filesystem::path dir = world.service<Content>().locate("navmesh");
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = "navmesh/" + entry.path().filename().string();
        if (entry.path().extension() == ".navmesh" && !written.count(name)) {
            std::filesystem::remove(entry.path(), ec);
            std::fprintf(out, "removed %s\n", name.c_str());
        }
    }
    resetGameStatics();
    return failed ? 1 : 0;
}

} // namespace sk::app

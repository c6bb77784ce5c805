#include "app/play_host.h"

#include <cstdio>
#include <memory>

#include "app/autopilot/autopilot.h"
#include "app/desktop/play.h"
#ifdef __EMSCRIPTEN__
#include "app/web/web_play.h"
#endif
#include "app/game_setup.h"
#include "game/flow/game_manager.h"
#include "game/flow/mission_extras.h"
#include "game/flow/progress.h"
#include "game/flow/quality_options.h"
#include "game/npc/laser_pointer.h"
#include "platform/core/prefs.h"
#include "platform/core/scene.h"

namespace sk::app {

namespace {

class DesktopGame final : public desktop::GameHost {
public:
    DesktopGame(const PlayCommand& command) : command_(command) {
        if (command.autopilot) {
            AutopilotPlan plan;
            plan.firstLevel = plan.lastLevel = command.level.value_or(1);
            plan.resumePauses = false;  // Escape at the keyboard pauses the autopilot's run
            autopilot_.emplace(plan);
        }
    }

    // Made before the window opens: a store that cannot be used (in use by another copy,
    // on a full or read-only disk) ends the program with exit 2 before anything shows.
    Status prepare() {
        GameOptions options;
        options.prefsPath = command_.prefsPath.empty() ? defaultPrefsPath() : std::filesystem::path(command_.prefsPath);
        options.consoleLog = true;
        resetGameStatics();
        auto world = makeGameWorld(options);
        if (!world) return world.status();
        world_ = std::move(*world);
        return {};
    }

    std::unique_ptr<World> makeWorld() override { return std::move(world_); }

    Status boot(World& world, std::optional<int> level) override {
        if (!level) return bootGame(world);
        // as the cutscene does: the level is chosen, then the mission scene is entered
        world.prefs().setInt(game::keys::Level_No, *level);
        return bootGame(world, game::kGameplayScene);
    }

    void beforeFrame(World& world) override {
        if (autopilot_) autopilot_->frame(world);
    }

    desktop::SceneLook look(World& world) override {
        desktop::SceneLook look;
        if (auto* gm = world.findObjectOfType<game::GameManager>()) look.mode = game::modeOfLevelIndex(gm->levelnum);
        for (auto* laser : world.findObjectsOfType<game::LaserPointer>())
            if (laser->PointerObject) look.markers.push_back(laser->PointerObject->transform().position());
        // the cutscene's aircraft are models of their own, not their collision boxes
        for (auto* cut : world.findObjectsOfType<game::GameManager1>())
            for (auto [entity, model] : {std::pair{cut->Heli1.get(), "helicopter"}, std::pair{cut->Heli2.get(), "helicopter"},
                                         std::pair{cut->Drone.get(), "drone"}})
                if (entity) look.props.push_back({entity, model});
        return look;
    }

    void pictureOptions(World& world, desktop::RenderOptions& options) override {
        const game::QualityChoice q = game::readQuality(world.prefs());
        options.shadows = q.shadows;
        options.resolutionScale = static_cast<float>(q.resolutionPercent) / 100;
    }

private:
    PlayCommand command_;
    std::unique_ptr<World> world_;
    std::optional<Autopilot> autopilot_;
};

}  // namespace

int play(const PlayCommand& command) {
    desktop::PlayOptions options;
    options.level = command.level;
    options.autopilot = command.autopilot;
    options.mute = command.mute;
    for (const auto& [at, path] : command.screenshots) options.screenshots.push_back({at, path});
    options.quitAfter = command.quitAfter;
    options.stats = command.stats;
    auto game = std::make_unique<DesktopGame>(command);
    if (Status ready = game->prepare(); !ready) {
        std::fprintf(stderr, "skirmish play: %s\n", ready.message().c_str());
        return 2;
    }
#ifdef __EMSCRIPTEN__
    return web::play(options, std::move(game));  // the page's frames drive it from here
#else
    return desktop::play(options, *game);
#endif
}

} // namespace sk::app

#pragma once
// Every ad the flow shows goes through the one ad manager. A scene without one (a test
// scene, a broken build list) only loses the ad; the caller's timing goes on.

#include <functional>
#include <string_view>

#include "game/ads/ad_manager.h"
#include "platform/core/world.h"

namespace game {

inline void withAdManager(sk::World& world, std::string_view what, const std::function<void(ADManager&)>& call) {
    if (ADManager* ads = ADManager::Instance(world).get()) {
        call(*ads);
        return;
    }
    world.log().warning("no ad manager in the game; " + std::string(what) + " skipped");
}

}  // namespace game

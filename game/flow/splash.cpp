/*
 * Runs the timed openings as coroutines: each start or onEnable launches one, and its waits set
 * the schedule. The two splash components form a chain, the first loading the second splash and
 * the second loading the menu.
 */
#include "game/flow/splash.h"

#include "game/flow/ads_call.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/media/audio_source.h"

namespace game {

void Loadings1::start() {
    // The splash also opens every return to the menu, so a time scale changed during play must not
    // carry over.
    world().clock().setTimeScale(1);
    startRoutine(WaitingForNextScene());
}

// The ad is requested at 0.8 s, and the remaining waits bring the total to 0.8 + 0.2 + 1 + 1 = 3
// s.
sk::Routine Loadings1::WaitingForNextScene() {
    co_await sk::wait(0.8f);
    withAdManager(world(), "the app-open ad", [](ADManager& ads) { ads.ShowAppOpenAd(); });
    co_await sk::wait(0.2f);
    co_await sk::wait(1.0f);
    co_await sk::wait(1.0f);
    world().scenes().loadScene(kSecondSplashIndex);
    co_await sk::nextFrame();
}

void LoadingAdsScript::start() {
    world().clock().setTimeScale(1);
    startRoutine(WaitingForNextScene());
}

// Banners show from 2 s to 5 s, and the last second passes with them hidden before the menu loads.
sk::Routine LoadingAdsScript::WaitingForNextScene() {
    co_await sk::wait(2.0f);
    // The manager's banner operations do nothing while the banners are not created yet.
    withAdManager(world(), "the splash banners", [](ADManager& ads) {
        ads.ShowBannerTopLeftSmall();
        ads.ShowBannerTopRightSmall();
    });
    co_await sk::wait(3.0f);
    withAdManager(world(), "the splash banners", [](ADManager& ads) {
        ads.HideBannerTopLeftSmall();
        ads.HideBannerTopRightSmall();
    });
    co_await sk::wait(1.0f);
    world().scenes().loadScene(kMenuIndex);
    co_await sk::nextFrame();
}

void LetStart::onEnable() { startRoutine(STS()); }

sk::Routine LetStart::STS() {
    co_await sk::wait(2.5f);
    // Tested after the wait, so the source is checked at the moment it is used.
    if (ss) {
        ss->setClip(so);
        ss->play();
    }
    co_await sk::nextFrame();
}

}  // namespace game

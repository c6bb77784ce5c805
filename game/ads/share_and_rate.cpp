/*
 * Carries out the menu's share, rate and link clicks. A social link goes from LinkClicks to
 * SocialLink, which either shows the no-connection panel or opens the page and starts the timed
 * payout; the payout adds the cash, announces it and then shows its own panel. Sharing runs as a
 * routine that builds an Android intent over the bridge, and the video key is passed on to the ad
 * manager. Every panel change goes through setPanel, which tolerates an unset panel.
 */
#include "game/ads/share_and_rate.h"

#include "game/ads/ad_manager.h"
#include "game/progress/cash.h"
#include "platform/core/world.h"
#include "platform/device/android_bridge.h"
#include "platform/device/application.h"

namespace game {

void ShareAndRate::start() {
    // The first component to start takes the slot; a later one leaves it alone while it is set.
    if (!inst) inst = this;
}

void ShareAndRate::OnAndroidTextSharingClick() { startRoutine(ShareAndroidText()); }

// Unlike SocialLink, this neither checks the connection nor starts a payout.
void ShareAndRate::RateUs() { world().service<sk::Application>().openUrl(rateUri); }

// Keys are compared exactly, case included: "FaceBook" opens the page, "Facebook" matches no
// branch and does nothing.
void ShareAndRate::LinkClicks(const std::string& key) {
    if (key == "FaceBook") {
        SocialLink(faceBookLink);
    } else if (key == "Twitter") {
        SocialLink(twitterLink);
    } else if (key == "Youtube") {
        SocialLink(youtubeLink);
    } else if (key == "WatchAds") {
        if (ADManager* ads = ADManager::Instance(world()).get()) ads->ShowSecondaryRewardedVideo();
        else world().log().warning("ShareAndRate on " + sk::referencePath(&entity()) +
                                   ": no ad manager in the game; the rewarded video skipped");
    }
}

void ShareAndRate::SocialLink(const std::string& link) {
    sk::Application& app = world().service<sk::Application>();
    // Checked before anything else, so an offline click opens no page and earns no cash.
    if (app.internetReachability() == sk::NetworkReachability::NotReachable) {
        setPanel(ConnectionProb, "ConnectionProb", true);
        return;
    }
    app.openUrl(link);
    // Each click that gets this far starts a routine of its own: clicks at 0 s and 2 s pay 100
    // each, at about 5 s and 7 s.
    startRoutine(RewardedVideoDone());
}

// Real seconds: the player is in the browser, and a paused menu still pays.
sk::Routine ShareAndRate::RewardedVideoDone() {
    co_await sk::waitReal(5.0f);
    // Must come before the announcement, or listeners would read the old balance.
    addCash(world(), 100, "social link");
    world().service<CashChanged>().announce();  // the menu shows the new balance
    setPanel(CashAssigned, "CashAssigned", true);
    co_await sk::nextFrame();
}

void ShareAndRate::BackPanalFinc() { setPanel(CashAssigned, "CashAssigned", false); }

void ShareAndRate::BackPanalFinc1() { setPanel(ConnectionProb, "ConnectionProb", false); }

sk::Routine ShareAndRate::VideoAdIsNotReady() {
    setPanel(AdsPanal, "AdsPanal", true);
    co_await sk::wait(1.5f);
    setPanel(AdsPanal, "AdsPanal", false);
}

sk::Routine ShareAndRate::ShareAndroidText() {
    co_await sk::endOfFrame();
    sk::AndroidBridge& android = world().service<sk::Android>().bridge();
    const sk::AndroidClass intentClass = android.findClass("android.content.Intent");
    const sk::AndroidObject intentObject = android.newObject("android.content.Intent");
    // The action and the extra keys are read from the Intent class itself, so their literal values
    // need not be repeated here.
    android.callObject(intentObject, "setAction", {android.getStaticString(intentClass, "ACTION_SEND")});
    android.callObject(intentObject, "setType", {std::string("text/plain")});
    android.callObject(intentObject, "putExtra", {android.getStaticString(intentClass, "EXTRA_SUBJECT"), subject});
    android.callObject(intentObject, "putExtra",
                       {android.getStaticString(intentClass, "EXTRA_TITLE"), std::string("Text Sharing ")});
    android.callObject(intentObject, "putExtra", {android.getStaticString(intentClass, "EXTRA_TEXT"), body});
    const sk::AndroidClass player = android.findClass(kAndroidPlayerClass);
    const sk::AndroidObject currentActivity = android.getStaticObject(player, "currentActivity");
    // The chooser is a second intent wrapped around the first, and it is the one to start.
    const sk::AndroidObject chooser = android.callStaticObject(
        intentClass, "createChooser", {intentObject, std::string("Amazing Game Enjoy It And Share Via....")});
    android.call(currentActivity, "startActivity", {chooser});
}

void ShareAndRate::setPanel(const sk::Ref<sk::Entity>& panel, const char* field, bool shown) {
    // A panel left unset costs only the notice: the caller carries on, and in the payout the cash
    // has already been added.
    if (!panel) {
        world().log().warning("ShareAndRate on " + sk::referencePath(&entity()) + ": " + field + " is not set");
        return;
    }
    panel->setActive(shown);
}

}  // namespace game

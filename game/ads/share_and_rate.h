#pragma once
// The menu's share, rate and link buttons: share the game through Android's share sheet,
// rate it on the store, visit the maker's social pages (each visit pays 100 cash 5 real
// seconds later) and watch the secondary network's rewarded video. Three notice panels:
// cash granted, no connection, video not ready.

#include <string>

#include "game/progress/statics.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"

namespace game {

// Placeholder links of our own; the real ones are settings of the menu scene.
inline constexpr const char* kDefaultFaceBookLink = "https://example.com/maker/facebook";
inline constexpr const char* kDefaultTwitterLink = "https://example.com/maker/twitter";
inline constexpr const char* kDefaultYoutubeLink = "https://example.com/maker/youtube";
inline constexpr const char* kDefaultShareBody = "https://example.com/store/skirmish";
inline constexpr const char* kDefaultRateUri = "market://details?id=com.example.skirmish";
// The engine's Android player class, whose static "currentActivity" is the running activity.
inline constexpr const char* kAndroidPlayerClass = "com.example.skirmish.engine.Player";

class ShareAndRate : public sk::Component {
public:
    sk::Ref<sk::Entity> CashAssigned;
    sk::Ref<sk::Entity> ConnectionProb;
    sk::Ref<sk::Entity> AdsPanal;

    // Settings.
    std::string body = kDefaultShareBody;  // the share text: this game's store page
    std::string rateUri = kDefaultRateUri;
    std::string faceBookLink = kDefaultFaceBookLink;
    std::string twitterLink = kDefaultTwitterLink;
    std::string youtubeLink = kDefaultYoutubeLink;

    inline static sk::Ref<ShareAndRate> inst;

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("CashAssigned", &T::CashAssigned)
            .field("ConnectionProb", &T::ConnectionProb)
            .field("AdsPanal", &T::AdsPanal)
            .field("body", &T::body)
            .field("rateUri", &T::rateUri)
            .field("faceBookLink", &T::faceBookLink)
            .field("twitterLink", &T::twitterLink)
            .field("youtubeLink", &T::youtubeLink);
    }

    void OnAndroidTextSharingClick();
    void OniOSTextSharingClick() {}
    void RateUs();
    // "FaceBook", "Twitter", "Youtube": social links; "WatchAds": the rewarded video.
    void LinkClicks(const std::string& key);
    sk::Routine RewardedVideoDone();
    void BackPanalFinc();
    void BackPanalFinc1();
    sk::Routine VideoAdIsNotReady();

    void start() override;

private:
    void SocialLink(const std::string& link);
    sk::Routine ShareAndroidText();
    void setPanel(const sk::Ref<sk::Entity>& panel, const char* field, bool shown);

    std::string subject = "Amazing Game Enjoy It";
};

inline const StaticsEntries kShareAndRateStatics{{"ShareAndRate.inst", ShareAndRate::inst}};

}  // namespace game

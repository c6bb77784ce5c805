#pragma once
// The two splash scenes that open the game (and every return to the menu), and the
// intro sound. Build order: 0 the splash with Loadings1, 1 the splash with
// LoadingAdsScript, 2 the menu, then "Obstacle Course Test" and the cutscene scene.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/media/audio_clip.h"

namespace sk {
class AudioSource;
}

namespace game {

inline constexpr int kFirstSplashIndex = 0;
inline constexpr int kSecondSplashIndex = 1;
inline constexpr int kMenuIndex = 2;

// Shows the app-open ad, then moves on to the second splash after 3 s.
class Loadings1 : public sk::Component {
public:
    void start() override;
    sk::Routine WaitingForNextScene();
};

// Shows the two small top banners for 3 s, then moves on to the menu 6 s in.
class LoadingAdsScript : public sk::Component {
public:
    void start() override;
    sk::Routine WaitingForNextScene();
};

class LetStart : public sk::Component {
public:
    sk::Ref<sk::AudioSource> ss;
    sk::ClipRef so;

    void onEnable() override;
    sk::Routine STS();

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("ss", &T::ss).field("so", &T::so);
    }
};

}  // namespace game

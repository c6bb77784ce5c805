#pragma once
// The Settings panel's picture options: shadows on or off, and the resolution the 3D view
// is drawn at (a share of the window; the screens stay sharp). They live in the prefs
// store under keys of their own, which the desktop window reads every frame, so a change
// shows at once. The panel's buttons call Quality_Function and say what is set.

#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace sk {
class AudioSource;
class PrefsStore;
class Text;
}  // namespace sk

namespace game {

namespace keys {
inline constexpr const char* Quality_Shadows = "Quality_Shadows";        // 1 on (the default), 0 off
inline constexpr const char* Quality_Resolution = "Quality_Resolution";  // percent: 100 (the default), 75, 50
}  // namespace keys

// The resolution steps, in the order the button goes through them.
inline constexpr int kResolutionSteps[] = {100, 75, 50};

struct QualityChoice {
    bool shadows = true;
    int resolutionPercent = 100;
};

// What is stored; a resolution that is not one of the steps reads as the nearest step.
QualityChoice readQuality(const sk::PrefsStore& prefs);

class QualityOptions : public sk::Component {
public:
    sk::Ref<sk::Text> shadowsText;
    sk::Ref<sk::Text> resolutionText;
    sk::Ref<sk::AudioSource> BTS;

    // Captions; a stored resolution off the steps is put right, with a warning.
    void onEnable() override;
    // "Shadows" switches them; "Resolution" takes the next step (100, 75, 50, then 100).
    void Quality_Function(const std::string& key);

    template <class T>
    static void describe(sk::FieldTable<T>& t) {
        t.field("shadowsText", &T::shadowsText).field("resolutionText", &T::resolutionText).field("BTS", &T::BTS);
    }

private:
    void showCaptions();
};

}  // namespace game

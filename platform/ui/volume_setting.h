#pragma once
// One of the player's two volumes on a settings panel: its label shows the volume, and
// buttons bound to Louder and Softer move it a step and store it in the prefs store
// (audio_mix.h), where the audio output reads it each frame. The click is played after
// the change, so an effects step is heard at its new volume.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/media/audio_clip.h"

namespace sk {

class AudioSource;
class MethodRegistry;
class Text;

class VolumeSetting : public Component {
public:
    std::string group = "effects";  // "music" or "effects"
    std::string caption;            // the label reads caption, a space and the percent
    int step = 10;                  // percent per press
    Ref<Text> label;
    Ref<AudioSource> click;

    void Louder();
    void Softer();
    int percent() const;

    void start() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("group", &T::group)
            .field("caption", &T::caption)
            .field("step", &T::step)
            .field("label", &T::label)
            .field("click", &T::click);
    }

private:
    AudioGroup audioGroup() const;
    void change(int by);
    void show();
};

void registerUiMethods(MethodRegistry& methods);

}  // namespace sk

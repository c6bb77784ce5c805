/*
 * Turns a button press into a stored volume: change writes the prefs, then show reads them back,
 * so the label displays what was stored.
 */
#include "platform/ui/volume_setting.h"

#include "platform/core/world.h"
#include "platform/media/audio_mix.h"
#include "platform/media/audio_source.h"
#include "platform/ui/method_registry.h"
#include "platform/ui/text.h"

namespace sk {

// The match is exact: "Music" warns and sets the effects. The warning comes on each call, and one
// press makes several.
AudioGroup VolumeSetting::audioGroup() const {
    if (group == "music") return AudioGroup::Music;
    if (group != "effects")
        world().log().warning("volume setting on '" + entity().path() + "': group '" + group +
                              "' is neither \"music\" nor \"effects\"; it sets the effects");
    return AudioGroup::Effects;
}

int VolumeSetting::percent() const { return volumePercent(world().prefs(), audioGroup()); }

void VolumeSetting::start() { show(); }

void VolumeSetting::Louder() { change(step); }
void VolumeSetting::Softer() { change(-step); }

void VolumeSetting::change(int by) {
    setVolumePercent(world().prefs(), audioGroup(), percent() + by);
    show();
    if (click) click->play();
}

// Caption "Sound" at 70 percent reads "Sound 70%"; an empty caption leaves "70%" without a leading
// space.
void VolumeSetting::show() {
    if (label) label->text = (caption.empty() ? "" : caption + " ") + std::to_string(percent()) + "%";
}

void registerUiMethods(MethodRegistry& methods) {
    methods.add<VolumeSetting>("Louder", &VolumeSetting::Louder);
    methods.add<VolumeSetting>("Softer", &VolumeSetting::Softer);
}

}  // namespace sk

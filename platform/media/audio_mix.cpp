/*
 * Clamps a group's volume percent to 0..100 on the way into the prefs store as well as out; any
 * group but Music uses the effects key.
 */
#include "platform/media/audio_mix.h"

#include <algorithm>

namespace sk {

const char* volumeKey(AudioGroup group) { return group == AudioGroup::Music ? kMusicVolumeKey : kEffectsVolumeKey; }

int volumePercent(const PrefsStore& prefs, AudioGroup group) {
    return std::clamp(prefs.getInt(volumeKey(group), kFullVolume), 0, kFullVolume);
}

void setVolumePercent(PrefsStore& prefs, AudioGroup group, int percent) {
    prefs.setInt(volumeKey(group), std::clamp(percent, 0, kFullVolume));
}

}  // namespace sk

#pragma once
// The player's two volumes, music and effects, kept in the prefs store as whole percents
// under keys of their own. What is out of range in the store reads as the nearest end.

#include "platform/core/prefs.h"
#include "platform/media/audio_clip.h"

namespace sk {

inline constexpr const char* kMusicVolumeKey = "MusicVolume";
inline constexpr const char* kEffectsVolumeKey = "EffectsVolume";
inline constexpr int kFullVolume = 100;

const char* volumeKey(AudioGroup group);
int volumePercent(const PrefsStore& prefs, AudioGroup group);
void setVolumePercent(PrefsStore& prefs, AudioGroup group, int percent);
inline float groupVolume(const PrefsStore& prefs, AudioGroup group) {
    return static_cast<float>(volumePercent(prefs, group)) / kFullVolume;
}

}  // namespace sk

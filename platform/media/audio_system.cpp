#include "platform/media/audio_system.h"

#include <algorithm>

#include "platform/media/audio_source.h"

namespace sk {

std::size_t AudioSystem::countPlayed(std::string_view clip) const {
    return static_cast<std::size_t>(
        std::count_if(played_.begin(), played_.end(), [&](const PlayedSound& p) { return p.clip == clip; }));
}

void AudioSystem::started(AudioSource& source, const std::string& clip, bool oneShot, float volume) {
    played_.push_back({clip, source.entity().path(), world_.clock().timeExact(), world_.clock().realTimeExact(),
                       oneShot, volume, source.pitch(), source.mute()});
    for (const Ref<AudioSource>& s : sounding_)
        if (s.get() == &source) return;
    sounding_.emplace_back(source);
}

void AudioSystem::beforeUpdate() {
    if (paused_) return;
    const double dt = world_.clock().unscaledDeltaTime();
    // advance() may not start or stop other sources, so the list is stable while we walk it
    std::erase_if(sounding_, [dt](const Ref<AudioSource>& s) { return !s || !s->advance(dt); });
}

} // namespace sk

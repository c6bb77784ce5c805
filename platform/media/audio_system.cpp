#include "platform/media/audio_system.h"

#include <algorithm>

#include "platform/core/growth.h"
#include "platform/media/audio_source.h"

namespace sk {

namespace {
constexpr std::size_t kNameRoom = 64;
}  // namespace

AudioSystem::AudioSystem(World& world) : world_(world), record_(2 * kKept) {
    for (PlayedSound& p : record_) {
        p.clip.reserve(kNameRoom);
        p.source.reserve(kNameRoom);
    }
    counts_.resize(kCountRoom);
    for (auto& [name, n] : counts_) name.reserve(kNameRoom);
    sounding_.reserve(kCountRoom);
}

std::size_t AudioSystem::countPlayed(std::string_view clip) const {
    for (std::size_t i = 0; i < countsUsed_; ++i)
        if (counts_[i].first == clip) return counts_[i].second;
    return 0;
}

void AudioSystem::started(AudioSource& source, const std::string& clip, bool oneShot, float volume) {
    // A full record drops its oldest entry; moved strings keep their room.
    if (recorded_ < kKept) {
        ++recorded_;
    } else if (++first_ + kKept > record_.size()) {
        std::move(record_.begin() + static_cast<std::ptrdiff_t>(first_), record_.end(), record_.begin());
        first_ = 0;
    }
    PlayedSound& p = record_[first_ + recorded_ - 1];
    p.clip = clip;
    source.entity().writePath(p.source);
    p.time = world_.clock().timeExact();
    p.realTime = world_.clock().realTimeExact();
    p.oneShot = oneShot;
    p.volume = volume;
    p.pitch = source.pitch();
    p.muted = source.mute();
    const auto used = counts_.begin() + static_cast<std::ptrdiff_t>(countsUsed_);
    auto count = std::find_if(counts_.begin(), used, [&](const auto& c) { return c.first == clip; });
    if (count != used) {
        ++count->second;
    } else {
        // a clip heard for the first time takes the next entry made at the start
        if (countsUsed_ == counts_.size()) counts_.emplace_back();
        counts_[countsUsed_].first.assign(clip);
        counts_[countsUsed_++].second = 1;
    }
    for (const Ref<AudioSource>& s : sounding_)
        if (s.get() == &source) return;
    roomForOne(sounding_, kCountRoom);  // grows with the crowd: by a quarter
    sounding_.emplace_back(source);
}

void AudioSystem::beforeUpdate() {
    if (paused_) return;
    const double dt = world_.clock().unscaledDeltaTime();
    // advance() may not start or stop other sources, so the list is stable while we walk it
    std::erase_if(sounding_, [dt](const Ref<AudioSource>& s) { return !s || !s->advance(dt); });
}

} // namespace sk

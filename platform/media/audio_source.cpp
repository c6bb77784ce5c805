/*
 * Keeps a source's playback state, the position in its clip and the time left of each one-shot,
 * whether or not an output is attached. play and playOneShot report the sound to
 * AudioSystem::started, which lists the source as sounding, and then tell the output. From there
 * advance moves the state on by real time until nothing is left and the system drops the source.
 * Setters store raw numbers, and the getters here clamp them when read.
 */
#include "platform/media/audio_source.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/media/audio_output.h"
#include "platform/media/audio_system.h"

namespace sk {

namespace {
// In the order of RolloffMode's values, since read and write convert by index; a new mode needs
// its name here and a higher bound in read's loop.
constexpr const char* kRolloffNames[] = {"Logarithmic", "Linear", "Custom"};
}

Status FieldCodec<RolloffMode>::read(const Json& j, RolloffMode& v, FieldReadContext&) {
    if (j.is_string())
        for (int i = 0; i < 3; ++i)
            if (j.get<std::string>() == kRolloffNames[i]) {
                v = static_cast<RolloffMode>(i);
                return {};
            }
    return Status::error("roll-off mode must be \"Logarithmic\", \"Linear\" or \"Custom\"");
}

Json FieldCodec<RolloffMode>::write(const RolloffMode& v) { return kRolloffNames[static_cast<int>(v)]; }

// Scene data may hold any number; the source reads it within the range it can play.
float AudioSource::volume() const { return std::clamp(volume_, 0.0f, 1.0f); }
float AudioSource::pitch() const { return std::clamp(pitch_, -3.0f, 3.0f); }
float AudioSource::spatialBlend() const { return std::clamp(spatialBlend_, 0.0f, 1.0f); }
float AudioSource::dopplerLevel() const { return std::clamp(dopplerLevel_, 0.0f, 5.0f); }

void AudioSource::setClip(ClipRef clip) {
    if (clip != clip_) {
        // Called while clip_ is still the old clip. Setting the same clip again skips all this,
        // and playback goes on.
        if (AudioOutput* out = AudioPlayback::of(world())) out->stopClip(*this);
        playing_ = false;
        time_ = 0;
    }
    clip_ = std::move(clip);
}

void AudioSource::play() {
    if (!clip_) return;  // a missing clip is silence, not an error
    if (!isActiveAndEnabled()) {
        world().log().warning("audio source on '" + entity().path() + "' is switched off; play of '" +
                              clip_->name + "' ignored");
        return;
    }
    playing_ = true;
    time_ = 0;
    world().service<AudioSystem>().started(*this, clip_->name, false, volume());
    if (AudioOutput* out = AudioPlayback::of(world())) out->play(*this, 0);
}

void AudioSource::playOneShot(const ClipRef& clip, float volumeScale) {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        world().log().warning("audio source on '" + entity().path() + "' is switched off; one-shot of '" +
                              clip->name + "' ignored");
        return;
    }
    oneShots_.push_back({clip, clip->length});
    // The record gets the final volume but the output only the scale: a source at 0.5 with a scale
    // of 0.5 records 0.25 and passes on 0.5.
    world().service<AudioSystem>().started(*this, clip->name, true, volume() * std::max(volumeScale, 0.0f));
    if (AudioOutput* out = AudioPlayback::of(world())) out->playOneShot(*this, clip, std::max(volumeScale, 0.0f));
}

void AudioSource::stop() {
    if (AudioOutput* out = AudioPlayback::of(world())) out->stop(*this);
    playing_ = false;
    time_ = 0;
    oneShots_.clear();
}

void AudioSource::setTime(float seconds) {
    const double length = clip_ ? clip_->length : 0.0;
    time_ = std::clamp(static_cast<double>(seconds), 0.0, length);
    if (playing_)
        if (AudioOutput* out = AudioPlayback::of(world())) out->play(*this, time_);
}

void AudioSource::onEnable() {
    if (playOnAwake_ && clip_) play();
}

void AudioSource::onDisable() { stop(); }

bool AudioSource::advance(double seconds) {
    // A negative pitch moves time forward too; at pitch 0 the step is 0, so one-shots and clips
    // with time left hold their place.
    const double step = seconds * std::abs(pitch());
    if (playing_) {
        const double length = clip_ ? clip_->length : 0.0;
        time_ += step;
        // a hair of slack so a clip of 1 s ends after sixty 1/60 s frames, not sixty-one
        if (time_ >= length - 1e-6) {
            // fmod by a zero length would give NaN, hence the length test. Wrapping keeps the
            // overshoot: a 2 s clip that reaches 2.1 goes on from 0.1.
            if (loop_ && length > 0) {
                time_ = std::fmod(time_, length);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
    for (OneShot& s : oneShots_) s.left -= step;
    std::erase_if(oneShots_, [](const OneShot& s) { return s.left <= 1e-6; });
    return isPlaying();
}

} // namespace sk

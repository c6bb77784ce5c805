#pragma once
// An audio source: plays its clip, and one-shot clips over it. Nothing is heard in the
// headless program; the world's AudioSystem records every sound started so tests and
// runs can check them.
//
// Timing: sound runs on real time (the time scale does not slow it), at the rate of its
// pitch, so a clip of length L lasts L / |pitch| real seconds. While the listener is
// paused (AudioSystem::setPaused) no source advances; a sound started then waits.
// A source whose component is disabled or whose entity is switched off stops.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/media/audio_clip.h"

namespace sk {

enum class RolloffMode { Logarithmic, Linear, Custom };

template <>
struct FieldCodec<RolloffMode> {
    static Status read(const Json& j, RolloffMode& v, FieldReadContext& ctx);
    static Json write(const RolloffMode& v);
    static std::string typeName() { return "roll-off mode"; }
};

class AudioSource : public Component {
public:
    AudioSource() { oneShots_.reserve(kOneShotRoom); }  // shots and footsteps overlap: no growth mid-fight
    static constexpr std::size_t kOneShotRoom = 4;
    // Room for this many one-shots at once, in place of kOneShotRoom: none for a source that
    // only ever plays its own clip (a soldier's voice), fewer for sounds that barely overlap.
    // A one-shot beyond the room still plays, growing it then. Set while none is playing.
    void setOneShotRoom(std::size_t room) {
        if (!oneShots_.empty()) return;
        std::vector<OneShot> kept;
        kept.reserve(room);
        oneShots_.swap(kept);
    }

    const ClipRef& clip() const { return clip_; }
    // Another clip ends what was playing; one-shots play on.
    void setClip(ClipRef clip);

    float volume() const;        // 0..1
    void setVolume(float v) { volume_ = v; }
    float pitch() const;         // -3..3
    void setPitch(float p) { pitch_ = p; }
    float spatialBlend() const;  // 0 flat, 1 fully 3D
    void setSpatialBlend(float b) { spatialBlend_ = b; }
    float dopplerLevel() const;  // 0..5
    void setDopplerLevel(float d) { dopplerLevel_ = d; }
    float maxDistance() const { return maxDistance_; }
    void setMaxDistance(float d) { maxDistance_ = d; }
    RolloffMode rolloffMode() const { return rolloffMode_; }
    void setRolloffMode(RolloffMode m) { rolloffMode_ = m; }
    bool bypassEffects() const { return bypassEffects_; }
    void setBypassEffects(bool b) { bypassEffects_ = b; }
    bool bypassListenerEffects() const { return bypassListenerEffects_; }
    void setBypassListenerEffects(bool b) { bypassListenerEffects_ = b; }
    bool bypassReverbZones() const { return bypassReverbZones_; }
    void setBypassReverbZones(bool b) { bypassReverbZones_ = b; }
    bool playOnAwake() const { return playOnAwake_; }
    void setPlayOnAwake(bool b) { playOnAwake_ = b; }
    bool loop() const { return loop_; }
    void setLoop(bool b) { loop_ = b; }
    bool mute() const { return mute_; }
    void setMute(bool b) { mute_ = b; }

    // Starts the clip from the beginning (again, if it was playing). No clip: silence.
    void play();
    // Plays `clip` once over whatever is playing, at volume × volumeScale.
    void playOneShot(const ClipRef& clip, float volumeScale = 1.0f);
    // Ends the clip and every one-shot of this source.
    void stop();
    bool isPlaying() const { return playing_ || !oneShots_.empty(); }
    // Position in the clip, in seconds of the clip.
    float time() const { return static_cast<float>(time_); }
    void setTime(float seconds);

    void onEnable() override;
    void onDisable() override;

    template <class T>
    static void describe(FieldTable<T>& t) {
        t.field("clip", &T::clip_)
            .field("volume", &T::volume_)
            .field("pitch", &T::pitch_)
            .field("spatialBlend", &T::spatialBlend_)
            .field("dopplerLevel", &T::dopplerLevel_)
            .field("bypassEffects", &T::bypassEffects_)
            .field("bypassListenerEffects", &T::bypassListenerEffects_)
            .field("bypassReverbZones", &T::bypassReverbZones_)
            .field("maxDistance", &T::maxDistance_)
            .field("rolloffMode", &T::rolloffMode_)
            .field("playOnAwake", &T::playOnAwake_)
            .field("loop", &T::loop_)
            .field("mute", &T::mute_);
    }

private:
    friend class AudioSystem;
    // Moves playback on by `seconds` of real time; false once nothing is left to play.
    bool advance(double seconds);

    struct OneShot {
        ClipRef clip;
        double left;  // seconds of the clip still to play
    };

    ClipRef clip_;
    float volume_ = 1;
    float pitch_ = 1;
    float spatialBlend_ = 0;
    float dopplerLevel_ = 1;
    bool bypassEffects_ = false;
    bool bypassListenerEffects_ = false;
    bool bypassReverbZones_ = false;
    float maxDistance_ = 500;
    RolloffMode rolloffMode_ = RolloffMode::Logarithmic;
    bool playOnAwake_ = true;
    bool loop_ = false;
    bool mute_ = false;

    bool playing_ = false;
    double time_ = 0;
    std::vector<OneShot> oneShots_;
};

} // namespace sk

#pragma once
// Where the world's sounds are heard. A headless world has no output: its sources only
// keep time (AudioSystem). The desktop program, and the browser build after it, plug one
// in before the first scene loads:
//
//     world.service<AudioPlayback>().attach(std::move(output));
//     ... each frame: world.step(dt); world.service<AudioPlayback>().sync();
//
// Sources tell the output at once when they start, stop or jump. Once a frame, sync()
// hands it the listener (the main camera), the listener pause and the player's volumes,
// and the output brings every voice in line with its source's position and settings.

#include <memory>

#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/media/audio_clip.h"

namespace sk {

class AudioSource;

struct AudioFrame {
    vec3 listenerPosition{0};
    vec3 listenerForward = kForward;
    vec3 listenerUp = kUp;
    bool paused = false;   // the listener pause: every voice holds where it is
    float musicVolume = 1;
    float effectsVolume = 1;
    float realDeltaTime = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The source's clip from `from` seconds of it, replacing what its clip voice played.
    virtual void play(AudioSource& source, double from) = 0;
    // `clip` once over whatever the source plays, at the source's volume × volumeScale.
    virtual void playOneShot(AudioSource& source, const ClipRef& clip, float volumeScale) = 0;
    // The source's clip voice ends; its one-shots play on.
    virtual void stopClip(AudioSource& source) = 0;
    // The clip voice and every one-shot of the source end.
    virtual void stop(AudioSource& source) = 0;
    virtual void sync(const AudioFrame& frame) = 0;
};

class AudioPlayback final : public WorldService {
public:
    explicit AudioPlayback(World& world) : world_(world) {}

    void attach(std::unique_ptr<AudioOutput> output) { output_ = std::move(output); }
    AudioOutput* output() const { return output_.get(); }

    // After the world's step: the main camera as the listener, the pause, the volumes.
    void sync();

    // The output of a world, or null (always, headless).
    static AudioOutput* of(const World& world) {
        const AudioPlayback* p = world.findService<AudioPlayback>();
        return p ? p->output() : nullptr;
    }

private:
    World& world_;
    std::unique_ptr<AudioOutput> output_;
    AudioFrame last_;
};

}  // namespace sk

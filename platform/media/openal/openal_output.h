#pragma once
// The world's sounds through OpenAL: a voice (an AL source) for each source's clip and for
// each of its one-shots, and a buffer per clip, decoded when the device opens. The desktop
// program uses it, and the browser build will over its own OpenAL; headless runs never
// make one, so they never open a device.
//
// How a source's settings are heard: its volume, the player's volume of the clip's group
// and mute make the gain; distance attenuation is ours, from the listener (the main
// camera) by the source's roll-off mode (logarithmic: 1/d past 1 m, held from the maximum
// distance on; linear: to silence at the maximum distance; custom curves are not authored,
// so they fall back to logarithmic), blended by the spatial blend; a source blended half or
// more towards 3D is placed in space for panning, one below that is heard centred. Pitch
// is its size (the engine plays no clip backwards). The doppler level scales the source's
// speed relative to the listener. The bypass flags have nothing to bypass: no effects,
// listener effects or reverb zones exist in this engine.

#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/status.h"
#include "platform/core/world.h"
#include "platform/media/audio_output.h"

namespace sk {

struct OpenAlOptions {
    std::string device;     // empty: the system's default device
    // A device of our own that mixes only when render() asks, at this rate in stereo
    // 16-bit: for measuring the mixer, never for play.
    int loopbackRate = 0;
    std::string tracePath;  // when set: each start, pause and resume, in seconds of output
    int maxVoices = 64;
};

class OpenAlOutput final : public AudioOutput {
public:
    // Opens the device and decodes every clip of the world's library.
    static Result<std::unique_ptr<OpenAlOutput>> open(World& world, const OpenAlOptions& options);
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    void play(AudioSource& source, double from) override;
    void playOneShot(AudioSource& source, const ClipRef& clip, float volumeScale) override;
    void stopClip(AudioSource& source) override;
    void stop(AudioSource& source) override;
    void sync(const AudioFrame& frame) override;

    // Loopback devices only: mixes `frames` stereo frames into `out`.
    void render(std::int16_t* out, int frames);
    // Voices sounding or held by the pause.
    int voicesInUse() const;
    // Seconds of sound the device has put out since it opened.
    double outputSeconds() const;
    const std::string& deviceName() const { return deviceName_; }

private:
    struct Voice {
        unsigned al = 0;  // made on first use
        bool busy = false;
        bool held = false;  // paused by the listener pause, or started under it
        bool oneShot = false;
        float scale = 1;
        std::uint64_t order = 0;
        Ref<AudioSource> owner;
        ClipRef clip;
        vec3 lastPosition{0};
        bool moved = false;  // lastPosition is set
    };
    struct Device;

    OpenAlOutput(World& world, const OpenAlOptions& options);
    Status start();
    unsigned bufferFor(const ClipRef& clip);
    Voice* clipVoiceOf(const AudioSource& source);
    Voice* takeVoice();
    void release(Voice& v);
    void begin(Voice& v);
    void apply(Voice& v);
    void trace(const char* what, const std::string& detail = {});

    World& world_;
    OpenAlOptions options_;
    std::unique_ptr<Device> device_;
    std::string deviceName_;
    std::map<const AudioClip*, unsigned> buffers_;
    std::vector<ClipRef> decoded_;  // keeps the keys of buffers_ alive
    std::vector<Voice> voices_;
    std::uint64_t started_ = 0;
    AudioFrame frame_;
    vec3 listenerVelocity_{0};
    bool paused_ = false;
    bool warnedFull_ = false;
    std::ofstream trace_;
    std::chrono::steady_clock::time_point openedAt_;
};

}  // namespace sk

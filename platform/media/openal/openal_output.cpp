/*
 * Plays clips through OpenAL on a pool of voices whose size is fixed at start. open() runs
 * start(), which makes the context current before decoding the library, since buffers need one.
 * play and playOneShot pair a clip's buffer with a voice and hand it to begin, which sets it up
 * through apply and starts or holds it. sync stores the new frame, carries pause changes to the
 * voices, releases finished ones and refreshes the others through apply. Sounds begun between
 * syncs use the last stored frame and pause state.
 */
#include "platform/media/openal/openal_output.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <iomanip>

#include "platform/media/audio_source.h"
#include "platform/media/clip_file.h"

namespace sk {

namespace {

// The engine is left-handed (z forward); OpenAL is right-handed with -z forward by
// default, so z flips on the way in and left stays left.
void toAl(vec3 v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

constexpr float kMinDistance = 1;
// Faster than this is a teleport (the player placed at the start), not a pass-by.
constexpr float kMaxDopplerSpeed = 60;

float attenuation(RolloffMode mode, float distance, float maxDistance) {
    const float far = std::max(maxDistance, kMinDistance);
    if (mode == RolloffMode::Linear) {
        // A range of no width would divide by zero below, so linear becomes a step: full gain up
        // to 1 m, silence past it.
        if (far <= kMinDistance) return distance <= far ? 1.0f : 0.0f;
        // With a maximum of 11 m, a source 6 m away gets 1 - 5/10 = 0.5.
        return std::clamp(1 - (distance - kMinDistance) / (far - kMinDistance), 0.0f, 1.0f);
    }
    // With a maximum of 20 m, 4 m gives 0.25, and anything past 20 m stays at 0.05.
    return kMinDistance / std::clamp(distance, kMinDistance, far);
}

vec3 clampLength(vec3 v, float most) {
    const float l = glm::length(v);
    // A zero vector comes back unchanged, so its length is never a divisor.
    return l > most ? v * (most / l) : v;
}

}  // namespace

struct OpenAlOutput::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALCGETINTEGER64VSOFT getInteger64 = nullptr;
    int rate = 0;

    // The context must stop being current before it is destroyed, and must be gone before its
    // device closes. Either may be null when start() failed part way.
    ~Device() {
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
    }
};

OpenAlOutput::OpenAlOutput(World& world, const OpenAlOptions& options) : world_(world), options_(options) {}

Result<std::unique_ptr<OpenAlOutput>> OpenAlOutput::open(World& world, const OpenAlOptions& options) {
    std::unique_ptr<OpenAlOutput> out(new OpenAlOutput(world, options));
    if (Status st = out->start(); !st) return st;
    return out;
}

Status OpenAlOutput::start() {
    device_ = std::make_unique<Device>();
    Device& d = *device_;
    std::vector<ALCint> attributes;
    // The loopback entry points are looked up at run time with a null device, because they are
    // needed before any device exists.
    if (options_.loopbackRate > 0) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        d.renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !d.renderSamples) return Status::error("this OpenAL has no loopback device");
        d.device = openLoopback(nullptr);
        // Pairs of key and value, ended by 0. A normal device leaves the list empty, so null is
        // passed and the driver picks its own format.
        attributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                      ALC_FREQUENCY,            options_.loopbackRate, 0};
    } else {
        d.device = alcOpenDevice(options_.device.empty() ? nullptr : options_.device.c_str());
    }
    if (!d.device)
        return Status::error(options_.device.empty() ? "no audio device could be opened"
                                                     : "audio device '" + options_.device + "' could not be opened");
    d.context = alcCreateContext(d.device, attributes.empty() ? nullptr : attributes.data());
    if (!d.context || !alcMakeContextCurrent(d.context)) return Status::error("no OpenAL context on the audio device");
    if (const ALCchar* name = alcGetString(d.device, ALC_DEVICE_SPECIFIER)) deviceName_ = name;
    // The rate is read back from the device, as a normal device was never asked for one.
    alcGetIntegerv(d.device, ALC_FREQUENCY, 1, &d.rate);
    if (alcIsExtensionPresent(d.device, "ALC_SOFT_device_clock"))
        d.getInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(d.device, "alcGetInteger64vSOFT"));
    // the attenuation is ours, from the source's own settings
    alDistanceModel(AL_NONE);
    openedAt_ = std::chrono::steady_clock::now();

    // At least one voice exists whatever the option says. Their AL sources are made later, by
    // takeVoice.
    voices_.resize(static_cast<std::size_t>(std::max(options_.maxVoices, 1)));
    const auto began = std::chrono::steady_clock::now();
    double seconds = 0;
    // Decoding here spares the first play of a clip the wait. Clips whose buffer is 0 add nothing
    // to the seconds logged.
    for (const auto& [name, clip] : world_.service<AudioLibrary>().clips())
        if (!clip->file.empty() && bufferFor(clip)) seconds += clip->length;
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!options_.tracePath.empty()) {
        trace_.open(options_.tracePath);
        if (!trace_) return Status::error(options_.tracePath + ": the audio trace cannot be written");
    }
    world_.log().info("audio: " + std::to_string(buffers_.size()) + " clips (" + std::to_string(std::lround(seconds)) +
                      " s of sound) decoded in " + std::to_string(std::lround(took)) + " ms; playing on '" +
                      deviceName_ + "' at " + std::to_string(d.rate) + " Hz");
    return {};
}

// Runs before the members are destroyed, so the context still exists for these calls. Sources go
// first, because OpenAL refuses to delete a buffer that a source still holds.
OpenAlOutput::~OpenAlOutput() {
    if (!device_ || !device_->context) return;
    for (Voice& v : voices_)
        if (v.al) {
            alSourceStop(v.al);
            alDeleteSources(1, &v.al);
        }
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
}

// Returns the clip's buffer, decoding on first request, or 0 when there is nothing to play.
// Callers must treat 0 as silence.
unsigned OpenAlOutput::bufferFor(const ClipRef& clip) {
    if (!clip || clip->file.empty()) return 0;
    if (auto it = buffers_.find(clip.get()); it != buffers_.end()) return it->second;
    ALuint buffer = 0;
    auto pcm = decodeClip(clip->file);
    if (!pcm) {
        world_.log().error("audio clip '" + clip->name + "' is not heard: " + pcm.error());
    } else {
        alGenBuffers(1, &buffer);
        const ALenum format = pcm->info.channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(buffer, format, pcm->samples.data(),
                     static_cast<ALsizei>(pcm->samples.size() * sizeof(std::int16_t)), pcm->info.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            world_.log().error("audio clip '" + clip->name + "' is not heard: OpenAL refused its samples");
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    }
    buffers_.emplace(clip.get(), buffer);  // a clip that failed is not tried again each play
    // The map is keyed by raw address, so the clip is kept even after a failure; otherwise a new
    // clip at the same address could find the old entry.
    decoded_.push_back(clip);
    return buffer;
}

// Finds the one voice playing the source's own clip. One-shots are skipped, so they neither block
// a play nor end with stopClip.
OpenAlOutput::Voice* OpenAlOutput::clipVoiceOf(const AudioSource& source) {
    for (Voice& v : voices_)
        if (v.busy && !v.oneShot && v.owner.get() == &source) return &v;
    return nullptr;
}

// A free voice, else the one-shot that began longest ago: in a crowded fight the newest
// shots matter more than the tail of the oldest.
OpenAlOutput::Voice* OpenAlOutput::takeVoice() {
    Voice* oldest = nullptr;
    for (Voice& v : voices_) {
        // A free voice ends the search and replaces any one-shot picked so far.
        if (!v.busy) {
            oldest = &v;
            break;
        }
        if (v.oneShot && (!oldest || v.order < oldest->order)) oldest = &v;
    }
    // Only reached when no voice is free and none is a one-shot. The warning is logged once per
    // output, not for each dropped sound.
    if (!oldest) {
        if (!warnedFull_) world_.log().warning("audio: all voices hold looping or clip sounds; a sound was dropped");
        warnedFull_ = true;
        return nullptr;
    }
    if (oldest->busy) release(*oldest);
    if (!oldest->al) {
        alGenSources(1, &oldest->al);
        // The device may run out of sources. The voice then stays free with no source, and a later
        // call tries again.
        if (alGetError() != AL_NO_ERROR) {
            oldest->al = 0;
            return nullptr;
        }
    }
    return oldest;
}

// Frees the voice but keeps its AL source for reuse. The source is stopped first because OpenAL
// rejects a buffer change while it plays; the reset then drops the owner and clip references.
void OpenAlOutput::release(Voice& v) {
    if (v.al) {
        alSourceStop(v.al);
        alSourcei(v.al, AL_BUFFER, 0);
    }
    const unsigned al = v.al;
    v = Voice{};
    v.al = al;
}

// Expects the buffer, owner and clip to be set already, since apply reads them. Settings go in
// before the start so the first samples have the right gain and place; under a pause the voice
// waits for sync to start it.
void OpenAlOutput::begin(Voice& v) {
    v.order = ++started_;
    apply(v);
    if (paused_) v.held = true;
    else alSourcePlay(v.al);
}

void OpenAlOutput::play(AudioSource& source, double from) {
    const unsigned buffer = bufferFor(source.clip());
    Voice* v = clipVoiceOf(source);
    // A source whose current clip cannot be heard also loses the voice of its former clip.
    if (!buffer) {
        if (v) release(*v);
        return;
    }
    if (!v) v = takeVoice();
    if (!v) return;
    // A reused voice may still be playing, and rewinding makes the buffer change legal.
    alSourceRewind(v->al);
    alSourcei(v->al, AL_BUFFER, static_cast<ALint>(buffer));
    v->busy = true;
    v->oneShot = false;
    v->owner = Ref<AudioSource>(source);
    v->clip = source.clip();
    // The offset needs a buffer attached, and on a source not yet playing it takes effect when
    // play begins.
    alSourcef(v->al, AL_SEC_OFFSET, static_cast<ALfloat>(from));
    begin(*v);
    if (trace_.is_open()) trace("play", v->clip->name + " " + source.entity().path());
}

void OpenAlOutput::playOneShot(AudioSource& source, const ClipRef& clip, float volumeScale) {
    const unsigned buffer = bufferFor(clip);
    if (!buffer) return;
    Voice* v = takeVoice();
    if (!v) return;
    alSourcei(v->al, AL_BUFFER, static_cast<ALint>(buffer));
    v->busy = true;
    v->oneShot = true;
    v->scale = volumeScale;
    v->owner = Ref<AudioSource>(source);
    v->clip = clip;
    begin(*v);
    if (trace_.is_open()) trace("oneshot", clip->name + " " + source.entity().path());
}

void OpenAlOutput::stopClip(AudioSource& source) {
    if (Voice* v = clipVoiceOf(source)) release(*v);
}

void OpenAlOutput::stop(AudioSource& source) {
    // Ends one-shots as well as the clip, unlike stopClip.
    for (Voice& v : voices_)
        if (v.busy && v.owner.get() == &source) release(v);
}

void OpenAlOutput::apply(Voice& v) {
    AudioSource& s = *v.owner;
    const float dt = frame_.realDeltaTime;
    const vec3 position = s.transform().position();
    const float group = v.clip->group == AudioGroup::Music ? frame_.musicVolume : frame_.effectsVolume;
    const float blend = s.spatialBlend();
    const float distance = glm::length(position - frame_.listenerPosition);
    float gain = s.mute() ? 0.0f : s.volume() * (v.oneShot ? v.scale : 1.0f) * group;
    // The blend moves the gain between unattenuated at 0 and fully attenuated at 1: attenuation
    // 0.25 at blend 0.5 gives 1 - 0.75 × 0.5 = 0.625.
    gain *= 1 + (attenuation(s.rolloffMode(), distance, s.maxDistance()) - 1) * blend;
    alSourcef(v.al, AL_GAIN, gain);
    alSourcef(v.al, AL_PITCH, std::abs(s.pitch()));
    alSourcei(v.al, AL_LOOPING, !v.oneShot && s.loop() ? AL_TRUE : AL_FALSE);

    ALfloat p[3] = {0, 0, 0};
    ALfloat vel[3] = {0, 0, 0};
    const bool placed = blend >= 0.5f;
    if (placed) {
        toAl(position, p);
        // A voice's first pass has no earlier position to measure from, so its velocity stays
        // zero.
        if (v.moved && dt > 0) {
            // Moving 2 m in 0.02 s would be 100 m/s and is cut to 60.
            const vec3 velocity = clampLength((position - v.lastPosition) / dt, kMaxDopplerSpeed);
            toAl((velocity - listenerVelocity_) * s.dopplerLevel(), vel);
        }
    }
    v.lastPosition = position;
    v.moved = true;
    // A relative source at the origin sits on the listener, which is what centres an unplaced
    // sound.
    alSourcei(v.al, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
    alSourcefv(v.al, AL_POSITION, p);
    alSourcefv(v.al, AL_VELOCITY, vel);
}

void OpenAlOutput::sync(const AudioFrame& frame) {
    const float dt = frame.realDeltaTime;
    // Must run before frame_ is overwritten, because it needs the previous listener position.
    listenerVelocity_ = dt > 0 ? clampLength((frame.listenerPosition - frame_.listenerPosition) / dt, kMaxDopplerSpeed)
                               : vec3(0);
    frame_ = frame;
    ALfloat at[6];
    toAl(frame.listenerForward, at);
    toAl(frame.listenerUp, at + 3);
    ALfloat p[3];
    toAl(frame.listenerPosition, p);
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, at);
    alListener3f(AL_VELOCITY, 0, 0, 0);  // source velocities are relative to the listener

    if (frame.paused != paused_) {
        paused_ = frame.paused;
        trace(paused_ ? "pause" : "resume");
        for (Voice& v : voices_) {
            if (!v.busy) continue;
            if (paused_) {
                ALint state = 0;
                alGetSourcei(v.al, AL_SOURCE_STATE, &state);
                // Only sources actually playing are held, so one that had already finished is not
                // started again on resume.
                if (state == AL_PLAYING) {
                    alSourcePause(v.al);
                    v.held = true;
                }
            } else if (v.held) {
                v.held = false;
                alSourcePlay(v.al);
            }
        }
    }
    for (Voice& v : voices_) {
        if (!v.busy) continue;
        // Checked before apply, which dereferences the owner.
        if (!v.owner) {
            release(v);  // its source was destroyed
            continue;
        }
        if (!v.held) {
            ALint state = 0;
            alGetSourcei(v.al, AL_SOURCE_STATE, &state);
            // A looping source does not reach this state by itself, so it keeps its voice until it
            // is stopped or its owner goes.
            if (state == AL_STOPPED) {
                release(v);
                continue;
            }
        }
        apply(v);
    }
}

void OpenAlOutput::render(std::int16_t* out, int frames) {
    // Does nothing on a normal device. The buffer needs room for two samples per frame.
    if (device_->renderSamples) device_->renderSamples(device_->device, out, frames);
}

int OpenAlOutput::voicesInUse() const {
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.busy; }));
}

double OpenAlOutput::outputSeconds() const {
    // The device clock counts nanoseconds; without it, wall time since opening stands in.
    if (device_->getInteger64) {
        ALCint64SOFT ns = 0;
        device_->getInteger64(device_->device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
        return static_cast<double>(ns) / 1e9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - openedAt_).count();
}

void OpenAlOutput::trace(const char* what, const std::string& detail) {
    if (!trace_.is_open()) return;
    trace_ << std::fixed << std::setprecision(3) << outputSeconds() << ' ' << what;
    if (!detail.empty()) trace_ << ' ' << detail;
    // Flushed line by line, so the trace is complete up to the last event even if the program
    // dies.
    trace_ << '\n' << std::flush;
}

}  // namespace sk

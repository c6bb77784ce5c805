/*
 * Gathers the listener's pose, the pause, the volumes and the frame's real time from the world and
 * passes them to the attached output, if there is one.
 */
#include "platform/media/audio_output.h"

#include "platform/core/camera.h"
#include "platform/media/audio_mix.h"
#include "platform/media/audio_system.h"

namespace sk {

void AudioPlayback::sync() {
    if (!output_) return;
    AudioFrame frame;
    if (const Camera* cam = Camera::main(world_)) {
        const Transform& t = cam->transform();
        frame.listenerPosition = t.position();
        frame.listenerForward = t.forward();
        frame.listenerUp = t.up();
        // Saved before the pause and volumes are filled in, so last_ carries only the pose.
        last_ = frame;
    } else {
        frame = last_;  // between scenes the listener stays where it was
    }
    const AudioSystem* system = world_.findService<AudioSystem>();
    frame.paused = system && system->paused();
    frame.musicVolume = groupVolume(world_.prefs(), AudioGroup::Music);
    frame.effectsVolume = groupVolume(world_.prefs(), AudioGroup::Effects);
    frame.realDeltaTime = world_.clock().unscaledDeltaTime();
    output_->sync(frame);
}

}  // namespace sk

/*
 * Opens an OpenAL output for the world and attaches it to the world's AudioPlayback service; when
 * opening fails it logs a warning and attaches nothing.
 */
#include "app/desktop/sound.h"

#include <cstdlib>

#include "platform/media/audio_output.h"
#include "platform/media/openal/openal_output.h"

namespace sk::desktop {

void openSound(World& world) {
    OpenAlOptions options;
    // An empty variable counts as unset.
    if (const char* trace = std::getenv("SKIRMISH_AUDIO_TRACE"); trace && *trace) options.tracePath = trace;
    auto output = OpenAlOutput::open(world, options);
    if (!output) {
        world.log().warning("audio: " + output.error() + "; the game plays without sound");
        return;
    }
    world.service<AudioPlayback>().attach(std::move(*output));
}

}  // namespace sk::desktop

#include "platform/kit/kit_audio.h"

#include "platform/core/world.h"
#include "platform/media/audio_source.h"

namespace sk {

namespace {
class ClipAtPoint final : public Component {};
}  // namespace

void playClipAt(World& world, const ClipRef& clip, vec3 position, float volume) {
    if (!clip) return;
    Entity& e = world.createEntity("One shot audio");
    e.transform().setPosition(position);
    auto& source = e.addComponent<AudioSource>();
    source.setPlayOnAwake(false);
    source.setSpatialBlend(1);
    source.playOneShot(clip, volume);
    Entity* owner = &e;
    e.addComponent<ClipAtPoint>().invoke([owner, &world] { world.destroy(*owner); }, clip->length + 0.1f);
}

}  // namespace sk

#include "platform/kit/kit_audio.h"

#include <vector>

#include "platform/core/world.h"
#include "platform/media/audio_source.h"

namespace sk {

namespace {

class ClipAtPoint final : public Component {};

// One-shot entities whose sound has played wait here, switched off, for the next one: a
// fight's shots and impacts make no new entities once a few exist. A scene load takes
// them with the rest (their refs go empty).
struct OneShotPool final : WorldService {
    explicit OneShotPool(World&) {}
    std::vector<Ref<Entity>> idle;
};

Entity& oneShotEntity(World& world, OneShotPool& pool, vec3 position) {
    while (!pool.idle.empty()) {
        Ref<Entity> e = std::move(pool.idle.back());
        pool.idle.pop_back();
        if (!e || e->destroyed()) continue;
        e->transform().setPosition(position);
        e->setActive(true);
        return *e;
    }
    Entity& e = world.createEntity("One shot audio");
    e.transform().setPosition(position);
    auto& source = e.addComponent<AudioSource>();
    source.setPlayOnAwake(false);
    source.setSpatialBlend(1);
    e.addComponent<ClipAtPoint>();
    return e;
}

}  // namespace

void playClipAt(World& world, const ClipRef& clip, vec3 position, float volume) {
    if (!clip) return;
    OneShotPool& pool = world.service<OneShotPool>();
    Entity& e = oneShotEntity(world, pool, position);
    e.getComponent<AudioSource>()->playOneShot(clip, volume);
    Entity* owner = &e;
    e.getComponent<ClipAtPoint>()->invoke(
        [owner, &pool] {
            owner->setActive(false);
            pool.idle.emplace_back(owner);
        },
        clip->length + 0.1f);
}

}  // namespace sk

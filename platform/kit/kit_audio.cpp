#include "platform/kit/kit_audio.h"

#include <vector>

#include "platform/core/scene.h"
#include "platform/core/world.h"
#include "platform/media/audio_source.h"

namespace sk {

namespace {

// One-shot entities wait here, switched off, for the next sound: a fight's shots and
// impacts make no new entities once a few exist. The pool takes back an entity once its
// sound has played out. Entities made ahead of need (reserveClipsAtPoint) are kept
// across scene loads, and a load cuts what they are playing as it would have destroyed
// them; those made on demand go with the scene (their refs go empty).
struct OneShotPool final : WorldService {
    explicit OneShotPool(World& w) : world(w), loadsSeen(w.scenes().loadCount()) {
        idle.reserve(kRoom);
        busy.reserve(kRoom);
    }
    static constexpr std::size_t kRoom = 64;

    Entity& make(vec3 position) {
        Entity& e = world.createEntity("One shot audio");
        e.transform().setPosition(position);
        auto& source = e.addComponent<AudioSource>();
        source.setPlayOnAwake(false);
        source.setSpatialBlend(1);
        return e;
    }
    Entity& take(vec3 position) {
        while (!idle.empty()) {
            Ref<Entity> e = std::move(idle.back());
            idle.pop_back();
            if (!e || e->destroyed()) continue;
            e->transform().setPosition(position);
            e->setActive(true);
            return *e;
        }
        return make(position);
    }
    void giveBack(Entity& e) {
        e.setActive(false);
        idle.emplace_back(&e);
    }

    void beforeUpdate() override {
        const bool loaded = world.scenes().loadCount() != loadsSeen;
        loadsSeen = world.scenes().loadCount();
        std::erase_if(busy, [&](const Ref<Entity>& e) {
            if (!e || e->destroyed()) return true;
            auto* source = e->getComponent<AudioSource>();
            if (loaded && source) source->stop();
            if (source && source->isPlaying()) return false;
            giveBack(*e);
            return true;
        });
    }

    World& world;
    int loadsSeen;
    std::vector<Ref<Entity>> idle, busy;
};

}  // namespace

void playClipAt(World& world, const ClipRef& clip, vec3 position, float volume) {
    if (!clip) return;
    OneShotPool& pool = world.service<OneShotPool>();
    Entity& e = pool.take(position);
    e.getComponent<AudioSource>()->playOneShot(clip, volume);
    pool.busy.emplace_back(&e);
}

void reserveClipsAtPoint(World& world, std::size_t count) {
    OneShotPool& pool = world.service<OneShotPool>();
    while (pool.idle.size() < count) {
        Entity& e = pool.make(vec3(0));
        world.keepAcrossLoads(e);
        pool.giveBack(e);
    }
}

}  // namespace sk

/*
 * Builds the game world that the content tests run on and gives them helpers to walk its entities.
 * makeContentWorld resets the game's static state, makes the world through the app's own setup,
 * attaches a log capture and adds registrations and clips only where they are absent. If the world
 * cannot be made, it records a test failure and returns an empty ContentWorld, so callers must
 * check the pointer first.
 */
#include "tests/content/content_world.h"

#include <gtest/gtest.h>

#include "app/game_setup.h"
#include "game/ads/register.h"
#include "game/ads/share_and_rate.h"
#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/field_codecs.h"
#include "platform/core/reflect.h"
#include "platform/media/audio_clip.h"
#include "platform/ui/method_registry.h"

namespace sk::testing {

std::string ContentWorld::errors() const {
    std::string out;
    for (const LogLine& l : logs->lines())
        if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
}

ContentWorld makeContentWorld() {
    app::resetGameStatics();
    app::GameOptions options;
    options.contentRoot = SKIRMISH_CONTENT_DIR;
    auto made = app::makeGameWorld(options);
    if (!made) {
        ADD_FAILURE() << made.error();
        return {};
    }
    ContentWorld cw{std::move(*made), std::make_shared<CaptureSink>()};
    // The sink joins after the world is built, so lines logged during construction are not
    // captured.
    cw.world->log().addSink(cw.logs);
    // Until the program does these itself: the main camera's type, the share buttons'
    // methods, and the clips the scenes name.
    if (!cw.world->types().find("Camera")) cw.world->types().add<Camera>("Camera");
    auto& methods = cw.world->service<MethodRegistry>();
    if (!methods.find(typeid(game::ShareAndRate), "LinkClicks")) game::registerAdsMethods(methods);
    auto& clips = cw.world->service<AudioLibrary>();
    if (clips.size() == 0)
        if (Status s = clips.loadFile(std::string(SKIRMISH_CONTENT_DIR) + "/clips.json"); !s) ADD_FAILURE() << s.message();
    return cw;
}

std::vector<Entity*> subtree(Entity& root) {
    // The list is its own queue: root, then its children, then theirs. Indexing is needed because
    // push_back may move the storage.
    std::vector<Entity*> out{&root};
    for (std::size_t i = 0; i < out.size(); ++i)
        for (Transform* child : out[i]->transform().children()) out.push_back(&child->entity());
    return out;
}

bool activeUnder(const Entity& e, const Entity& root) {
    // The root is met before its own switch is read. An entity outside root gives false.
    for (const Entity* at = &e; at; at = at->transform().parent() ? &at->transform().parent()->entity() : nullptr) {
        if (at == &root) return true;
        if (!at->activeSelf()) return false;
    }
    return false;
}

}  // namespace sk::testing

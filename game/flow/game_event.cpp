/*
 * Runs an event's listeners and maps the event to scene data as a bare list of bindings; code
 * listeners are not written out.
 */
#include "game/flow/game_event.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace game {

void GameEvent::invoke(sk::World& world, sk::Entity& owner) const {
    for (const sk::ButtonBinding& b : bindings) sk::invokeBinding(world, b, owner, "event listener of");
    // A listener must not add to this list while it runs, since growth can invalidate the loop's
    // iterators.
    for (const auto& listener : listeners) listener();
}

}  // namespace game

sk::Status sk::FieldCodec<game::GameEvent>::read(const Json& j, game::GameEvent& v, FieldReadContext& ctx) {
    return FieldCodec<std::vector<ButtonBinding>>::read(j, v.bindings, ctx);
}

sk::Json sk::FieldCodec<game::GameEvent>::write(const game::GameEvent& v) {
    return FieldCodec<std::vector<ButtonBinding>>::write(v.bindings);
}

#include "game/flow/game_event.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/ui/method_registry.h"

namespace game {

void GameEvent::invoke(sk::World& world, sk::Entity& owner) const {
    for (const sk::ButtonBinding& b : bindings) {
        const sk::TypeInfo* type = world.types().find(b.component);
        const sk::BoundMethod* method = type ? world.service<sk::MethodRegistry>().find(type->type, b.method) : nullptr;
        sk::Component* receiver = nullptr;
        if (method && b.target)
            for (auto& c : b.target->components())
                if (method->accepts(*c)) {
                    receiver = c.get();
                    break;
                }
        if (!receiver) {
            world.log().error(owner.path() + ": event listener " + b.component + "." + b.method + " on " +
                              (b.target ? b.target->path() : std::string("a destroyed entity")) + " cannot be called");
            continue;
        }
        sk::Entity* arg = b.arg == sk::ButtonBinding::Arg::Self ? &owner : b.argEntity.get();
        method->call(*receiver, b.text, arg);
    }
    for (const auto& listener : listeners) listener();
}

}  // namespace game

sk::Status sk::FieldCodec<game::GameEvent>::read(const Json& j, game::GameEvent& v, FieldReadContext& ctx) {
    return FieldCodec<std::vector<ButtonBinding>>::read(j, v.bindings, ctx);
}

sk::Json sk::FieldCodec<game::GameEvent>::write(const game::GameEvent& v) {
    return FieldCodec<std::vector<ButtonBinding>>::write(v.bindings);
}

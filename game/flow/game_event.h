#pragma once
// An event without arguments whose listeners scene data wires, like a button's click:
//   "onDie": [ { "target": "Enemies/Soldier", "component": "X", "method": "Y" } ]
// Code may add listeners too (tests, the program's own wiring).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/ui/button.h"

namespace sk {
class Entity;
class World;
}  // namespace sk

namespace game {

struct GameEvent {
    std::vector<sk::ButtonBinding> bindings;
    std::vector<std::function<void()>> listeners;

    // Calls every binding, then every code listener. A binding that cannot be called (see
    // sk::invokeBinding) is logged with the owner's path and skipped; the rest still run.
    void invoke(sk::World& world, sk::Entity& owner) const;
};

}  // namespace game

template <>
struct sk::FieldCodec<game::GameEvent> {
    static Status read(const Json& j, game::GameEvent& v, FieldReadContext& ctx);
    static Json write(const game::GameEvent& v);
    static std::string typeName() { return "event"; }
};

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

    // Calls every binding, then every code listener. A binding whose target is gone or
    // whose method is unknown is logged with the owner's place and skipped.
    void invoke(sk::World& world, sk::Entity& owner) const;
};

}  // namespace game

template <>
struct sk::FieldCodec<game::GameEvent> {
    static Status read(const Json& j, game::GameEvent& v, FieldReadContext& ctx);
    static Json write(const game::GameEvent& v);
    static std::string typeName() { return "event"; }
};

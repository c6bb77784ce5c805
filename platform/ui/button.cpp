/*
 * Turns onClick data into method calls. Reading checks a binding's keys, method and argument kind
 * at once, but leaves entity paths to callbacks that fill in the references later, so the elements
 * must stay where they are until those have run. A click hands each binding to invokeBinding,
 * which looks the method up again and repeats the checks, since a target can go away after
 * loading. Both paths share lookUp, expectedArg and receiver, so they judge a binding alike.
 */
#include "platform/ui/button.h"

#include <nlohmann/json.hpp>

#include "platform/core/world.h"

namespace sk {

namespace {

// Entity and Self differ only in where the entity comes from, so both fit a method that takes an
// entity.
MethodArg expectedArg(ButtonBinding::Arg a) {
    switch (a) {
        case ButtonBinding::Arg::None: return MethodArg::None;
        case ButtonBinding::Arg::String: return MethodArg::String;
        case ButtonBinding::Arg::Entity:
        case ButtonBinding::Arg::Self: return MethodArg::Entity;
    }
    return MethodArg::None;
}

// The method a binding names, or why there is none.
Result<const BoundMethod*> lookUp(World& world, const std::string& component, const std::string& method) {
    const TypeInfo* type = world.types().find(component);
    if (!type) return Status::error("unknown component type '" + component + "'");
    const BoundMethod* m = world.service<MethodRegistry>().find(type->type, method);
    if (!m) return Status::error("'" + component + "' has no button method '" + method + "'");
    return m;
}

// The first component, in the entity's own order, that the method accepts; a second fitting one is
// not called. Null when none fits.
Component* receiver(const Entity& target, const BoundMethod& m) {
    for (auto& c : target.components())
        if (m.accepts(*c)) return c.get();
    return nullptr;
}

Status readOne(const Json& j, ButtonBinding& b, FieldReadContext& ctx, const std::string& at) {
    if (!j.is_object()) return Status::error(at + ": a binding is an object");
    // Unknown keys are refused because a misspelt one, such as "argself", would otherwise be
    // dropped and the binding read as having no argument.
    for (auto it = j.begin(); it != j.end(); ++it) {
        static const char* known[] = {"target", "component", "method", "arg", "argEntity", "argSelf"};
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) return Status::error(at + ": unknown key \"" + it.key() + "\"");
    }
    for (const char* k : {"target", "component", "method"})
        if (!j.contains(k) || !j[k].is_string() || j[k].get<std::string>().empty())
            return Status::error(at + ": needs a string \"" + std::string(k) + "\"");
    b = ButtonBinding{};
    b.component = j["component"].get<std::string>();
    b.method = j["method"].get<std::string>();

    // Counts the argument keys present. With both "arg" and "argSelf", b.arg ends as Self and args
    // as 2, which the check below refuses. With none of them b.arg stays None, which fits only a
    // method that takes no argument.
    int args = 0;
    if (j.contains("arg")) {
        if (!j["arg"].is_string()) return Status::error(at + ": \"arg\" is a string");
        b.arg = ButtonBinding::Arg::String;
        b.text = j["arg"].get<std::string>();
        ++args;
    }
    if (j.contains("argEntity")) {
        if (!j["argEntity"].is_string()) return Status::error(at + ": \"argEntity\" is an entity path");
        b.arg = ButtonBinding::Arg::Entity;
        ++args;
    }
    if (j.contains("argSelf")) {
        if (j["argSelf"] != true) return Status::error(at + ": \"argSelf\" can only be true");
        b.arg = ButtonBinding::Arg::Self;
        ++args;
    }
    if (args > 1) return Status::error(at + ": give one of \"arg\", \"argEntity\", \"argSelf\"");

    auto m = lookUp(ctx.world(), b.component, b.method);
    if (!m) return Status::error(at + ": " + m.error());
    const BoundMethod* method = *m;
    if (method->arg != expectedArg(b.arg))
        return Status::error(at + ": '" + b.component + "." + b.method + "' takes " + methodArgName(method->arg));

    const std::string component = b.component;
    // Runs after this function has returned: b is held by reference and must not move until then,
    // while the method pointer and the component name are copied. Whether the target has a fitting
    // component can only be checked here, once there is an entity.
    ctx.resolveLater(j["target"].get<std::string>(), [&b, method, component](Entity& e) {
        if (!receiver(e, *method)) return Status::error("'" + e.path() + "' has no " + component + " component");
        b.target = e;
        return Status();
    });
    if (b.arg == ButtonBinding::Arg::Entity)
        ctx.resolveLater(j["argEntity"].get<std::string>(), [&b](Entity& e) {
            b.argEntity = e;
            return Status();
        });
    return {};
}

}  // namespace

// Null empties the list and a lone object counts as a list of one. The first bad binding ends the
// read, leaving the elements after it at their defaults.
Status FieldCodec<std::vector<ButtonBinding>>::read(const Json& j, std::vector<ButtonBinding>& v,
                                                    FieldReadContext& ctx) {
    if (j.is_null()) {
        v.clear();
        return {};
    }
    const bool single = j.is_object();
    if (!single && !j.is_array()) return Status::error("onClick is a binding or a list of bindings");
    // sized once, before any element is read: the deferred resolutions hold on to the elements
    v.assign(single ? 1 : j.size(), ButtonBinding{});
    for (std::size_t i = 0; i < v.size(); ++i)
        if (Status s = readOne(single ? j : j[i], v[i], ctx, single ? "binding" : "binding " + std::to_string(i)); !s)
            return s;
    return {};
}

// Writes a list even for a single binding, which read takes as well. Only the key of the binding's
// own argument kind is written, as read refuses two.
Json FieldCodec<std::vector<ButtonBinding>>::write(const std::vector<ButtonBinding>& v) {
    Json out = Json::array();
    for (const ButtonBinding& b : v) {
        Json j{{"target", referencePath(b.target.get())}, {"component", b.component}, {"method", b.method}};
        switch (b.arg) {
            case ButtonBinding::Arg::None: break;
            case ButtonBinding::Arg::String: j["arg"] = b.text; break;
            case ButtonBinding::Arg::Entity: j["argEntity"] = referencePath(b.argEntity.get()); break;
            case ButtonBinding::Arg::Self: j["argSelf"] = true; break;
        }
        out.push_back(std::move(j));
    }
    return out;
}

// The result speaks for the button alone: it is true even when the list is empty or each binding
// was skipped with a warning.
bool Button::click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    // a called method may rebind this button; finish the click as it was pressed
    const std::vector<ButtonBinding> bindings = onClick;
    for (const ButtonBinding& b : bindings) invokeBinding(world(), b, entity());
    return true;
}

std::string Button::argumentText(const ButtonBinding& b) const {
    switch (b.arg) {
        case ButtonBinding::Arg::None: return {};
        case ButtonBinding::Arg::String: return b.text;
        case ButtonBinding::Arg::Entity: return b.argEntity ? b.argEntity->name() : std::string();
        case ButtonBinding::Arg::Self: return entity().name();
    }
    return {};
}

// Every check comes before the call, so a skipped binding has done nothing but log its warning.
bool invokeBinding(World& world, const ButtonBinding& b, Entity& owner, std::string_view caller) {
    const std::string where =
        std::string(caller) + " '" + owner.path() + "' (" + b.component + "." + b.method + "): ";
    auto m = lookUp(world, b.component, b.method);
    if (!m) {
        world.log().warning(where + m.error());
        return false;
    }
    const BoundMethod& method = **m;
    if (method.arg != expectedArg(b.arg)) {
        world.log().warning(where + "the method takes " + methodArgName(method.arg));
        return false;
    }
    if (!b.target) {
        world.log().warning(where + "the target entity is gone");
        return false;
    }
    Component* c = receiver(*b.target, method);
    if (!c) {
        world.log().warning(where + "'" + b.target->path() + "' has no such component");
        return false;
    }
    Entity* arg = nullptr;
    if (b.arg == ButtonBinding::Arg::Self) arg = &owner;
    if (b.arg == ButtonBinding::Arg::Entity) {
        arg = b.argEntity.get();
        if (!arg) {
            world.log().warning(where + "the argument entity is gone");
            return false;
        }
    }
    // Text and entity are both passed whatever the kind; the kind check above ensures that the one
    // the method takes is the one the binding set.
    method.call(*c, b.text, arg);
    return true;
}

} // namespace sk

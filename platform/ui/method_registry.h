#pragma once
// The methods that buttons may call, by component type and name. Scene data binds a
// button to one of them; a type lists its callable methods once, when the program starts:
//
//     world.service<MethodRegistry>().add<Menu>("Menu_Function", &Menu::Menu_Function);
//
// A method takes nothing, a string (std::string, const std::string&, std::string_view)
// or an entity (Entity& or Entity*), and returns nothing or a Routine; a routine is
// started on the component it was called on, as if the component had started it. It is
// found for the type named in the binding and called on the first component of the
// target entity that is of that type or derives from it.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/core/world.h"

namespace sk {

enum class MethodArg { None, String, Entity };
const char* methodArgName(MethodArg arg);

struct BoundMethod {
    MethodArg arg = MethodArg::None;
    std::function<bool(const Component&)> accepts;
    std::function<void(Component&, const std::string&, Entity*)> call;
};

class MethodRegistry final : public WorldService {
public:
    explicit MethodRegistry(World&) {}

    template <class T, class C, class R, class... A>
    void add(std::string name, R (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<C, T>,
                      "register the method on the component type that scene data names");
        static_assert(sizeof...(A) <= 1, "a button passes no argument, a string or an entity");
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>, "a button method returns nothing or a Routine");
        BoundMethod m;
        m.accepts = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        // Runs the method; a routine it returns belongs to the component it ran on.
        auto run = [fn](Component& c, auto&&... arg) {
            T& self = static_cast<T&>(c);
            if constexpr (std::is_void_v<R>) (self.*fn)(std::forward<decltype(arg)>(arg)...);
            else self.startRoutine((self.*fn)(std::forward<decltype(arg)>(arg)...));
        };
        if constexpr (sizeof...(A) == 0) {
            m.arg = MethodArg::None;
            m.call = [run](Component& c, const std::string&, Entity*) { run(c); };
        } else {
            using P = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<P, Entity>) {
                m.arg = MethodArg::Entity;
                m.call = [run](Component& c, const std::string&, Entity* e) { run(c, *e); };
            } else if constexpr (std::is_same_v<P, Entity*>) {
                m.arg = MethodArg::Entity;
                m.call = [run](Component& c, const std::string&, Entity* e) { run(c, e); };
            } else {
                static_assert(std::is_constructible_v<P, const std::string&>,
                              "a button passes no argument, a string or an entity");
                m.arg = MethodArg::String;
                m.call = [run](Component& c, const std::string& s, Entity*) { run(c, P(s)); };
            }
        }
        methods_[typeid(T)].insert_or_assign(std::move(name), std::move(m));
    }

    // Every method registered for a type, by name (the inspector and tests list them).
    std::vector<std::string> namesFor(std::type_index type) const;

    const BoundMethod* find(std::type_index type, std::string_view name) const;

private:
    std::map<std::type_index, std::map<std::string, BoundMethod, std::less<>>> methods_;
};

} // namespace sk

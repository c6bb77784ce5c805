#pragma once
// The methods that buttons may call, by component type and name. Scene data binds a
// button to one of them; a type lists its callable methods once, when the program starts:
//
//     world.service<MethodRegistry>().add<Menu>("Menu_Function", &Menu::Menu_Function);
//
// A method takes nothing, a string (std::string, const std::string&, std::string_view)
// or an entity (Entity& or Entity*), and returns nothing. It is found for the type named
// in the binding and called on the first component of the target entity that is of that
// type or derives from it.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>

#include "platform/core/component.h"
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

    template <class T, class C, class... A>
    void add(std::string name, void (C::*fn)(A...)) {
        static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<C, T>,
                      "register the method on the component type that scene data names");
        static_assert(sizeof...(A) <= 1, "a button passes no argument, a string or an entity");
        BoundMethod m;
        m.accepts = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        if constexpr (sizeof...(A) == 0) {
            m.arg = MethodArg::None;
            m.call = [fn](Component& c, const std::string&, Entity*) { (static_cast<T&>(c).*fn)(); };
        } else {
            using P = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            if constexpr (std::is_same_v<P, Entity>) {
                m.arg = MethodArg::Entity;
                m.call = [fn](Component& c, const std::string&, Entity* e) { (static_cast<T&>(c).*fn)(*e); };
            } else if constexpr (std::is_same_v<P, Entity*>) {
                m.arg = MethodArg::Entity;
                m.call = [fn](Component& c, const std::string&, Entity* e) { (static_cast<T&>(c).*fn)(e); };
            } else {
                static_assert(std::is_constructible_v<P, const std::string&>,
                              "a button passes no argument, a string or an entity");
                m.arg = MethodArg::String;
                m.call = [fn](Component& c, const std::string& s, Entity*) { (static_cast<T&>(c).*fn)(P(s)); };
            }
        }
        methods_[typeid(T)].insert_or_assign(std::move(name), std::move(m));
    }

    const BoundMethod* find(std::type_index type, std::string_view name) const;

private:
    std::map<std::type_index, std::map<std::string, BoundMethod, std::less<>>> methods_;
};

} // namespace sk

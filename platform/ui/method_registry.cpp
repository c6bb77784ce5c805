/*
 * Looks up bindable methods in two steps, by exact component type and then by name, and puts
 * argument kinds into words.
 */
#include "platform/ui/method_registry.h"

namespace sk {

const char* methodArgName(MethodArg arg) {
    switch (arg) {
        case MethodArg::None: return "no argument";
        case MethodArg::String: return "a string";
        case MethodArg::Entity: return "an entity";
    }
    return "?";
}

// The result points into the map's own node, so later adds leave it valid; adding the same name
// again overwrites what it points to.
const BoundMethod* MethodRegistry::find(std::type_index type, std::string_view name) const {
    auto t = methods_.find(type);
    if (t == methods_.end()) return nullptr;
    auto m = t->second.find(name);
    return m == t->second.end() ? nullptr : &m->second;
}

std::vector<std::string> MethodRegistry::namesFor(std::type_index type) const {
    std::vector<std::string> names;
    if (auto t = methods_.find(type); t != methods_.end())
        for (const auto& [name, method] : t->second) names.push_back(name);
    return names;
}

} // namespace sk

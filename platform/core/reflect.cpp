#include "platform/core/reflect.h"

#include <cassert>

#include "platform/core/component.h"

namespace sk {

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

std::string referencePath(const Entity* e) { return e ? e->path() : std::string(); }

TypeInfo& TypeRegistry::insert(TypeInfo info) {
    assert(!byName_.contains(info.name) && "component type registered twice");
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo& ref = *owned;
    byType_[ref.type] = &ref;
    byName_.emplace(ref.name, std::move(owned));
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::of(const Component& c) const {
    auto it = byType_.find(typeid(c));
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* t = find(name);
    return t && t->create ? t->create() : nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : byName_) out.push_back(info.get());
    return out;
}

} // namespace sk

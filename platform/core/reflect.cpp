/*
 * Looks up component types by name or live object, and their fields by name. insert indexes a
 * described TypeInfo, owns it and enters it in the maps that find, of, create and all read.
 * Decoded values sit apart in a locked map.
 */
#include "platform/core/reflect.h"

#include <algorithm>
#include <cassert>

#include "platform/core/component.h"

namespace sk {

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    if (byName_.size() != fields.size()) {  // a table made by hand, never indexed
        for (const FieldInfo& f : fields)
            if (f.name == fieldName) return &f;
        return nullptr;
    }
    auto it = std::lower_bound(byName_.begin(), byName_.end(), fieldName,
                               [&](std::size_t i, std::string_view n) { return fields[i].name < n; });
    return it != byName_.end() && fields[*it].name == fieldName ? &fields[*it] : nullptr;
}

void TypeInfo::indexFields() {
    byName_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) byName_[i] = i;
    // Sorts positions, not fields, so fields keeps the order in which it was filled.
    std::sort(byName_.begin(), byName_.end(), [&](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
}

std::string referencePath(const Entity* e) { return e ? e->path() : std::string(); }

std::shared_ptr<const void> SharedDecodes::find(const Json* node, std::type_index type) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find({node, type});
    return it == values_.end() ? nullptr : it->second;
}

void SharedDecodes::keep(const Json* node, std::type_index type, std::shared_ptr<const void> value) {
    std::lock_guard lock(mutex_);
    // A second keep for the same key replaces the value; holders of the old one keep it alive.
    values_[{node, type}] = std::move(value);
}

TypeInfo& TypeRegistry::insert(TypeInfo info) {
    assert(!byName_.contains(info.name) && "component type registered twice");
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    TypeInfo& ref = *owned;
    ref.indexFields();
    byType_[ref.type] = &ref;
    auto placed = byName_.emplace(ref.name, std::move(owned)).first;
    // The view must be of the key inside the map node, which stays put as the map grows.
    lookup_.emplace(placed->first, &ref);
    return ref;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = lookup_.find(name);
    return it == lookup_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::of(const Component& c) const {
    // typeid of the reference gives the dynamic type, so an unregistered subclass yields null, not
    // its base.
    auto it = byType_.find(typeid(c));
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) const {
    const TypeInfo* t = find(name);
    // Null for an unknown name and for a type without a default constructor.
    return t && t->create ? t->create() : nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : byName_) out.push_back(info.get());
    return out;
}

} // namespace sk

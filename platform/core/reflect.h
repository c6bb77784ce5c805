#pragma once
// Reflection: each component type names its authored fields once, in a static template
//
//     template <class T> static void describe(sk::FieldTable<T>& t) {
//         Base::describe(t);              // a subclass lists its base's fields first
//         t.field("runSpeed", &T::runSpeed);
//     }
//
// and the type registry creates components by name. The scene loader, the inspector and
// the scenario runner read and write fields through these tables.
//
// Field values travel as JSON. FieldCodec<V> converts one C++ type; codecs exist for
// bool, integers, float, double, std::string, vec2/3/4, quat (Euler degrees), Ref<Entity>,
// Ref<Transform>, Ref<C> for components, and std::vector of any of these. Another room
// adds a type by specialising FieldCodec in its own header.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/core/status.h"

namespace sk {

class Component;
class Entity;
class World;
using Json = nlohmann::json;

// Values decoded once from the nodes of a file kept parsed, by node and type: every
// instance of a prefab shares what its file says (a soldier's state table).
class SharedDecodes {
public:
    std::shared_ptr<const void> find(const Json* node, std::type_index type) const;
    void keep(const Json* node, std::type_index type, std::shared_ptr<const void> value);

private:
    mutable std::mutex mutex_;
    std::map<std::pair<const Json*, std::type_index>, std::shared_ptr<const void>> values_;
};

// What a field reader needs beyond the value: the world (for assets and services) and a
// way to resolve references once every entity of the file exists.
class FieldReadContext {
public:
    virtual ~FieldReadContext() = default;
    virtual World& world() = 0;
    // Resolves an entity path after the whole file is built; the callback gets the entity
    // or reports why it will not do. An unknown path is an error naming the path.
    virtual void resolveLater(std::string path, std::function<Status(Entity&)> apply) = 0;
    // Where values decoded from the value being read may be kept, when it lies in a file
    // kept parsed; null otherwise.
    virtual SharedDecodes* sharedDecodes() { return nullptr; }
};

// How a written reference looks: the path of the entity from the scene root.
std::string referencePath(const Entity* e);

template <class V, class Enable = void>
struct FieldCodec;  // static Status read(const Json&, V&, FieldReadContext&);
                    // static Json write(const V&);  static std::string typeName();

struct FieldInfo {
    std::string name;
    std::string type;
    std::function<Status(Component&, const Json&, FieldReadContext&)> read;
    std::function<Json(const Component&)> write;
};

class TypeInfo {
public:
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;

    const FieldInfo* field(std::string_view fieldName) const;
    // Sorts the index that field() searches; the registry does it once the table is whole.
    void indexFields();

private:
    std::vector<std::size_t> byName_;  // indices into fields, in the order of their names
};

template <class T>
class FieldTable {
public:
    explicit FieldTable(TypeInfo& info) : info_(info) {}

    template <class V, class C>
    FieldTable& field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or one of its bases");
        FieldInfo f;
        f.name = std::move(name);
        f.type = FieldCodec<V>::typeName();
        f.read = [member](Component& c, const Json& j, FieldReadContext& ctx) {
            return FieldCodec<V>::read(j, static_cast<T&>(c).*member, ctx);
        };
        f.write = [member](const Component& c) { return FieldCodec<V>::write(static_cast<const T&>(c).*member); };
        // a subclass may list a field again to change nothing but its place; keep one entry
        for (auto& existing : info_.fields)
            if (existing.name == f.name) {
                existing = std::move(f);
                return *this;
            }
        info_.fields.push_back(std::move(f));
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
concept Describable = requires(FieldTable<T>& t) { T::describe(t); };

class TypeRegistry {
public:
    TypeRegistry() = default;
    TypeRegistry(const TypeRegistry&) = delete;  // its index points into its own table
    TypeRegistry& operator=(const TypeRegistry&) = delete;

    template <class T>
    TypeInfo& add(std::string name) {
        TypeInfo info;
        info.name = name;
        info.type = typeid(T);
        if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::make_unique<T>(); };
        if constexpr (Describable<T>) {
            FieldTable<T> table(info);
            T::describe(table);
        }
        return insert(std::move(info));
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* of(const Component& c) const;  // the registered type of a live component
    std::unique_ptr<Component> create(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

private:
    TypeInfo& insert(TypeInfo info);
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
    std::unordered_map<std::string_view, const TypeInfo*> lookup_;  // views of byName_'s keys: every component a load reads
    std::map<std::type_index, TypeInfo*> byType_;
};

} // namespace sk

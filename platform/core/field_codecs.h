#pragma once
// Field codecs: how one C++ type of an authored field travels as JSON.
//
//     static Status read(const Json&, V&, FieldReadContext&);
//     static Json write(const V&);
//     static std::string typeName();
//
// Include this header wherever a component type is registered (its describe() names the
// fields, and the codec of each field type must be visible there). Another room adds a
// type by specialising FieldCodec<MyType> in its own header, next to the type.
//
// A codec's error says what it expected and what it found; the loader puts the file, the
// entity and the field in front. An element error of a list starts with its index
// ("[3]: expected an integer, found 2.5") so the loader can name the field "Levels[3]".

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cxxabi.h>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/status.h"

namespace sk {

namespace codec {

// A short, readable rendering of a JSON value for messages.
inline std::string found(const Json& j) {
    std::string s = j.dump(-1, ' ', false, Json::error_handler_t::replace);  // texts may come from outside
    constexpr std::size_t kMax = 60;
    if (s.size() > kMax) s = s.substr(0, kMax) + "...";
    return s;
}

inline Status expected(std::string_view what, const Json& j) {
    return Status::error("expected " + std::string(what) + ", found " + found(j));
}

// Prefixes an element's error with its index: "[3]: ..." or, for nested lists, "[3][1]: ...".
inline Status atIndex(std::size_t i, const Status& inner) {
    const std::string& m = inner.message();
    return Status::error("[" + std::to_string(i) + "]" + (m.starts_with('[') ? "" : ": ") + m);
}

// The C++ name of a type without its namespaces, for type names and messages.
inline std::string shortName(const std::type_info& t) {
    int rc = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &rc), std::free);
    std::string full = rc == 0 && d ? d.get() : t.name();
    std::size_t cut = full.rfind("::");
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

template <std::size_t N>
Status readFloats(const Json& j, float* out, std::string_view what) {
    if (!j.is_array() || j.size() != N) return expected(what, j);
    for (std::size_t i = 0; i < N; ++i) {
        if (!j[i].is_number()) return expected(what, j);
        double d = j[i].get<double>();
        if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max())) return expected(what, j);
        out[i] = static_cast<float>(d);
    }
    return {};
}

// A path written into a reference field: a string, or null for none.
inline Status readPath(const Json& j, std::string& path, bool& none) {
    none = j.is_null();
    if (none) return {};
    if (!j.is_string()) return expected("an entity path (a string) or null", j);
    path = j.get<std::string>();
    return {};
}

inline Json writePath(const Entity* e) { return e ? Json(referencePath(e)) : Json(nullptr); }

// Reads a reference field: `v` is cleared now and, for a path, set once every entity of the
// file exists, by `bind(entity, v)`, which says why the entity will not do if it will not.
template <class R, class Bind>
Status readReference(const Json& j, R& v, FieldReadContext& ctx, Bind bind) {
    std::string path;
    bool none = false;
    if (Status s = readPath(j, path, none); !s) return s;
    v.reset();
    if (!none) ctx.resolveLater(std::move(path), [&v, bind](Entity& e) { return bind(e, v); });
    return {};
}

// Reads a value that every instance of a prefab may share: decoded once per node of a file
// kept parsed, and at each read otherwise. `decode(j)` gives a Result<T>.
template <class T, class Decode>
Status readShared(const Json& j, std::shared_ptr<const T>& v, FieldReadContext& ctx, Decode decode) {
    SharedDecodes* shared = ctx.sharedDecodes();
    if (shared)
        if (std::shared_ptr<const void> found = shared->find(&j, typeid(T))) {
            v = std::static_pointer_cast<const T>(found);
            return {};
        }
    Result<T> made = decode(j);
    if (!made) return made.status();
    auto value = std::make_shared<const T>(std::move(*made));
    if (shared) shared->keep(&j, typeid(T), value);
    v = std::move(value);
    return {};
}

}  // namespace codec

// A read context that wants to know which list element is being read, so that a reference
// resolved after the whole file can still be reported as "Levels[3]".
class IndexedReadContext : public FieldReadContext {
public:
    virtual void enterElement(std::size_t index) = 0;
    virtual void leaveElement() = 0;
};

template <>
struct FieldCodec<bool> {
    static Status read(const Json& j, bool& v, FieldReadContext&) {
        if (!j.is_boolean()) return codec::expected("true or false", j);
        v = j.get<bool>();
        return {};
    }
    static Json write(bool v) { return v; }
    static std::string typeName() { return "bool"; }
};

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct FieldCodec<I> {
    static Status read(const Json& j, I& v, FieldReadContext&) {
        if (j.is_number_unsigned()) return store(j.get<std::uint64_t>(), j, v);
        if (j.is_number_integer()) return store(j.get<std::int64_t>(), j, v);
        if (j.is_number_float()) {
            double d = j.get<double>();
            // 3.0 is an integer written by a tool that knows only doubles; 2.5 is not
            if (std::trunc(d) != d) return codec::expected("an integer", j);
            if (d >= 0 && d < 18446744073709551616.0) return store(static_cast<std::uint64_t>(d), j, v);
            if (d < 0 && d >= -9223372036854775808.0) return store(static_cast<std::int64_t>(d), j, v);
            return outOfRange(j);
        }
        return codec::expected("an integer", j);
    }
    static Json write(I v) { return v; }
    static std::string typeName() {
        if constexpr (std::same_as<I, int>) return "int";
        else if constexpr (std::same_as<I, unsigned>) return "uint";
        else return (std::is_signed_v<I> ? "int" : "uint") + std::to_string(8 * sizeof(I));
    }

private:
    template <class W>
    static Status store(W w, const Json& j, I& v) {
        if (!std::in_range<I>(w)) return outOfRange(j);
        v = static_cast<I>(w);
        return {};
    }
    static Status outOfRange(const Json& j) {
        using L = std::numeric_limits<I>;
        return codec::expected("an integer in " + std::to_string(static_cast<long long>(L::min())) + ".." +
                                   std::to_string(static_cast<unsigned long long>(L::max())),
                               j);
    }
};

template <>
struct FieldCodec<float> {
    static Status read(const Json& j, float& v, FieldReadContext&) {
        if (!j.is_number()) return codec::expected("a number", j);
        double d = j.get<double>();
        if (std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return codec::expected("a number within the range of a float", j);
        v = static_cast<float>(d);
        return {};
    }
    static Json write(float v) { return v; }
    static std::string typeName() { return "float"; }
};

template <>
struct FieldCodec<double> {
    static Status read(const Json& j, double& v, FieldReadContext&) {
        if (!j.is_number()) return codec::expected("a number", j);
        v = j.get<double>();
        return {};
    }
    static Json write(double v) { return v; }
    static std::string typeName() { return "double"; }
};

template <>
struct FieldCodec<std::string> {
    static Status read(const Json& j, std::string& v, FieldReadContext&) {
        if (!j.is_string()) return codec::expected("a string", j);
        v = j.get<std::string>();
        return {};
    }
    static Json write(const std::string& v) { return v; }
    static std::string typeName() { return "string"; }
};

template <>
struct FieldCodec<vec2> {
    static Status read(const Json& j, vec2& v, FieldReadContext&) {
        return codec::readFloats<2>(j, &v.x, "[x, y] (2 numbers)");
    }
    static Json write(vec2 v) { return Json::array({v.x, v.y}); }
    static std::string typeName() { return "vec2"; }
};

template <>
struct FieldCodec<vec3> {
    static Status read(const Json& j, vec3& v, FieldReadContext&) {
        return codec::readFloats<3>(j, &v.x, "[x, y, z] (3 numbers)");
    }
    static Json write(vec3 v) { return Json::array({v.x, v.y, v.z}); }
    static std::string typeName() { return "vec3"; }
};

template <>
struct FieldCodec<vec4> {
    static Status read(const Json& j, vec4& v, FieldReadContext&) {
        return codec::readFloats<4>(j, &v.x, "[x, y, z, w] (4 numbers)");
    }
    static Json write(vec4 v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static std::string typeName() { return "vec4"; }
};

// Rotations are authored as Euler degrees, the way a person thinks of them.
template <>
struct FieldCodec<quat> {
    static Status read(const Json& j, quat& v, FieldReadContext&) {
        vec3 e;
        if (Status s = codec::readFloats<3>(j, &e.x, "Euler degrees [x, y, z] (3 numbers)"); !s) return s;
        v = eulerToQuat(e);
        return {};
    }
    static Json write(quat v) {
        vec3 e = quatToEuler(v);
        return Json::array({e.x, e.y, e.z});
    }
    static std::string typeName() { return "quat"; }
};

template <>
struct FieldCodec<Ref<Entity>> {
    static Status read(const Json& j, Ref<Entity>& v, FieldReadContext& ctx) {
        return codec::readReference(j, v, ctx, [](Entity& e, Ref<Entity>& r) {
            r = Ref<Entity>(e);
            return Status();
        });
    }
    static Json write(const Ref<Entity>& v) { return codec::writePath(v.get()); }
    static std::string typeName() { return "entity"; }
};

template <>
struct FieldCodec<Ref<Transform>> {
    static Status read(const Json& j, Ref<Transform>& v, FieldReadContext& ctx) {
        return codec::readReference(j, v, ctx, [](Entity& e, Ref<Transform>& r) {
            r = Ref<Transform>(e.transform());
            return Status();
        });
    }
    static Json write(const Ref<Transform>& v) { return codec::writePath(v ? &v->entity() : nullptr); }
    static std::string typeName() { return "transform"; }
};

template <class C>
    requires std::derived_from<C, Component>
struct FieldCodec<Ref<C>> {
    static Status read(const Json& j, Ref<C>& v, FieldReadContext& ctx) {
        return codec::readReference(j, v, ctx, [](Entity& e, Ref<C>& r) {
            C* c = e.getComponent<C>();
            if (!c) return Status::error("the entity has no " + codec::shortName(typeid(C)) + " component");
            r = Ref<C>(c);
            return Status();
        });
    }
    static Json write(const Ref<C>& v) { return codec::writePath(v ? &v->entity() : nullptr); }
    static std::string typeName() { return "ref:" + codec::shortName(typeid(C)); }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static Status read(const Json& j, std::vector<V>& v, FieldReadContext& ctx) {
        if (!j.is_array()) return codec::expected("a list (a JSON array)", j);
        // Elements are read in place: a reference element resolves later into its slot.
        v.clear();
        v.resize(j.size());
        auto* indexed = dynamic_cast<IndexedReadContext*>(&ctx);
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (indexed) indexed->enterElement(i);
            Status s;
            if constexpr (std::same_as<V, bool>) {
                bool b = false;
                s = FieldCodec<bool>::read(j[i], b, ctx);
                v[i] = b;
            } else {
                s = FieldCodec<V>::read(j[i], v[i], ctx);
            }
            if (indexed) indexed->leaveElement();
            if (!s) return codec::atIndex(i, s);
        }
        return {};
    }
    static Json write(const std::vector<V>& v) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<V>::write(e));
        return out;
    }
    static std::string typeName() { return "list<" + FieldCodec<V>::typeName() + ">"; }
};

// The authored value of one field, as JSON (for the inspector and the scenario runner).
inline Result<Json> readField(const Component& c, std::string_view fieldName, const TypeRegistry& types) {
    const TypeInfo* t = types.of(c);
    if (!t) return Status::error("component " + codec::shortName(typeid(c)) + " is not a registered type");
    const FieldInfo* f = t->field(fieldName);
    if (!f) return Status::error(t->name + " has no field \"" + std::string(fieldName) + "\"");
    return f->write(c);
}

}  // namespace sk

#pragma once
// RaycastHit as a field value, so a component's kept hit shows in the inspector and the
// scenario runner. Only the point, the normal and the distance travel: the collider
// pointers of a hit are good for the frame of its query alone, so they are never written
// and never read back.

#include <string>

#include "platform/core/field_codecs.h"
#include "platform/physics/raycast_hit.h"

namespace sk {

template <>
struct FieldCodec<RaycastHit> {
    static Status read(const Json& j, RaycastHit& v, FieldReadContext& ctx) {
        if (j.is_null()) {
            v = RaycastHit{};
            return {};
        }
        if (!j.is_object()) return codec::expected("a hit ({\"point\", \"normal\", \"distance\"} or null)", j);
        RaycastHit hit;
        if (j.contains("point"))
            if (Status s = FieldCodec<vec3>::read(j["point"], hit.point, ctx); !s) return s;
        if (j.contains("normal"))
            if (Status s = FieldCodec<vec3>::read(j["normal"], hit.normal, ctx); !s) return s;
        if (j.contains("distance"))
            if (Status s = FieldCodec<float>::read(j["distance"], hit.distance, ctx); !s) return s;
        v = hit;
        return {};
    }
    static Json write(const RaycastHit& v) {
        return Json{{"point", FieldCodec<vec3>::write(v.point)},
                    {"normal", FieldCodec<vec3>::write(v.normal)},
                    {"distance", FieldCodec<float>::write(v.distance)}};
    }
    static std::string typeName() { return "raycastHit"; }
};

}  // namespace sk

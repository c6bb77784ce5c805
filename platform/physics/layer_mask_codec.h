#pragma once
// LayerMask as an authored field: a 32-bit integer, bit n for layer n. Tools that keep
// masks as signed integers write -1 for "everything"; both forms read.

#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/field_codecs.h"
#include "platform/physics/layer_mask.h"

namespace sk {

template <>
struct FieldCodec<LayerMask> {
    static Status read(const Json& j, LayerMask& v, FieldReadContext& ctx) {
        std::int64_t bits = 0;
        if (Status s = FieldCodec<std::int64_t>::read(j, bits, ctx); !s) return codec::expected("a layer mask (an integer)", j);
        if (bits < std::numeric_limits<std::int32_t>::min() || bits > std::numeric_limits<std::uint32_t>::max())
            return codec::expected("a layer mask within 32 bits", j);
        v = LayerMask(static_cast<std::uint32_t>(bits));
        return {};
    }
    static Json write(LayerMask v) { return v.value; }
    static std::string typeName() { return "layerMask"; }
};

} // namespace sk

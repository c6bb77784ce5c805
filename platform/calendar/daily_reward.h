#pragma once
// One day's reward of the calendar: what it is called (unit text), how much, its picture.
// Authored as { "unit": "Coins", "amount": 50, "picture": "coins_small" }.

#include <string>

#include "platform/core/field_codecs.h"

namespace sk {

struct DailyReward {
    std::string unit;
    int amount = 0;
    std::string picture;  // sprite name for the reward image
};

template <>
struct FieldCodec<DailyReward> {
    static Status read(const Json& j, DailyReward& v, FieldReadContext& ctx);
    static Json write(const DailyReward& v);
    static std::string typeName() { return "daily reward"; }
};

}  // namespace sk

/*
 * Converts one calendar reward between its JSON object and the struct, handing each field to the
 * codec of its own type. Reading is strict about keys but lets fields be left out, which then keep
 * their defaults.
 */
#include "platform/calendar/daily_reward.h"

namespace sk {

Status FieldCodec<DailyReward>::read(const Json& j, DailyReward& v, FieldReadContext& ctx) {
    if (!j.is_object()) return codec::expected("a reward {\"unit\", \"amount\", \"picture\"}", j);
    DailyReward r;
    for (auto it = j.begin(); it != j.end(); ++it) {
        Status s;
        if (it.key() == "unit") s = FieldCodec<std::string>::read(it.value(), r.unit, ctx);
        else if (it.key() == "amount") s = FieldCodec<int>::read(it.value(), r.amount, ctx);
        else if (it.key() == "picture") s = FieldCodec<std::string>::read(it.value(), r.picture, ctx);
        else return Status::error("unknown reward field \"" + it.key() + "\"");
        if (!s) return Status::error(it.key() + ": " + s.message());
    }
    // Assigned only after every key has been read, so a failed read leaves the caller's value
    // untouched.
    v = std::move(r);
    return {};
}

Json FieldCodec<DailyReward>::write(const DailyReward& v) {
    return Json{{"unit", v.unit}, {"amount", v.amount}, {"picture", v.picture}};
}

}  // namespace sk
